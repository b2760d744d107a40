#pragma once
// The X connection of the Qt application, and the small xcb look-ups the
// X11 parts of the platform layer share.
#include <xcb/xcb.h>

#include <initializer_list>
#include <vector>

namespace zc {

// Qt's own connection; none without a running X11 Qt application.
xcb_connection_t* qtConnection();

// The connection the platform layer reads the display through: Qt's where Qt
// runs on X11; otherwise one of the process's own to $DISPLAY, made on first
// use and kept. None when the display cannot be reached.
xcb_connection_t* displayConnection();

// displayConnection() where one is open already; never connects.
xcb_connection_t* openDisplayConnection();

// The X screen $DISPLAY names (0 where it names none). It is the program's
// screen on either connection: an X client works on the screen its display
// names, and the display's other X screens are other desktops.
int displayScreenNumber();

// The root of that screen (the first one's where the display has no such
// screen).
xcb_window_t rootWindow(xcb_connection_t* c);

// The atom of the name, created when missing; XCB_ATOM_NONE on failure.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

struct AtomName {
    xcb_atom_t* atom;
    const char* name;
};
// Each name's atom, created when missing, all asked at once; false when
// one could not be had (that one is XCB_ATOM_NONE).
bool internAtoms(xcb_connection_t* c, std::initializer_list<AtomName> names);

// The property that marks our top-level windows with their window level.
inline constexpr char WindowLevelAtomName[] = "_ZC_WINDOW_LEVEL";

// Whether the X window belongs to this process's Qt connection.
bool isOwnWindow(xcb_window_t window);

// The children of each window, bottom to top, asked all at once; none for
// a window that has gone.
std::vector<std::vector<xcb_window_t>> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows);

} // namespace zc
