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

// Draws the text with its own font and colour, its first line at the top
// left of the y-up rectangle `rect`, into the context. Nothing wraps, and
// nothing is cut at the rectangle's edges.
void drawTextFromTopLeft(GraphicsContext& context, const AttributedText& text, const QRectF& rect);

} // namespace zc
