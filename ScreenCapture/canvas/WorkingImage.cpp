/*
 * Keeps m_image equal to the screenshot plus the shape list, with as little painting as the
 * changes since the last bake allow. Callers report each change to the list, then call bake, which
 * tries the cheap routes in turn and repaints everything when they all decline. A serial that
 * moves when shapes leave or are replaced, together with the images' cache keys, decides whether a
 * route applies. A route that succeeds records the new state through baked, after its last write
 * to m_image.
 */
#include "canvas/WorkingImage.h"

#include "canvas/ShapeKinds.h"
#include "canvas/ShapeStroke.h"
#include "platform/Painting.h"

#include <QPainter>

#include <cstring>
#include <utility>

namespace zc {

// The tiles are tied to the image's cache key at commit, so bakeAppended can tell whether they
// still fit. The serial stays put, since an append leaves the shapes already baked valid.
void WorkingImage::appended(std::vector<QImage> painted, qsizetype count)
{
    m_handover = {};
    if (!painted.empty())
        m_handover = {std::move(painted), m_image.cacheKey(), count};
}

void WorkingImage::appended(const QImage& painted, qsizetype count)
{
    appended(painted.isNull() ? std::vector<QImage>() : std::vector<QImage>{painted}, count);
}

// m_onlyUndos stays as it is, so undoRemoved can serve several removals in a row. After a bake at
// serial 7, one removal gives 8 and suits undoLast; a second gives 9 and rules it out.
void WorkingImage::lastShapeRemoved()
{
    ++m_serial;
    m_undoSerial = m_serial;
}

void WorkingImage::shapesReplaced()
{
    ++m_serial;
    m_onlyUndos = false;
}

void WorkingImage::forget()
{
    ++m_serial;
    m_onlyUndos = false;
    m_beneath = {};
    m_handover = {};
}

bool WorkingImage::sameImage() const
{
    return m_baked.screenshotKey == m_screenshot.cacheKey() && m_baked.imageKey == m_image.cacheKey()
        && !m_image.isNull();
}

// Painting changes the image's cache key, so a key taken before the last write would make the next
// sameImage fail. Reaches added by the resize are null until the caller fills them in.
void WorkingImage::baked(qsizetype count)
{
    m_baked = {m_serial, count, m_screenshot.cacheKey(), m_image.cacheKey()};
    m_reaches.resize(count);
    m_onlyUndos = true;
}

void WorkingImage::bake(QList<DrawShape>& shapes, const QBrush& mosaic)
{
    if (undoLast(shapes) || bakeAppended(shapes, mosaic) || undoRemoved(shapes, mosaic))
        return;
    bakeAll(shapes, mosaic);
}

bool WorkingImage::undoRemoved(QList<DrawShape>& shapes, const QBrush& mosaic)
{
    const qsizetype count = shapes.size();
    if (!sameImage() || !m_onlyUndos || count >= m_baked.count || m_reaches.size() != m_baked.count)
        return false;
    // If five shapes were baked and three are left, the area is the union of m_reaches[3] and
    // m_reaches[4].
    QRect area;
    for (qsizetype i = count; i < m_baked.count; ++i)
        area |= m_reaches[i];
    area &= m_image.rect();
    if (!area.isEmpty()) {
        {
            // Source mode replaces the pixels instead of blending over the removed shapes. The
            // target is in points, the source rectangle in pixels.
            QPainter p(&m_image);
            p.resetTransform();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            const qreal s = m_image.devicePixelRatio();
            p.drawImage(QRectF(area.x() / s, area.y() / s, area.width() / s, area.height() / s), m_screenshot,
                        QRectF(area));
        }
        inSharedPool([&] {
            GraphicsContext g(&m_image, imagePointSize(m_image).height());
            // Without the clip, a translucent shape reaching past the area would be painted over
            // itself there.
            g.clipToPixels(area);
            for (qsizetype i = 0; i < count; ++i)
                if (m_reaches[i].intersects(area))
                    drawShape(g, shapes[i], false, mosaic);
        });
    }
    m_beneath = {};
    m_changed = area;
    baked(count);
    return true;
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
    m_changed = count < m_reaches.size() ? m_reaches[count] : m_image.rect();
    {
        // At ratio 2 a patch from pixel (100, 60) goes to point (50, 30); giving it the same ratio
        // keeps one patch pixel on one image pixel.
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
    // Worked out before anything is written, because the first write changes the key the tiles are
    // tied to.
    const bool live = handover.count == count && handover.baseKey == m_image.cacheKey();
    const QRect area = reach(shapes.last());
    // A null area makes copy() take the entire image, which still goes back correctly at (0, 0).
    QImage patch = m_image.copy(area);
    if (live) {
        // The stroke's live picture is what painting it gives; its tiles
        // are the image's own pixels wherever the stroke did not reach.
        uchar* bits = m_image.bits();
        const qsizetype stride = m_image.bytesPerLine();
        for (const QImage& tile : handover.tiles) {
            const QPoint at = tile.offset();
            // A tile wholly outside the image gives an empty rectangle, so no row is copied.
            const QRect r = QRect(at, tile.size()) & m_image.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(bits + y * stride + qsizetype(r.left()) * 4,
                            tile.constScanLine(y - at.y()) + qsizetype(r.left() - at.x()) * 4, size_t(r.width()) * 4);
        }
    } else {
        inSharedPool([&] {
            GraphicsContext g(&m_image, imagePointSize(m_image).height());
            drawShape(g, shapes.last(), false, mosaic);
        });
    }
    baked(count);
    m_reaches.last() = m_changed = area;
    m_beneath = {std::move(patch), area.topLeft(), count, m_image.cacheKey()};
    return true;
}

void WorkingImage::bakeAll(QList<DrawShape>& shapes, const QBrush& mosaic, int mode)
{
    m_beneath = {};
    m_handover = {};
    m_changed = m_screenshot.rect() | m_image.rect();
    if (mode == 0 && shapes.isEmpty()) {
        // The screenshot itself, shared until a shape is painted in.
        m_image = m_screenshot;
        baked(0);
        return;
    }
    m_image = m_screenshot.copy();
    if (mode != 0) {
        // The mosaic-bottom mode's layers; never kept for a later step.
        if (!m_image.isNull()) {
            GraphicsContext g(&m_image, imagePointSize(m_image).height());
            drawShapes(g, shapes, mode, mosaic);
        }
        // An empty record makes the next sameImage fail, so these layers are never built upon.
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
    for (qsizetype i = 0; i < shapes.size(); ++i)
        m_reaches[i] = reach(shapes[i]);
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
    // Flips y and scales to pixels. At ratio 2 in an image 800 points high, (10, 700, 50, 40)
    // becomes (20, 120, 100, 80), and the two-pixel margin makes it (18, 118, 104, 84).
    const QRectF device(r.x() * s, (H - r.y() - r.height()) * s, r.width() * s, r.height() * s);
    return device.adjusted(-2, -2, 2, 2).toAlignedRect() & m_image.rect();
}

} // namespace zc
