#pragma once
// Windows at the status level (25): no frame from any window manager, above
// every ordinary window, taking the keyboard when activated. Used by the
// capture and preparation windows.
#include "platform/ViewFrames.h"

class QWidget;

namespace zc {

constexpr int StatusWindowLevel = 25;

// Makes a top-level widget a status-level window. Call once, before the
// widget is first shown. It is marked with the level (the window list
// reports it), raised whenever it is shown, and raised again whenever a
// window of another client is mapped or restacked over it.
void applyStatusWindowLevel(QWidget* window);

// Raises the shown window and gives it the keyboard focus (no window
// manager hands the focus to a window it does not manage).
void activate(QWidget* window);

} // namespace zc
