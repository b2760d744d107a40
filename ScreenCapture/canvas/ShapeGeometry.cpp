#include "canvas/ShapeGeometry.h"

#include "canvas/EditorConstants.h"
#include "platform/Geometry.h"

#include <cmath>
#include <cstdint>

namespace zc {

int highlighterLineWidth(int penSize)
{
    switch (penSize) {
    case kPenMiddle:
        return penSize + 6;
    case kPenBig:
        return penSize + 8;
    default:
        return penSize + 4;
    }
}

float GetMosaicDrawSizeByPenSize(int penSize)
{
    static constexpr float sizes[] = {12.f, 20.f, 30.f, 30.f, 30.f, 30.f};
    if (penSize >= 1 && penSize <= 6)
        return sizes[penSize - 1];
    return 30.f;
}

int arrowHeadLength(int penSize)
{
    if (penSize == kPenSmall)
        return 10;
    if (penSize == kPenBig)
        return 30;
    return 20;
}

// 32-bit integer arithmetic that wraps instead of overflowing; the points
// of a screen never come near the limits.
static int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

std::optional<std::array<QPointF, 6>> arrowPolygon(const QPointF& tail, const QPointF& tip, int penSize)
{
    const int32_t v = arrowHeadLength(penSize);
    const int32_t sx = truncInt(tail.x()), sy = truncInt(tail.y());
    const int32_t ex = truncInt(tip.x()), ey = truncInt(tip.y());
    // From the tip back to the tail.
    const int32_t dx = wrap(int64_t(sx) - ex), dy = wrap(int64_t(sy) - ey);
    const float l = std::sqrt(float(wrap(int64_t(dx) * dx + int64_t(dy) * dy)));
    if (!(l > 0.f))
        return std::nullopt;

    const float fx = float(ex), fy = float(ey);
    // Tip + v·(a, b) / L, with v·a and v·b as integer products.
    const auto point = [&](int32_t a, int32_t b) {
        const float x = fx + float(wrap(int64_t(v) * a)) / l;
        const float y = fy + float(wrap(int64_t(v) * b)) / l;
        return QPointF(double(x), double(y));
    };
    const int32_t dx2 = dx / 2, dx4 = dx / 4, dy2 = dy / 2, dy4 = dy / 4;
    return std::array<QPointF, 6>{
        QPointF(sx, sy),
        point(wrap(int64_t(dx) + dy4), wrap(int64_t(dy) - dx4)), // P1: the shaft at the head
        point(wrap(int64_t(dx) + dy2), wrap(int64_t(dy) - dx2)), // P2: a corner of the head
        QPointF(ex, ey),
        point(wrap(int64_t(dx) - dy2), wrap(int64_t(dy) + dx2)), // P4: the other corner
        point(wrap(int64_t(dx) - dy4), wrap(int64_t(dy) + dx4)), // P5: the shaft's other side
    };
}

} // namespace zc
