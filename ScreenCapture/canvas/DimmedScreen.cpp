#include "canvas/DimmedScreen.h"

#include "platform/Geometry.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <thread>

namespace zc {

namespace {

// A band of the dimmed picture is made and drawn before the next: at most
// this many bytes are held at once (about 130 rows at 8K).
constexpr qsizetype kBandBytes = 4 << 20;

} // namespace

DimmedScreen::DimmedScreen(const QImage& screenshot, float alpha)
{
    if (screenshot.isNull())
        return;
    // A grab is RGB32 already and is shared, not copied.
    m_source = screenshot.convertToFormat(QImage::Format_RGB32);
    const int keep = 255 - qRound(alpha * 255.0f);
    for (int v = 0; v < 256; ++v)
        m_table[size_t(v)] = uchar((v * keep + 127) / 255);
}

QImage DimmedScreen::pixels(const QRect& wanted) const
{
    const QRect r = wanted & m_source.rect();
    if (r.isEmpty())
        return QImage();
    QImage out(r.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(m_source.devicePixelRatio());
    // Rows go to all cores: a band of a wide screen is a million pixels.
    const int rows = r.height();
    const int pieces = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, rows / 16));
    const uchar* table = m_table.data();
    runPieces(pieces, [&](int t) {
        for (int y = t * rows / pieces; y < (t + 1) * rows / pieces; ++y) {
            const uchar* in = m_source.constScanLine(r.y() + y) + size_t(r.x()) * 4;
            uchar* o = out.scanLine(y);
            for (int i = 0; i < r.width() * 4; i += 4) {
                o[i] = table[in[i]];
                o[i + 1] = table[in[i + 1]];
                o[i + 2] = table[in[i + 2]];
                o[i + 3] = 0xFF;
            }
        }
    });
    return out;
}

QImage DimmedScreen::toImage() const { return pixels(m_source.rect()); }

void DimmedScreen::draw(GraphicsContext& g, const QRectF& rect) const
{
    if (m_source.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const qreal s = m_source.devicePixelRatio();
    const qreal H = imagePointSize(m_source).height();
    // The screenshot's pixels the rectangle touches.
    const QRectF top = flipRect(rect, H);
    const QRect touched =
        QRectF(top.x() * s, top.y() * s, top.width() * s, top.height() * s).toAlignedRect() & m_source.rect();
    if (touched.isEmpty())
        return;
    const int bandRows = int(std::max<qsizetype>(1, kBandBytes / (qsizetype(touched.width()) * 4)));
    for (int y0 = touched.top(); y0 <= touched.bottom(); y0 += bandRows) {
        const QRect band(touched.x(), y0, touched.width(), std::min(bandRows, touched.bottom() + 1 - y0));
        const QImage picture = pixels(band);
        // The band in y-up points of the screen, and the part of the
        // rectangle it holds: drawn from the band at the same place.
        const QRectF bandPoints = flipRect(QRectF(band.x() / s, band.y() / s, band.width() / s, band.height() / s), H);
        const QRectF part = rect & bandPoints;
        if (part.isEmpty())
            continue;
        g.drawImage(picture, part, part.translated(-bandPoints.topLeft()), CompositingOperation::Copy, 1.0);
    }
}

} // namespace zc
