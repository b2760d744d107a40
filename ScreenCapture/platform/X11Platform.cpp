#include "platform/X11Platform.h"

#include "platform/QtAlerts.h"
#include "platform/X11AppFocus.h"
#include "platform/X11Clipboard.h"
#include "platform/X11Display.h"
#include "platform/X11Screens.h"
#include "platform/X11Screenshot.h"
#include "platform/X11System.h"
#include "platform/X11SystemLog.h"
#include "platform/X11WindowLevels.h"
#include "platform/X11WindowList.h"
#include "platform/X11Workspace.h"

#include <QCoreApplication>

namespace zc {

struct X11Platform::Impl {
    X11Screens screens;
    X11WindowList windowList;
    X11Screenshooter screenshooter;
    X11SystemLog log;
    QtAlerts alerts;
    X11Workspace workspace;
    X11AppFocus focus;
    X11SystemInfo system;
    X11ProcessControl process;
    X11Clipboard clipboard;
    X11WindowLevels windowLevels;
};

X11Platform::X11Platform() : d(std::make_unique<Impl>())
{
    watchDisplayConnection();
    // Every pointer motion reaches the editor, as the desktop delivers it: a
    // freehand stroke goes through each point the pointer passed, and a
    // drag whose events arrive together keeps all of them. (Qt's X platform
    // would otherwise merge the motions waiting in its queue into the last.)
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
}
X11Platform::~X11Platform() = default;

void X11Platform::install()
{
    // These pointers are borrowed from d, so they are valid only while this X11Platform lives.
    Platform p;
    p.screens = &d->screens;
    p.windowList = &d->windowList;
    p.screenshooter = &d->screenshooter;
    p.log = &d->log;
    p.alerts = &d->alerts;
    p.workspace = &d->workspace;
    p.focus = &d->focus;
    p.system = &d->system;
    p.process = &d->process;
    p.clipboard = &d->clipboard;
    p.windowLevels = &d->windowLevels;
    installPlatform(p);
}

} // namespace zc
