#include "platform/FontWarmup.h"

#include <QFont>
#include <QFontMetricsF>

namespace zc {

FontWarmup::FontWarmup(const QString& family, int pixelSize, const QString& sample)
{
    // Qt's font database is shared by all threads and guarded; the font
    // itself is made here, on the thread that uses it.
    m_thread = std::thread([family, pixelSize, sample] {
        QFont font(family);
        font.setPixelSize(pixelSize);
        QFontMetricsF(font).horizontalAdvance(sample);
    });
}

FontWarmup::~FontWarmup()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace zc
