#pragma once
// The window list on X11: the root's children in stacking order, viewable
// ones only, front to back. Each window's description comes from the
// application's own window (the one with WM_STATE, inside a window
// manager's frame): its type (_NET_WM_WINDOW_TYPE) gives the layer and
// leaves the desktop out, its client-side decorations (_GTK_FRAME_EXTENTS)
// are taken off the bounds. All requests of a step go out at once and their
// replies are collected after, so the list costs a few round trips however
// many windows there are.
#include "platform/Platform.h"

namespace zc {

// The layers given to the window types that are not ordinary windows.
namespace layer {
inline constexpr int Normal = 0;
inline constexpr int Floating = 3;   // toolbars, torn-off menus, splash screens
inline constexpr int Utility = 19;
inline constexpr int Dock = 20;      // panels and docks
inline constexpr int Notification = 23;
inline constexpr int PopUpMenu = 101; // menus, combo boxes
inline constexpr int Tooltip = 200;
inline constexpr int Dragging = 500;
} // namespace layer

class X11WindowList : public WindowList {
public:
    QList<WindowInfo> onScreenWindows(WindowDetail detail = WindowDetail::Full) override;
    qsizetype onScreenWindowCount() override;
};

} // namespace zc
