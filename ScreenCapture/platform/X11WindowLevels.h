#pragma once
// Window levels and activation on X11: our status-level windows carry the
// level as a property of their own, are kept above other clients' windows
// by restacking, and take the keyboard focus directly (no window manager
// focuses a window it does not manage).
#include "platform/Platform.h"

#include <xcb/xcb.h>

namespace zc {

// Marks a top-level window with a window level, as the window list reports it.
void setWindowLevelProperty(xcb_window_t window, int level);

class X11WindowLevels : public WindowLevels {
public:
    void applyStatusWindowLevel(QWidget* window) override;
    void activate(QWidget* window) override;
};

} // namespace zc
