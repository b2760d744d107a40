#pragma once
// A mouse or key event as the editor reads it: the location in window
// coordinates (y upward), the click count, the desktop's virtual key code
// and modifier flags (platform/KeyCodes.h).
#include <QPointF>
#include <QtGlobal>

namespace zc {

struct NSEvent {
    QPointF locationInWindow;
    int clickCount = 0;
    int keyCode = -1;
    quint32 modifierFlags = 0;
};

} // namespace zc
