#pragma once
// The images of the user interface, compiled into the program under the
// resource prefix "/images", looked up by name.
#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QString>

namespace zc {

// The named image at the given scale (pixels per point; the image's device
// pixel ratio): "<name>.svg" drawn at that scale, else "<name>@2x.png" for
// scales above 1, else "<name>.png". A null image when there is none.
QImage imageNamed(const QString& name, qreal scale = 1.0);

// A cursor of the named image with its hot spot in points from the image's
// top-left corner; the standard arrow when the image is missing.
QCursor cursorNamed(const QString& name, const QPointF& hotSpot, qreal scale = 1.0);

} // namespace zc
