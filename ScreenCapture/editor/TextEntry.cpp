#include "editor/TextEntry.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeText.h"
#include "editor/BarsLayout.h"
#include "editor/CaptureWindow.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/NSMyTextView.h"
#include "platform/ViewFrames.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace zc {

namespace {

constexpr qreal kMinWidth = 60, kMinHeight = 30;
const char* const kMaxSizeProperty = "maxSize";
const char* const kPreparedProperty = "zcTextBoxPrepared";

// Lines start this far in from the box's left edge, as committed text is
// drawn that far right of it; nothing above the first line.
void applyLayout(QTextEdit& box)
{
    QTextDocument* document = box.document();
    document->setDocumentMargin(0);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    if (root.leftMargin() != kTextLinePadding) {
        root.setLeftMargin(kTextLinePadding);
        document->rootFrame()->setFrameFormat(root);
    }
}

// The box as large as its text, within its minimum and maximum sizes, its
// top left where it is.
void grow(QTextEdit& box)
{
    if (box.isHidden())
        return;
    const QSizeF text = box.document()->documentLayout()->documentSize();
    const QSizeF max = textBoxMaxSize(box);
    // A pixel more for the insertion point at the end of the longest line.
    const qreal w = std::max(kMinWidth, std::min(max.width(), std::ceil(text.width()) + 2));
    const qreal h = std::max(kMinHeight, std::min(max.height(), std::ceil(text.height())));
    const QRectF f = viewFrame(&box);
    if (f.width() == w && f.height() == h)
        return;
    setViewFrame(&box, QRectF(f.x(), f.y() + f.height() - h, w, h));
}

// A hidden box gives the keyboard back to its window, whoever hides it, so
// that the window's own keys (undo, finish, cancel) work again.
class KeyboardBack : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            auto* box = static_cast<QWidget*>(watched);
            if (box->hasFocus() || QApplication::focusWidget() == box)
                box->window()->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
};

// "Arial" at the shape's text size in its pen colour, for all the text in
// the box, what is typed next and the insertion point.
void styleTextBox(QTextEdit& box, const DrawShape& shape)
{
    const QFont font = textShapeFont(shape.m_textSize);
    box.setFont(font);
    box.document()->setDefaultFont(font);
    QTextCharFormat typing;
    typing.setFont(font, QTextCharFormat::FontPropertiesAll);
    typing.setForeground(shape.m_penColor);
    QTextCursor all(box.document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(typing);
    box.setCurrentCharFormat(typing);
    setTextBoxColour(box, shape.m_penColor);
}

} // namespace

void prepareTextBox(QTextEdit& box)
{
    applyLayout(box);
    if (box.property(kPreparedProperty).toBool())
        return;
    box.setProperty(kPreparedProperty, true);
    box.setLineWrapMode(QTextEdit::NoWrap);
    box.setWordWrapMode(QTextOption::NoWrap);
    QObject::connect(box.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &box,
                     [&box] { grow(box); });
    box.installEventFilter(new KeyboardBack(&box));
}

void setTextBoxColour(QTextEdit& box, const QColor& colour)
{
    // The palette's text colour, the viewport's too where a style sheet gave
    // it one of its own; the box's own insertion point takes the colour.
    for (QWidget* w : {static_cast<QWidget*>(&box), box.viewport()}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Text, colour);
        w->setPalette(palette);
    }
    if (auto* view = qobject_cast<NSMyTextView*>(&box))
        view->setInsertionPointColor(colour);
}

void setTextBoxMaxSize(QTextEdit& box, const QSizeF& maxSize) { box.setProperty(kMaxSizeProperty, maxSize); }

QSizeF textBoxMaxSize(const QTextEdit& box)
{
    const QVariant v = box.property(kMaxSizeProperty);
    return v.isValid() ? v.toSizeF() : QSizeF(double(FLT_MAX), double(FLT_MAX));
}

AttributedText textBoxContent(const QTextEdit& box)
{
    AttributedText text;
    text.string = box.toPlainText();
    // The whole text has one font and one colour; the first character's.
    QTextCursor first(box.document());
    first.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat format = first.charFormat();
    text.font = format.hasProperty(QTextFormat::FontPixelSize) || format.hasProperty(QTextFormat::FontFamilies)
        ? format.font()
        : box.document()->defaultFont();
    text.foregroundColor = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                             : box.palette().color(QPalette::Text);
    return text;
}

void openTextBox(CaptureWindow& w, const QPointF& p)
{
    CaptureView* myView = w.myView;
    auto* box = qobject_cast<QTextEdit*>(w.textView);
    w.startLocation = p;
    DrawShape& shape = myView->currShape;
    if (box) {
        prepareTextBox(*box);
        box->setPlainText(QString());
        applyLayout(*box); // emptying the text gives the document its first layout
        box->show();
        // Its top edge lies 10 points above the press.
        const QRectF frame(p.x(), p.y() - 20, kMinWidth, kMinHeight);
        setViewFrame(box, frame);
        // It may grow up to the region's right and bottom edges, which can
        // be less than its first size near those edges.
        const QRectF region = myView->getDrawRect();
        const float maxWidth = float(region.x() + region.width() - frame.x());
        const float maxHeight = float(frame.y() + frame.height() - region.y());
        setTextBoxMaxSize(*box, QSizeF(maxWidth, maxHeight));
        box->setFocus(Qt::MouseFocusReason);
    }
    // The size and the colour the colour bar shows; before the bars exist,
    // 16 points in the pen's colour.
    myView->setTextSize(w.txtSizeButton ? intValue(w.txtSizeButton->title()) : 16);
    if (w.currentColorView)
        myView->setPenColor(w.currentColorView->getBkColor());
    if (box)
        styleTextBox(*box, shape);
}

void CaptureWindow::showTextView()
{
    auto* box = qobject_cast<QTextEdit*>(textView);
    DrawShape& shape = myView->currShape;
    if (box) {
        prepareTextBox(*box);
        box->setPlainText(shape.m_textString.string);
        box->moveCursor(QTextCursor::End); // typing goes on after the text
        applyLayout(*box);
        // Where the text stands, kept above the region's bottom edge; as
        // wide as the text's box (its drawing rectangle has no width limit).
        const QRectF region = myView->getDrawRect();
        const QRectF frame(shape.m_rect.x() - kTextLinePadding, std::max(shape.m_rect.y(), region.y()),
                           shape.m_textrect.width(), shape.m_rect.height());
        setViewFrame(box, frame);
        setTextBoxMaxSize(*box, QSizeF(region.x() + region.width() - frame.x(),
                                       shape.m_rect.y() + frame.height() - region.y()));
        box->setFocus(Qt::MouseFocusReason);
    }
    if (txtSizeButton)
        myView->setTextSize(intValue(txtSizeButton->title()));
    if (currentColorView)
        myView->setPenColor(currentColorView->getBkColor());
    if (box)
        styleTextBox(*box, shape);
    myView->reopenedAsText();
    if (box)
        box->show();
}

void CaptureWindow::appendText()
{
    auto* box = qobject_cast<QTextEdit*>(textView);
    if (!box) {
        // No box before the bars are built (an automatic capture).
        myView->setNeedsDisplay(true);
        return;
    }
    if (box->isHidden())
        return;
    if (box->toPlainText().isEmpty()) {
        box->hide();
        myView->setNeedsDisplay(true);
        return;
    }
    myView->commitText(textBoxContent(*box), viewFrame(box));
    setUndoState();
    box->hide();
    generateCurrentImage(false);
    myView->setNeedsDisplay(true);
}

} // namespace zc
