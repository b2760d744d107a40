#pragma once
// The clipboard on X11. A selection lives only as long as its owner, and
// this program ends right after a capture, so the image is served by a
// detached child of ours (the same executable, started with an internal
// first argument) that owns CLIPBOARD until another client takes it. Where a
// clipboard manager runs, the child hands the data over to it and ends.
#include "platform/Platform.h"
#include "platform/X11ClipboardServer.h"

#include <memory>

namespace zc {

class X11Clipboard : public Clipboard {
public:
    X11Clipboard() = default;
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void clearContents() override;
    // Hands the data to the serving child (started now unless prepared) and
    // returns once it owns the clipboard, or after at most two seconds.
    bool writeImage(const QByteArray& jpegData) override;

    // Starts the serving child ahead of time, so that loading the program
    // is not part of writeImage. A prepared child that gets no data ends
    // when this process does.
    void prepare() override;

    // In the server mode the process itself owns the clipboard (a thread
    // with its own connection); at its end the last image goes to a
    // serving child, as in the one-shot mode.
    void serveInProcess(bool on) override;

    // The process serving the last image written, 0 when none.
    qint64 servingPid() const { return m_servingPid; }

private:
    void dropPrepared();

    qint64 m_servingPid = 0;
    int m_preparedSocket = -1; // our end of a prepared child's channel
    std::unique_ptr<ClipboardThread> m_thread;
};

} // namespace zc
