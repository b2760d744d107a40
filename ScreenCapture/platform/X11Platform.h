#pragma once
// The platform on a real X11 display, over Qt and xcb. Create it after the
// QApplication; install() makes it the platform in use.
#include "platform/Platform.h"
#include <memory>

namespace zc {

// Whether the X window belongs to this process's Qt connection.
bool isOwnWindow(quint32 window);

// Marks a top-level window with a window level (25 for the capture and
// preparation windows), as the window list reports it.
void setWindowLevelProperty(quint32 window, int level);

class X11Platform {
public:
    X11Platform();
    ~X11Platform();
    void install();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zc
