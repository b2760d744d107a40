// Finish, cancel, save and undo: the actions that end or step back a capture.
#include "editor/CaptureWindow.h"

#include "platform/Platform.h"

namespace zc {

void CaptureWindow::onCancel()
{
    if (m_savePanel)
        return;
    NoticeCaptureResult(2);
}

} // namespace zc
