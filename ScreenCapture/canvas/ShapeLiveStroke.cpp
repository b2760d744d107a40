/*
 * Keeps a stroke composed over a base image in 64-pixel tiles while points arrive. begin() fixes
 * the base, brush and y-up mapping; add() merges the newest piece into a shared coverage mask and
 * recomposes the tiles it reaches. For display, drawInside() copies those tiles, while
 * drawOutside() paints the brush through the mask directly. take() or end() finishes the stroke,
 * and without a successful begin() the add and draw calls do nothing.
 */
#include "canvas/ShapeLiveStroke.h"

#include <cmath>

namespace zc {

void LiveStroke::begin(const QImage& base, qreal height, const QBrush& brush, qreal width)
{
    // Ending first means that a base or brush rejected below leaves the object inactive, not
    // showing the previous stroke.
    end();
    const QImage::Format f = base.format();
    if (base.isNull() || (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied))
        return;
    m_scale = base.devicePixelRatio();
    m_brush = BrushPixels(brush, m_scale);
    if (m_brush.isNull())
        return;
    m_base = base;
    m_baseKey = base.cacheKey();
    // Rounded up, so a base 130 pixels wide gets 3 tiles across, the last 2 pixels wide.
    m_tilesAcross = (base.width() + kTile - 1) / kTile;
    m_tiles.assign(size_t(m_tilesAcross) * size_t((base.height() + kTile - 1) / kTile), QImage());
    m_width = width;
    // Flips y-up points into top-down pixels: with height 100 and scale 2, y = 10 lands on row
    // 180.
    m_toDevice = QTransform(m_scale, 0, 0, -m_scale, 0, height * m_scale);
    m_coverage.reset(base.rect());
    // The starting point counts although nothing is painted until add() brings a segment.
    m_points = 1;
    m_active = true;
}

void LiveStroke::add(const QPointF* points, int n)
{
    if (!m_active || n < 2)
        return;
    const QRect changed = m_coverage.add(points, n, m_toDevice, m_width, m_scale);
    const QRect r = changed & m_base.rect();
    if (!r.isEmpty()) {
        for (int ty = r.top() / kTile; ty <= r.bottom() / kTile; ++ty) {
            for (int tx = r.left() / kTile; tx <= r.right() / kTile; ++tx) {
                QImage& tile = m_tiles[size_t(ty) * size_t(m_tilesAcross) + size_t(tx)];
                if (tile.isNull()) {
                    // What lies beneath, copied before the stroke first paints there.
                    const QRect area = QRect(tx * kTile, ty * kTile, kTile, kTile) & m_base.rect();
                    tile = m_base.copy(area);
                    tile.setOffset(area.topLeft());
                    // Recorded when the tile is created, so an index appears once and take() moves
                    // each tile once.
                    m_reached.push_back(size_t(ty) * size_t(m_tilesAcross) + size_t(tx));
                }
                // Composes from the untouched base, not from the tile's own pixels, so repainting
                // the previous segment for its join does not darken it.
                composeStroke(tile, m_base, r, m_coverage, m_brush);
            }
        }
        m_changed |= changed;
    }
    // Counted even when the segment misses the base, which keeps points() in step with the calls.
    ++m_points;
}

std::vector<QImage> LiveStroke::take()
{
    std::vector<QImage> tiles;
    tiles.reserve(m_reached.size());
    // The tiles must be moved out before end(), which drops the vector that owns them.
    for (size_t i : m_reached)
        tiles.push_back(std::move(m_tiles[i]));
    end();
    return tiles;
}

void LiveStroke::end()
{
    m_active = false;
    m_points = 0;
    m_changed = QRect();
    m_base = QImage();
    m_tiles = {};
    m_reached = {};
}

void LiveStroke::drawInside(GraphicsContext& g, const QRectF& inside, const QRect& within) const
{
    if (!m_active)
        return;
    const QRect repainted = QRectF(within.x() * m_scale, within.y() * m_scale, within.width() * m_scale,
                                   within.height() * m_scale).toAlignedRect();
    const qreal H = m_base.height() / m_scale;
    for (size_t i : m_reached) {
        const QImage& tile = m_tiles[i];
        if (!repainted.intersects(QRect(tile.offset(), tile.size())))
            continue;
        // The tile's place in y-up points, and the part of it inside.
        const qreal w = tile.width() / m_scale, h = tile.height() / m_scale;
        // For example, a 64-pixel tile at row 64 of a 200-pixel base at scale 2 has its lower edge
        // at y = 100 - 32 - 32 = 36.
        const QRectF place(tile.offset().x() / m_scale, H - tile.offset().y() / m_scale - h, w, h);
        const QRectF to = place & inside;
        if (to.isEmpty())
            continue;
        // Copy replaces what is there, because the tile already contains the base beneath the
        // stroke.
        g.drawImage(tile, to, to.translated(-place.topLeft()), CompositingOperation::Copy, 1.0);
    }
}

void LiveStroke::drawOutside(GraphicsContext& g, const QRectF& inside, const QRect& within) const
{
    if (!m_active)
        return;
    const QRect repainted = QRectF(within.x() * m_scale, within.y() * m_scale, within.width() * m_scale,
                                   within.height() * m_scale).toAlignedRect();
    // The region in device pixels; a pixel belongs to it when it lies wholly inside.
    const QRectF r = m_toDevice.mapRect(inside);
    // Edges of 10.5 and 20.5 give pixels 11 to 19; pixels cut by the edge count as outside.
    const QRect in(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                   QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
    QPainter& painter = g.painter();
    bool saved = false;
    for (const QRect& tile : m_coverage.touchedTiles()) {
        if (in.contains(tile) || !tile.intersects(repainted))
            continue;
        QImage layer(tile.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        bool any = false;
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(layer.scanLine(y - tile.y()));
            for (int x = tile.left(); x <= tile.right(); ++x) {
                const uint a = m_coverage.at(x, y);
                if (a == 0 || in.contains(x, y))
                    continue;
                const QRgb c = m_brush.at(x, y);
                out[x - tile.x()] = a == 255 ? c : scalePixel(c, a);
                any = true;
            }
        }
        if (!any)
            continue;
        // The painter state is changed once, at the first tile with something to paint, and
        // restored after the loop.
        if (!saved) {
            painter.save();
            painter.resetTransform();
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(1.0);
            saved = true;
        }
        layer.setDevicePixelRatio(m_scale);
        painter.drawImage(QPointF(tile.x() / m_scale, tile.y() / m_scale), layer);
    }
    if (saved)
        painter.restore();
}

bool LiveStroke::shows(const QImage& base) const
{
    // QImage changes its cache key when its pixels are modified, so an edited base no longer
    // matches.
    return m_active && base.cacheKey() == m_baseKey;
}

} // namespace zc
