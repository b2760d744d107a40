#pragma once
// A flat coloured button: its colour fills the bounds under a one-point
// frame that lights up while the pointer is over it (the window having the
// keyboard). The title, where it has one, is drawn over the fill.
#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace zc {

class NSColorButton : public QAbstractButton {
    Q_OBJECT
public:
    // `frame` in the parent's y-up coordinates.
    explicit NSColorButton(const QRectF& frame, QWidget* parent = nullptr);

    void setBkColor(const QColor& color);
    QColor getBkColor() const { return btnbkColor; }
    // The colour of the layer's border (shows only with a border width).
    QColor layerBorderColor() const { return m_layerBorderColor; }

    bool isSelected = false;
    bool isHover = false;
    QPainterPath drawCommentPath;
    QColor btnbkColor; // invalid until set

    void drawRect(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseEntered();
    void mouseExited();

private:
    QRectF m_trackingRect;
    QColor m_layerBorderColor;
};

} // namespace zc
