#pragma once
// The layout of typed text, shared by the text box and the drawing of a
// committed text shape, so that the committed text stands where it was
// typed: one font and one colour for all of it, no margin, lines broken only
// where the text breaks them.
#include "canvas/Records.h"
#include "platform/Painting.h"

#include <QRectF>

class QTextDocument;

namespace zc {

// Sets the document up for that layout with the font.
void setUpTextLayout(QTextDocument& document, const QFont& font);

// The font of typed text: "Arial" at the text size in points, at least 1.
QFont textShapeFont(int size);

// A re-selected text shape in "Arial" at `size`, measured afresh without a
// width limit: its box that size (plus extraWidth) with its top edge kept,
// its drawing rectangle as high with the unbounded width.
void refitText(DrawShape& shape, int size, qreal extraWidth);

// Draws the text with its own font and colour, its first line at the top
// left of the y-up rectangle `rect`, into the context. Nothing wraps, and
// nothing is cut at the rectangle's edges.
void drawTextFromTopLeft(GraphicsContext& context, const AttributedText& text, const QRectF& rect);

} // namespace zc
