#pragma once
// Frames of windows and views in the editor's y-up coordinates. A window's
// frame is in global points with the origin at the bottom left of the
// primary screen; a view's frame is in its parent's coordinates with the
// origin at the parent's bottom left.
#include <QRect>
#include <QRectF>

class QWidget;

namespace zc {

// The height of the primary screen (the first of the platform's screens).
qreal primaryScreenHeight();

// Qt's global geometry of a frame in global bottom-left coordinates, and
// back: flipped with the primary screen's height and moved to where Qt has
// the primary screen. Every window placement goes through here: each edge
// lands on the nearest pixel, so frames that share an edge still share it.
QRect qtGeometryForFrame(const QRectF& globalBottomLeft);
QRectF frameFromQtGeometry(const QRect& qtGeometry);

QRectF windowFrame(const QWidget* window);
void setWindowFrame(QWidget* window, const QRectF& frame);

// A view without a parent counts as inside a space of its own height.
QRectF viewFrame(const QWidget* view);
void setViewFrame(QWidget* view, const QRectF& frame);

} // namespace zc
