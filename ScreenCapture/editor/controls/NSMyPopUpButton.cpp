#include "editor/controls/NSMyPopUpButton.h"

#include "canvas/BuildSwitches.h"
#include "platform/ViewFrames.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace zc {

NSMyPopUpButton::NSMyPopUpButton(const QRectF& frame, bool pullsDown, QWidget* parent)
    : QAbstractButton(parent), m_pullsDown(pullsDown)
{
    setViewFrame(this, frame);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::pressed, this, &NSMyPopUpButton::popUp);
}

void NSMyPopUpButton::addItemWithTitle(const QString& title)
{
    // A title already there moves to the end, as the desktop's pop-up does.
    const int old = int(m_items.indexOf(title));
    // The selection must follow its title through the removal. With A, B, C and C selected (2),
    // adding A again removes index 0 and the selection becomes 1, still C. If the moved title was
    // itself selected, the selection is dropped.
    if (old >= 0) {
        m_items.removeAt(old);
        if (m_selected == old)
            m_selected = -1;
        else if (m_selected > old)
            --m_selected;
    }
    m_items << title;
    // A pop-up selects item 0 as soon as nothing is selected, while a pull-down stays at -1 until
    // an item is chosen or set.
    if (m_selected < 0 && !m_pullsDown)
        m_selected = 0;
    update();
}

QString NSMyPopUpButton::itemTitleAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : QString();
}

void NSMyPopUpButton::selectItemAtIndex(int index)
{
    // An index outside the list clears the selection, after which selectedItemTitle() is empty.
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
    update();
}

void NSMyPopUpButton::setTitle(const QString& title)
{
    if (m_items.isEmpty())
        m_items << title;
    else
        m_items[0] = title;
    update();
}

void NSMyPopUpButton::setLayerBackground(const QColor& color, qreal cornerRadius)
{
    m_layerColor = color;
    m_cornerRadius = cornerRadius;
    update();
}

void NSMyPopUpButton::setLayerBorder(const QColor& color, qreal width)
{
    m_layerBorderColor = color;
    m_layerBorderWidth = width;
    update();
}

void NSMyPopUpButton::popUp()
{
    // Fewer than two items open nothing; in a pull-down the single item is the title, which is not
    // offered.
    if (m_menu || m_items.size() < 2)
        return;
    m_menu = new QMenu(this);
    // The menu deletes itself once closed, so m_menu has to be cleared when it hides or it would
    // be left dangling.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // The title item is not offered.
    for (int i = m_pullsDown ? 1 : 0; i < m_items.size(); ++i) {
        QAction* action = m_menu->addAction(m_items[i]);
        action->setData(i);
    }
    // Works from the chosen action alone and not from m_menu, so it does not matter whether the
    // hiding handler has already cleared that pointer.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* chosen) {
        m_selected = chosen->data().toInt();
        update();
        emit activated(this);
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        m_menu = nullptr;
        // The open menu takes the mouse, so the button may not see the release that would end its
        // pressed state.
        setDown(false);
    });
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void NSMyPopUpButton::drawRect(QPainter& painter)
{
    const QRectF bounds = rect();
    painter.setRenderHint(QPainter::Antialiasing);
    // The platform's borderless pull-down: its layer, the title and a mark.
    if (m_layerColor.isValid()) {
        QPainterPath layer;
        layer.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.fillPath(layer, m_layerColor);
    }
    if (m_layerBorderWidth > 0 && m_layerBorderColor.isValid()) {
        // Inside the bounds, as a layer's border is.
        const qreal inset = m_layerBorderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), m_cornerRadius, m_cornerRadius);
        painter.strokePath(border, QPen(m_layerBorderColor, m_layerBorderWidth));
    }
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    painter.setFont(font);
    // The title and the mark stand out from the layer: light on a dark or
    // translucent one (the flat bar's), dark on a light one (the standard
    // layout's white).
    const bool onLight = m_layerColor.isValid() && m_layerColor.alphaF() >= 0.5 && m_layerColor.lightnessF() > 0.5;
    painter.setPen(onLight ? QColor(51, 51, 51) : QColor(230, 230, 230));
    painter.drawText(bounds.adjusted(7, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
    QPen mark(onLight ? QColor(102, 102, 102) : QColor(200, 200, 200), 1.0);
    painter.setPen(mark);
    const qreal cx = bounds.right() - 9, cy = bounds.center().y();
    painter.drawPolyline(QPolygonF({QPointF(cx - 3, cy - 1.5), QPointF(cx, cy + 1.5), QPointF(cx + 3, cy - 1.5)}));

    if (!needDraw)
        return;
    // The dark-grey layout's own look, in the control's flipped (top-left)
    // points: the mark goes down from its ends to its tip, as the list drops.
    const qreal h = bounds.height();
    QPainterPath shape;
    shape.addRoundedRect(bounds, 3, 3);
    painter.fillPath(shape, QColor(24, 24, 24));
    painter.fillPath(shape, switches::m_isForOldBlack ? QColor(30, 30, 30, qRound(0.7 * 255))
                                                     : QColor(80, 80, 80, qRound(0.5 * 255)));
    painter.setPen(Qt::white);
    const QPointF titleAt = switches::m_isForOldBlack ? QPointF(7, 0) : QPointF(7, -2);
    painter.drawText(QRectF(titleAt.x(), titleAt.y(), bounds.width(), h), Qt::AlignLeft | Qt::AlignTop, title());
    painter.setPen(QPen(QColor(200, 200, 200), 1.0));
    const QPointF a = switches::m_isForOldBlack ? QPointF(36, 8) : QPointF(41, 8);
    const QPointF b(a.x() + 4, a.y() + 4);
    const QPointF c(b.x() + 4, b.y() - 4);
    painter.drawPolyline(QPolygonF({a, b, c}));
}

void NSMyPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}

} // namespace zc
