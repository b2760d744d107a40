#pragma once
// The freehand stroke being drawn, kept painted over the image the frame
// shows beneath it: each new point paints only its own segment (with the
// join to the one before), so that a frame costs the same however long the
// stroke already is. The stroke's coverage is joined by its greatest value,
// so a half-transparent stroke is no darker where it crosses itself.
//
// Only the tiles the stroke has reached are copied from that image and
// painted (a copy of the whole would hold a frame's worth of memory for a
// stroke of any size); the image itself is left as it is.
#include "canvas/ShapeStroke.h"

#include <QBrush>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <utility>
#include <vector>

namespace zc {

class LiveStroke {
public:
    // Begins a stroke over `base` (y-up points of a space `height` high) in
    // the brush at the width in points. Not every image can carry one: see
    // shows().
    void begin(const QImage& base, qreal height, const QBrush& brush, qreal width);
    // Adds the newest segment: points[0..n), n = 2 (the first segment) or 3
    // (the newest segment with the one before it, for the join).
    void add(const QPointF* points, int n);
    void end();
    // The stroke is painted over exactly this base.
    bool shows(const QImage& base) const;
    // The parts of the stroke that lie outside the y-up rectangle (the
    // region, where the frame shows image()), painted into the context over
    // what it holds there: shapes are not held inside the region while
    // they are drawn. Only the stroke's parts within `within` (top-left
    // points: what the frame repaints) are drawn.
    void drawOutside(GraphicsContext& context, const QRectF& inside, const QRect& within) const;
    // The stroke's tiles inside the y-up rectangle, copied over what the
    // context holds there (the base, drawn there first); only the tiles
    // within `within` (top-left points) are drawn.
    void drawInside(GraphicsContext& context, const QRectF& inside, const QRect& within) const;
    // The device pixels the points added since the last call changed.
    QRect takeChanged() { return std::exchange(m_changed, QRect()); }
    // The points painted so far.
    int points() const { return m_active ? m_points : 0; }
    // Ends the stroke and hands over its tiles: each the base's pixels there
    // with the stroke painted in, at its offset() in device pixels.
    std::vector<QImage> take();

private:
    bool m_active = false;
    QImage m_base;
    qint64 m_baseKey = 0;
    static constexpr int kTile = 64;
    // One a tile of the base, row by row; null until the stroke reaches it.
    std::vector<QImage> m_tiles;
    std::vector<size_t> m_reached; // the tiles that are not null, as reached
    int m_tilesAcross = 0;
    StrokeCoverage m_coverage;
    BrushPixels m_brush;
    QTransform m_toDevice;
    qreal m_width = 1;
    qreal m_scale = 1;
    int m_points = 0;
    QRect m_changed;
};

} // namespace zc
