/*
 * Turns a name into an image or a cursor from the compiled-in resources. cursorNamed goes through
 * imageNamed, which prefers the vector file, drawn by svgImage, and falls back to the PNGs.
 * Failure travels as a null image, which cursorNamed alone replaces.
 */
#include "platform/NamedImages.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace zc {

static QString resourcePath(const QString& file) { return QStringLiteral(":/images/") + file; }

static QImage svgImage(const QString& path, qreal scale)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QImage();
    const QSize points = renderer.defaultSize();
    // Rounded up so that a fractional size keeps its last row and column: 15 points at 1.5 give 23
    // pixels.
    const QSize pixels(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
    if (pixels.isEmpty())
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    // Set only after painting: with the ratio already in place the painter would work in points,
    // and the pixel-sized target would overshoot the image.
    image.setDevicePixelRatio(scale);
    return image;
}

QImage imageNamed(const QString& name, qreal scale)
{
    if (name.isEmpty() || scale <= 0)
        return QImage();
    const QString svg = resourcePath(name + QStringLiteral(".svg"));
    if (QFile::exists(svg))
        return svgImage(svg, scale);
    if (scale > 1) {
        QImage hi(resourcePath(name + QStringLiteral("@2x.png")));
        if (!hi.isNull()) {
            // Describes the file, not the request: at scale 1.5 a 32-pixel image still measures 16
            // points.
            hi.setDevicePixelRatio(2.0);
            return hi;
        }
    }
    QImage image(resourcePath(name + QStringLiteral(".png")));
    return image;
}

QCursor cursorNamed(const QString& name, const QPointF& hotSpot, qreal scale)
{
    const QImage image = imageNamed(name, scale);
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    // Qt takes the hot spot in the pixmap's device-independent pixels.
    return QCursor(QPixmap::fromImage(image), qRound(hotSpot.x()), qRound(hotSpot.y()));
}

} // namespace zc
