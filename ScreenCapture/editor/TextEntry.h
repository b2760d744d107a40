#pragma once
// The text box of the text tool: how it opens at a press, how it lays its
// text out (as a committed text shape is drawn: 5 points in from the box's
// left edge, from its top, lines broken only where the text breaks them),
// how it grows with its text, and what it holds when it is committed.
#include "canvas/Records.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>

class QTextEdit;

namespace zc {

class CaptureWindow;

// Opens the box at the press point p inside the region (text state, box
// hidden): emptied, 60 x 30 with its lower left 20 points below p, allowed
// to grow to the region's right and bottom edges, with the keyboard; the
// current shape takes the text size of the pull-down and the colour of the
// colour box, and the box shows "Arial" at that size in that colour.
void openTextBox(CaptureWindow& window, const QPointF& p);

// The box lays its text out as drawTextFromTopLeft draws it, 5 points in
// from its left edge, and grows with it (keeping its top left) up to its
// maximum size; at least 60 x 30.
void prepareTextBox(QTextEdit& box);
// The colour of the insertion point (the text's colour is its format's).
void setTextBoxColour(QTextEdit& box, const QColor& colour);
void setTextBoxMaxSize(QTextEdit& box, const QSizeF& maxSize);
QSizeF textBoxMaxSize(const QTextEdit& box);

// What the box holds, as a text shape stores it: its plain text with the
// font and the colour of its text.
AttributedText textBoxContent(const QTextEdit& box);

} // namespace zc
