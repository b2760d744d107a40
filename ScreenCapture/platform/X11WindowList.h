#pragma once
// The window list on X11: the root's children in stacking order, viewable
// ones only, front to back.
#include "platform/Platform.h"

namespace zc {

class X11WindowList : public WindowList {
public:
    QList<WindowInfo> onScreenWindows() override;
    qsizetype onScreenWindowCount() override;
};

} // namespace zc
