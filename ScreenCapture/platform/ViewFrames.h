#pragma once
// Frames of windows and views in the editor's y-up coordinates. A window's
// frame is in global points with the origin at the bottom left of the
// primary screen; a view's frame is in its parent's coordinates with the
// origin at the parent's bottom left.
#include <QRectF>

class QWidget;

namespace zc {

// The height of the primary screen (the first of the platform's screens).
qreal primaryScreenHeight();

QRectF windowFrame(const QWidget* window);
void setWindowFrame(QWidget* window, const QRectF& frame);

// A view without a parent counts as inside a space of its own height.
QRectF viewFrame(const QWidget* view);
void setViewFrame(QWidget* view, const QRectF& frame);

} // namespace zc
