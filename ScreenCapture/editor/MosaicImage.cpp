#include "editor/MosaicImage.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace zc {

namespace {

// The screenshot at one pixel per point, premultiplied 32-bit pixels. On a
// screen of scale 1 it is the screenshot itself, shared, not copied.
QImage pointsImage(const QImage& screenshot, int W, int H)
{
    QImage src;
    if (screenshot.isNull()) {
        src = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        src.fill(0);
        return src;
    }
    if (screenshot.width() == W && screenshot.height() == H) {
        src = screenshot;
    } else {
        src = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        src.fill(0);
        QPainter p(&src);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, W, H), screenshot, QRectF(0, 0, screenshot.width(), screenshot.height()));
    }
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32_Premultiplied)
        src = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return src;
}

} // namespace

QImage generateMosaic(const QImage& screenshot, int W, int H, int block)
{
    if (W <= 0 || H <= 0)
        return QImage();
    const QImage src = pointsImage(screenshot, W, H);
    // A block of 1 (or less) leaves every pixel as it is.
    const int B = std::max(block, 1);
    // The result is opaque whatever the fourth byte held.
    constexpr quint32 opaque = 0xff000000u;

    QImage out(W, H, QImage::Format_RGB32);
    uchar* const base = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    const size_t innerBytes = size_t(W - 1) * sizeof(quint32);

    for (int i = 0; i < H; ++i) {
        const quint32* s = reinterpret_cast<const quint32*>(src.constScanLine(i));
        quint32* d = reinterpret_cast<quint32*>(base + i * bpl);
        if (i == H - 1) {
            // The last row is not visited: it keeps its pixels.
            for (int j = 0; j < W; ++j)
                d[j] = s[j] | opaque;
            break;
        }
        if (i % B != 0) {
            // Rows inside a block repeat the row above.
            std::memcpy(d, base + (i - 1) * bpl, innerBytes);
        } else {
            // A block's top row: each cell takes its first pixel's colour.
            for (int j = 0; j < W - 1; j += B) {
                const quint32 K = s[j] | opaque;
                const int end = std::min(j + B, W - 1);
                std::fill(d + j, d + end, K);
            }
        }
        // The last column is not visited either.
        d[W - 1] = s[W - 1] | opaque;
    }
    return out;
}

} // namespace zc
