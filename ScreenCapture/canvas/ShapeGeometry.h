#pragma once
// The numbers of the shape tools: line widths by pen size, the arrow's head
// and its polygon, and the drawing width of committed text. Pure functions,
// no painting.
#include <QPointF>

#include <array>
#include <cfloat>
#include <optional>

namespace zc {

// Rectangle, ellipse and brush lines are as wide as the pen size.
inline int shapeLineWidth(int penSize) { return penSize; }

// Highlighter: 5, 8 and 14 for the pen sizes 1, 2 and 6; pen size + 4 for
// any other value.
int highlighterLineWidth(int penSize);

// Mosaic: 12, 20, 30, 30, 30, 30 for the pen sizes 1 to 6 and 30 for any
// other value. Single precision, as the table holds it; callers truncate.
float GetMosaicDrawSizeByPenSize(int penSize);

// Length of the arrow's head: 10 for pen size 1, 30 for 6, 20 otherwise.
int arrowHeadLength(int penSize);

// The arrow from tail to tip as the closed polygon tail, P1, P2, tip, P4,
// P5 (then back to the tail). Tail and tip are truncated toward zero to
// ints first; the head's base lies the head length back from the tip with
// half the head length to each side, and the shaft narrows from a quarter
// of it to a point at the tail. Integer steps stay integers (halves and
// quarters truncated toward zero), the rest is single precision. None when
// tail and tip truncate to the same point.
std::optional<std::array<QPointF, 6>> arrowPolygon(const QPointF& tail, const QPointF& tip, int penSize);

// A committed text is drawn into a rectangle this wide (the largest finite
// float), so that no line ever wraps.
inline constexpr double kUnboundedTextWidth = double(FLT_MAX);

// Space between the text box's left edge and its text; the committed text
// is drawn that far right of the box.
inline constexpr double kTextLinePadding = 5.0;

} // namespace zc
