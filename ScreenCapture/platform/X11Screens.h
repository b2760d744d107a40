#pragma once
// Screens on X11, and the mapping between Qt's global coordinates (the X
// root's, with each screen's size in points) and the editor's: global
// coordinates have their origin at the top left of the primary screen,
// wherever that screen lies on the root.
//
// The screens are Qt's where Qt runs on X11, those of the X screen $DISPLAY
// names. A process started without Qt's X platform (see
// readScreensWithoutQt) reads RandR's monitors itself and gives them the
// geometry and scale Qt's X platform would.
#include "platform/Platform.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

namespace zc {

// One screen: its geometry in Qt's global coordinates (the root position,
// the size in points), the root pixels it covers, and its scale.
struct QtScreen {
    QRect geometry;
    QRect native;
    qreal devicePixelRatio = 1.0;
};

// The screens, the desktop's primary screen first.
QList<QtScreen> orderedScreens();

// Where the primary screen's top left lies in Qt's global coordinates.
QPoint primaryQtOrigin();

// The screen holding a point of Qt's global coordinates (the primary when
// none does; none when there is no screen at all).
std::optional<QtScreen> screenAtQtPoint(const QPointF& p);

// The pointer in Qt's global coordinates, as QCursor::pos() gives it. While
// it is on another X screen of the display it is on none of the screens
// (left of and above them all), so that a capture takes the primary screen,
// as for a pointer between monitors.
QPoint qtPointer();

// A root pixel as a point of Qt's global coordinates: a screen's top left
// keeps its root position and its size is in points.
QPointF nativeToQt(const QPoint& rootPixel);

// Whether the screens can be read without Qt's X platform: $DISPLAY names
// the first X screen, the display offers RandR 1.5 monitors, and neither the
// environment, the display's X resources nor its settings daemon hold a
// scale, screen or font setting that Qt's X platform would apply (see
// uniformQtScale). When so, the monitors are read now, on the
// platform's own connection, and stand for Qt's screens from here on. Call
// before the Qt application exists and after any fork that must not share
// the connection.
bool readScreensWithoutQt();

// Back to Qt's screens, after what readScreensWithoutQt read has served a
// process that starts on Qt's X platform all the same.
void forgetScreensWithoutQt();

class X11Screens : public Screens {
public:
    QList<ScreenInfo> screens() override;
    QPointF mouseLocation() override;
    QPoint primaryOrigin() override;
};

} // namespace zc
