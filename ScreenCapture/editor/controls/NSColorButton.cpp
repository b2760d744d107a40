/*
 * Draws a flat colour swatch whose frame colour follows the pointer. The setter and the enter and
 * leave handlers only change fields and call update(); the paint event that follows reads those
 * fields through drawRect. Hover changes are taken only while the window is active.
 */
#include "editor/controls/NSColorButton.h"

#include "canvas/BuildSwitches.h"
#include "platform/ViewFrames.h"

#include <QEnterEvent>
#include <QPainter>

namespace zc {

NSColorButton::NSColorButton(const QRectF& frame, QWidget* parent) : QAbstractButton(parent)
{
    drawCommentPath = QPainterPath();
    setViewFrame(this, frame);
    setFocusPolicy(Qt::NoFocus);
    // Kept in the button's own coordinates and not touched by a later resize, so enterEvent goes
    // on testing against the size given here.
    m_trackingRect = QRectF(0, 0, frame.width(), frame.height());
}

void NSColorButton::setBkColor(const QColor& color)
{
    btnbkColor = color;
    update();
}

void NSColorButton::drawRect(QPainter& painter)
{
    const QRectF bounds = rect();
    // Started afresh on each paint, or the rectangles of earlier paints would pile up in the
    // member path.
    drawCommentPath = QPainterPath();
    drawCommentPath.addRect(bounds);
    if (btnbkColor.isValid())
        painter.fillPath(drawCommentPath, btnbkColor);
    if (!switches::m_isForOldBlack) {
        // A one-point line along the bounds, inside them.
        QPen pen(isHover ? QColor(115, 174, 231) : QColor(181, 199, 206));
        pen.setWidthF(1.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half a point inward keeps it whole: at a width of 20
        // the side lines run at 0.5 and 19.5 and cover 0 to 1 and 19 to 20.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Drawn last, so that the fill does not hide it.
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }
}

void NSColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}

void NSColorButton::mouseEntered()
{
    isHover = true;
    update();
}

void NSColorButton::mouseExited()
{
    isHover = false;
    m_layerBorderColor = QColor(181, 199, 206);
    update();
}

void NSColorButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (window() && window()->isActiveWindow() && m_trackingRect.contains(event->position()))
        mouseEntered();
}

void NSColorButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (window() && window()->isActiveWindow())
        mouseExited();
}

} // namespace zc
