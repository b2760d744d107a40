#pragma once
// The platform on a real X11 display, over Qt and xcb. Create it after the
// QApplication; install() makes it the platform in use.
#include "platform/Platform.h"
#include <memory>

namespace zc {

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
