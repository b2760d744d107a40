#pragma once
// The font system's first use costs more than the rest of a capture
// window's first frame: reading the font configuration, listing the
// fonts, finding the fallback for characters the family lacks. A
// FontWarmup does that on a thread of its own while the window is set up,
// so that the first frame's labels find it done.
#include <QString>

#include <thread>

namespace zc {

class FontWarmup {
public:
    // Lays out `sample` in `family` at `pixelSize` on a new thread. Make it
    // once a QGuiApplication exists, and let it go before the application
    // does: it waits for the thread.
    FontWarmup(const QString& family, int pixelSize, const QString& sample);
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

private:
    std::thread m_thread;
};

} // namespace zc
