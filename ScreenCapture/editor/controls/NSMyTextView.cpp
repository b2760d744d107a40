#include "editor/controls/NSMyTextView.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextDocumentFragment>
#include <QTimerEvent>

namespace zc {

NSMyTextView::NSMyTextView(QWidget* parent) : QTextEdit(parent)
{
    // Qt draws its insertion point as the inverse of what lies beneath,
    // which vanishes on a middle grey: this one draws its own.
    setCursorWidth(0);
    // The committed text starts at the box's top left, so the box never
    // shows its text from anywhere else: its scroll ranges stay empty.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) {
            if (min != 0 || max != 0)
                bar->setRange(0, 0);
        });
    }
    connect(this, &QTextEdit::cursorPositionChanged, this, &NSMyTextView::restartBlinking);
    connect(this, &QTextEdit::textChanged, this, &NSMyTextView::restartBlinking);
}

void NSMyTextView::setInsertionPointColor(const QColor& colour)
{
    m_insertionPointColor = colour;
    viewport()->update();
}

void NSMyTextView::setInsertionPointWidth(int width)
{
    m_insertionPointWidth = width;
    viewport()->update();
}

bool NSMyTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasText() || source->hasHtml());
}

void NSMyTextView::insertFromMimeData(const QMimeData* source)
{
    // A clipboard or selection that nothing owns offers no format at all,
    // and Qt's own paste fails on that: nothing to insert.
    if (!source || source->formats().isEmpty())
        return;
    QString text = source->hasText() ? source->text() : QString();
    if (text.isEmpty() && source->hasHtml())
        text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    // Inserted in the format of the typed text, the box's font and colour.
    if (!text.isEmpty())
        insertPlainText(text);
}

void NSMyTextView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!m_insertionPointOn || m_insertionPointWidth <= 0 || !hasFocus())
        return;
    const QRect at = cursorRect();
    QPainter painter(viewport());
    painter.fillRect(QRect(at.x(), at.y(), m_insertionPointWidth, at.height()), m_insertionPointColor);
}

void NSMyTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    restartBlinking();
}

void NSMyTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    m_blink.stop();
    m_insertionPointOn = false;
    viewport()->update();
}

// Shown at once after every edit and move, then blinking at the desktop's
// rate (steady where the desktop does not blink).
void NSMyTextView::restartBlinking()
{
    m_insertionPointOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0 && hasFocus())
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void NSMyTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId())
        return QTextEdit::timerEvent(event);
    m_insertionPointOn = !m_insertionPointOn;
    viewport()->update();
}

} // namespace zc
