#pragma once
// The editor works y-up (origin at the bottom left); Qt works y-down. These
// are the only conversions between the two.
#include <QPointF>
#include <QRectF>

namespace zc {

// A y-up rectangle inside a space of the given height, as a y-down one (and
// back: the conversion is its own inverse).
inline QRectF flipRect(const QRectF& r, qreal spaceHeight)
{
    return QRectF(r.x(), spaceHeight - r.y() - r.height(), r.width(), r.height());
}

inline QPointF flipPoint(const QPointF& p, qreal spaceHeight)
{
    return QPointF(p.x(), spaceHeight - p.y());
}

// Point in rectangle with the left and bottom edges inside and the right and
// top edges outside.
inline bool pointInRect(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

} // namespace zc
