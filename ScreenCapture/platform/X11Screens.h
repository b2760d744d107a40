#pragma once
// Screens on X11, and the mapping between Qt's global coordinates (the X
// root's, with each screen's size in points) and the editor's: global
// coordinates have their origin at the top left of the primary screen,
// wherever that screen lies on the root.
#include "platform/Platform.h"

#include <QList>
#include <QPoint>
#include <QPointF>

class QScreen;

namespace zc {

// Qt's screens, the desktop's primary screen first.
QList<QScreen*> orderedScreens();

// Where the primary screen's top left lies in Qt's global coordinates.
QPoint primaryQtOrigin();

// The screen holding a point of Qt's global coordinates (the primary when
// none does).
QScreen* screenAtQtPoint(const QPointF& p);

// A root pixel as a point of Qt's global coordinates: a screen's top left
// keeps its root position and its size is in points.
QPointF nativeToQt(const QPoint& rootPixel);

class X11Screens : public Screens {
public:
    QList<ScreenInfo> screens() override;
    QPointF mouseLocation() override;
    QPoint primaryOrigin() override;
};

} // namespace zc
