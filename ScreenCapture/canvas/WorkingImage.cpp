#include "canvas/WorkingImage.h"

#include "canvas/ShapeKinds.h"
#include "canvas/ShapeStroke.h"
#include "platform/Painting.h"

#include <QPainter>

#include <utility>

namespace zc {

void WorkingImage::appended(QImage painted, qsizetype count)
{
    m_handover = {};
    if (!painted.isNull())
        m_handover = {std::move(painted), m_image.cacheKey(), count};
}

void WorkingImage::lastShapeRemoved()
{
    ++m_serial;
    m_undoSerial = m_serial;
}

void WorkingImage::shapesReplaced() { ++m_serial; }

void WorkingImage::forget()
{
    ++m_serial;
    m_beneath = {};
    m_handover = {};
}

bool WorkingImage::sameImage() const
{
    return m_baked.screenshotKey == m_screenshot.cacheKey() && m_baked.imageKey == m_image.cacheKey()
        && !m_image.isNull();
}

void WorkingImage::baked(qsizetype count)
{
    m_baked = {m_serial, count, m_screenshot.cacheKey(), m_image.cacheKey()};
}

void WorkingImage::bake(QList<DrawShape>& shapes, const QBrush& mosaic)
{
    if (undoLast(shapes) || bakeAppended(shapes, mosaic))
        return;
    bakeAll(shapes, mosaic);
}

bool WorkingImage::undoLast(const QList<DrawShape>& shapes)
{
    // Taken whether or not it is of use: it belongs to this bake only.
    Beneath beneath = std::exchange(m_beneath, {});
    const qsizetype count = shapes.size();
    // The last bake appended a shape and nothing but its undo followed.
    if (!sameImage() || m_undoSerial != m_serial || m_baked.serial + 1 != m_serial || beneath.count != count + 1
        || beneath.imageKey != m_image.cacheKey())
        return false;
    if (!beneath.whole.isNull()) {
        m_image = std::move(beneath.whole);
    } else {
        QPainter p(&m_image);
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal s = m_image.devicePixelRatio();
        beneath.patch.setDevicePixelRatio(s);
        p.drawImage(QPointF(beneath.at.x() / s, beneath.at.y() / s), beneath.patch);
    }
    baked(count);
    return true;
}

bool WorkingImage::bakeAppended(QList<DrawShape>& shapes, const QBrush& mosaic)
{
    Handover handover = std::exchange(m_handover, {});
    const qsizetype count = shapes.size();
    if (!sameImage() || m_baked.serial != m_serial || m_baked.count + 1 != count)
        return false;
    if (handover.count == count && handover.baseKey == m_image.cacheKey()) {
        // The stroke's live picture is what painting it gives.
        QImage before = std::exchange(m_image, std::move(handover.image));
        baked(count);
        m_beneath = {std::move(before), QImage(), QPoint(), count, m_image.cacheKey()};
        return true;
    }
    const QRect area = reach(shapes.last());
    QImage patch = m_image.copy(area);
    inSharedPool([&] {
        GraphicsContext g(&m_image, imagePointSize(m_image).height());
        drawShape(g, shapes.last(), false, mosaic);
    });
    baked(count);
    m_beneath = {QImage(), std::move(patch), area.topLeft(), count, m_image.cacheKey()};
    return true;
}

void WorkingImage::bakeAll(QList<DrawShape>& shapes, const QBrush& mosaic, int mode)
{
    m_beneath = {};
    m_handover = {};
    m_image = m_screenshot.copy();
    if (mode != 0) {
        // The mosaic-bottom mode's layers; never kept for a later step.
        if (!m_image.isNull()) {
            GraphicsContext g(&m_image, imagePointSize(m_image).height());
            drawShapes(g, shapes, mode, mosaic);
        }
        m_baked = {};
        return;
    }
    if (!m_image.isNull()) {
        inSharedPool([&] {
            GraphicsContext g(&m_image, imagePointSize(m_image).height());
            drawShapes(g, shapes, 0, mosaic);
        });
    }
    baked(shapes.size());
}

QRect WorkingImage::reach(const DrawShape& shape) const
{
    const auto reachOf = shapeKind(shape.m_eType).reach;
    const std::optional<QRectF> points = reachOf ? reachOf(shape) : std::nullopt;
    if (!points)
        return {};
    const QRectF& r = *points;
    const qreal s = m_image.devicePixelRatio();
    const qreal H = imagePointSize(m_image).height();
    const QRectF device(r.x() * s, (H - r.y() - r.height()) * s, r.width() * s, r.height() * s);
    return device.adjusted(-2, -2, 2, 2).toAlignedRect() & m_image.rect();
}

} // namespace zc
