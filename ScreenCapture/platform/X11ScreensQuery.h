#pragma once
// What the X server tells of the screens, asked on an xcb connection: the
// X platform's screens stand for these, and a start without that platform
// reads them itself (X11Screens).
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace zc {

// What a start without Qt's X platform reads the screens from: the X
// resources (the root's RESOURCE_MANAGER text), a settings daemon's
// XSETTINGS (its _XSETTINGS_SETTINGS bytes; empty where none runs) and
// RandR's active monitors.
struct DisplayFacts {
    QByteArray resources;
    QByteArray xSettings;
    bool whole = true; // false when a property is too large to be read here
    xcb_randr_get_monitors_reply_t* monitors = nullptr; // none below RandR 1.5
    DisplayFacts() = default;
    DisplayFacts(const DisplayFacts&) = delete;
    DisplayFacts& operator=(const DisplayFacts&) = delete;
    ~DisplayFacts() { free(monitors); }
};

// Two round trips, and a third only where a settings daemon runs.
void readDisplayFacts(xcb_connection_t* c, DisplayFacts* facts);

// The rectangles Qt's X platform makes its screens of, in root pixels:
// RandR's active monitors, and the root (its one screen without them).
// For Qt's own connection, whose RandR version Qt has announced.
QList<QRect> nativeRects(xcb_connection_t* c);

// The pointer in root pixels; none while it is on another X screen of the
// display (the origin when it cannot be read).
std::optional<QPoint> rootPointer(xcb_connection_t* c);

} // namespace zc
