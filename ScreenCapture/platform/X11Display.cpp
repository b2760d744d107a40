/*
 * Checks the display before start-up and replaces the exit status when the connection breaks
 * later. The first check uses a short-lived connection of its own, while the exit handler looks at
 * whichever connection the platform layer already has open. Both report through a temporary log
 * object.
 */
#include "platform/X11Display.h"

#include "platform/X11Connection.h"
#include "platform/X11SystemLog.h"

#include <QString>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zc {

static QString displayName()
{
    return QString::fromLocal8Bit(qgetenv("DISPLAY"));
}

static void sayDisplayFault(const QString& text)
{
    // The platform's log may not be installed yet (or any more).
    X11SystemLog().write(text);
}

bool displayReachable()
{
    const QString name = displayName();
    if (name.isEmpty()) {
        sayDisplayFault(QStringLiteral("no X display: DISPLAY is not set"));
        return false;
    }
    // With DISPLAY ":0.3" and a server of one screen, this becomes 3, which fails the range check
    // below.
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    int error = xcb_connection_has_error(c);
    // xcb takes the screen number on trust; Qt would abort over it.
    if (!error && (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(c))))
        error = XCB_CONN_CLOSED_INVALID_SCREEN;
    // The error was copied out first, because this frees the connection.
    xcb_disconnect(c);
    switch (error) {
    case 0:
        return true;
    case XCB_CONN_CLOSED_PARSE_ERR:
        sayDisplayFault(QStringLiteral("no X display: the display name \"%1\" is malformed").arg(name));
        return false;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        sayDisplayFault(QStringLiteral("no X display: the X server of \"%1\" has no such screen").arg(name));
        return false;
    default:
        sayDisplayFault(QStringLiteral("no X display: cannot connect to \"%1\"").arg(name));
        return false;
    }
}

static void endOnBrokenConnection()
{
    // Runs during exit, so it must not open a connection; an intact one leaves the exit status
    // alone.
    xcb_connection_t* c = openDisplayConnection();
    if (!c || !xcb_connection_has_error(c))
        return;
    sayDisplayFault(QStringLiteral("X display lost: the connection to \"%1\" broke").arg(displayName()));
    // _exit() skips the stdio flush, so buffered output would be lost without these two calls.
    fflush(stdout);
    fflush(stderr);
    _exit(DisplayFaultStatus);
}

void watchDisplayConnection()
{
    // The static initialiser registers the handler once, however often this is called.
    static const bool registered = std::atexit(endOnBrokenConnection) == 0;
    (void)registered;
}

} // namespace zc
