#pragma once
// The hit-test outline of a committed shape: its path stroked 5 points wider
// than the path's line width, with the path's butt caps, mitred joins and
// miter limit. Only the re-selection of committed shapes reads it.
#include "platform/Painting.h"

#include <QPainterPath>

namespace zc {

QPainterPath hitTestOutline(const BezierPath& path);

} // namespace zc
