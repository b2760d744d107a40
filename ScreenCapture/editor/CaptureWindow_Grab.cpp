// The grab of the screen under the pointer, the frozen images, the window
// proposal and the timer that follows the pointer across screens.
#include "editor/CaptureWindow.h"

#include "platform/Platform.h"

namespace zc {

void CaptureWindow::doCapture()
{
    reset();
}

QImage CaptureWindow::screenShot()
{
    // (Sx, screenHeightDiff - Sy, W, H): the screen in global top-left points.
    const QRectF topLeft(rectScreen.x(), screenHeightDiff - rectScreen.y(), rectScreen.width(), rectScreen.height());
    return platform().screenshooter->capture(topLeft);
}

} // namespace zc
