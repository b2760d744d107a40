#pragma once
// The screenshot on X11: a shared-memory grab of the root (a plain GetImage
// where the server has no MIT-SHM).
#include "platform/Platform.h"

namespace zc {

class X11Screenshooter : public Screenshooter {
public:
    QImage capture(const QRectF& globalTopLeftPoints) override;
    void releaseKept() override;
};

// Grabs the whole screen under the pointer now, on a thread of its own, for
// the first capture to take if it asks for exactly that screen (any other
// capture grabs as usual). An automatic capture starts this before Qt does,
// so that its grab overlaps Qt's start instead of following it.
void prefetchScreenUnderPointer();

// The same for a start on Qt's X platform, before Qt exists: where the
// screens can be read as Qt will read them (readScreensWithoutQt), the
// screen under the pointer is asked for now; Qt's screens are used from
// then on, and the capture takes the grab only if it asks for exactly the
// rectangle grabbed.
void prefetchScreenBeforeQt();

} // namespace zc
