#pragma once
// The editor works y-up (origin at the bottom left); Qt works y-down. These
// are the only conversions between the two.
#include <QPointF>
#include <QRectF>

#include <climits>
#include <cmath>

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

// A value truncated toward zero to an int, as a C cast does, held to the int
// range (and 0 for NaN) so that no value is out of reach.
inline int truncInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

} // namespace zc
