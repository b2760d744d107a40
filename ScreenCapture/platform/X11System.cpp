#include "platform/X11System.h"

#include <unistd.h>

#include <cstdio>

namespace zc {

bool X11SystemInfo::needsScreenRecordingTest()
{
    return true;
}

void X11ProcessControl::exit(int status)
{
    // _exit: no static destructors run under a live QApplication.
    fflush(stdout);
    fflush(stderr);
    ::_exit(status);
}

} // namespace zc
