#pragma once
// The screenshot on X11: a shared-memory grab of the root (a plain GetImage
// where the server has no MIT-SHM).
#include "platform/Platform.h"

namespace zc {

class X11Screenshooter : public Screenshooter {
public:
    QImage capture(const QRectF& globalTopLeftPoints) override;
};

} // namespace zc
