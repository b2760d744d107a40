/*
 * Paints the whole widget opaque red on a paint event, keeping no state.
 */
#include "editor/controls/BackgroudView.h"

#include <QPainter>

namespace zc {

BackgroudView::BackgroudView(QWidget* parent) : QWidget(parent) {}

void BackgroudView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 0, 0));
}

} // namespace zc
