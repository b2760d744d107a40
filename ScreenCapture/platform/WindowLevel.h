#pragma once
// Windows at the status level (25): no frame from any window manager, above
// every ordinary window, taking the keyboard when activated. Used by the
// capture and preparation windows.
#include <QRect>
#include <QRectF>

class QWidget;

namespace zc {

constexpr int StatusWindowLevel = 25;

// Makes a top-level widget a status-level window. Call once, before the
// widget is first shown. It is marked with the level (the window list
// reports it), raised whenever it is shown, and raised again whenever a
// window of another client is mapped or restacked over it.
void applyStatusWindowLevel(QWidget* window);

// Places the window exactly on a frame given in global bottom-left
// coordinates (a screen's frame).
void setFrame(QWidget* window, const QRectF& globalBottomLeft);

// Raises the shown window and gives it the keyboard focus (no window
// manager hands the focus to a window it does not manage).
void activate(QWidget* window);

// Qt's global geometry of a frame in global bottom-left coordinates, and
// back; the primary screen's height comes from the platform's screens.
QRect qtGeometryForFrame(const QRectF& globalBottomLeft);
QRectF frameFromQtGeometry(const QRect& qtGeometry);

} // namespace zc
