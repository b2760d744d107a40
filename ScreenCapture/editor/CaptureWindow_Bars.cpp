// The bars beside the region and the text box: what the state machine and
// the finish need of them before the bars and the text tool are built.
#include "editor/CaptureWindow.h"

namespace zc {

void CaptureWindow::initToolbarNew(const QPointF& /*point*/)
{
    // Builds the toolbar and the colour bar on the first call; the bars have
    // no views yet, so there is nothing to build.
}

void CaptureWindow::showToolbar(bool withColorbar)
{
    // Places the toolbar beside the region; without views only the flags
    // follow.
    setToolbarShow(true);
    if (withColorbar)
        setColorbarShow(true);
}

void CaptureWindow::appendText()
{
    // An empty box is dropped; typed text becomes a shape once the text
    // tool exists.
    if (textView)
        textView->hide();
}

} // namespace zc
