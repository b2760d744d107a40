/*
 * Scales the screenshot to one pixel per point and packs it into block cells; the full picture is
 * expanded from that same packed form, so the two results cannot drift apart.
 */
#include "editor/MosaicImage.h"

#include "canvas/MosaicPattern.h"

#include <QPainter>


namespace zc {

namespace {

// The screenshot at one pixel per point, premultiplied 32-bit pixels. On a
// screen of scale 1 it is the screenshot itself, shared, not copied.
QImage pointsImage(const QImage& screenshot, int W, int H)
{
    QImage src;
    if (screenshot.isNull()) {
        src = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with uninitialised memory, so without the fill a null screenshot
        // would give random pixels.
        src.fill(0);
        return src;
    }
    if (screenshot.width() == W && screenshot.height() == H) {
        src = screenshot;
    } else {
        // With W = 1440 and H = 900, a 2880 x 1800 screenshot is drawn here at half size.
        src = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        src.fill(0);
        QPainter p(&src);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, W, H), screenshot, QRectF(0, 0, screenshot.width(), screenshot.height()));
    }
    // Conversion makes a new image, so a screenshot shared above keeps its own format.
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32_Premultiplied)
        src = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return src;
}

} // namespace

QImage generateMosaicPattern(const QImage& screenshot, int W, int H, int block)
{
    if (W <= 0 || H <= 0)
        return QImage();
    return packMosaic(pointsImage(screenshot, W, H), block);
}

QImage generateMosaic(const QImage& screenshot, int W, int H, int block)
{
    const MosaicReader mosaic(generateMosaicPattern(screenshot, W, H, block));
    return mosaic.expand(QRect(0, 0, W, H));
}

} // namespace zc
