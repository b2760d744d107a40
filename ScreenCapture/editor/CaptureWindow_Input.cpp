// The mouse and key state machine of the capture window.
#include "editor/CaptureWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zc {

void CaptureWindow::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* event) { QWidget::mouseDoubleClickEvent(event); }
void CaptureWindow::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void CaptureWindow::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
void CaptureWindow::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void CaptureWindow::keyReleaseEvent(QKeyEvent* event) { QWidget::keyReleaseEvent(event); }

} // namespace zc
