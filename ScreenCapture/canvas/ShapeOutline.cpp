#include "canvas/ShapeOutline.h"

#include <QPainterPathStroker>

namespace zc {

QPainterPath hitTestOutline(const BezierPath& path)
{
    QPainterPathStroker stroker;
    stroker.setWidth(path.lineWidth() + 5);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    // As when the path is stroked: Qt counts the limit from the join point,
    // half the length of a limit of 10 line widths.
    stroker.setMiterLimit(5);
    QPainterPath outline = stroker.createStroke(path.path());
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

} // namespace zc
