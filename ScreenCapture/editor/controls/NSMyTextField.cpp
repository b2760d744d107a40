#include "editor/controls/NSMyTextField.h"

#include <QMouseEvent>

namespace zc {

NSMyTextField::NSMyTextField(QWidget* parent) : QLineEdit(parent) {}

void NSMyTextField::mouseDragged(QMouseEvent* /*event*/) {}

void NSMyTextField::mouseMoveEvent(QMouseEvent* event)
{
    // A move with a button held is a drag, and a drag does nothing.
    if (event->buttons() != Qt::NoButton) {
        mouseDragged(event);
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

} // namespace zc
