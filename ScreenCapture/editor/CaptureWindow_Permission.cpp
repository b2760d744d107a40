// The screen-reading permission test before a capture, and its alert.
#include "editor/CaptureWindow.h"

#include "platform/Platform.h"
#include "editor/LaunchValues.h"

namespace zc {

static const QString& windowTitleText()
{
    static const QString text = QStringLiteral("OrskelCapture");
    return text;
}

bool CaptureWindow::ScreeningRecordPermissionCheck()
{
    // Only a positive result is remembered. After a refusal each call tests again, so a permission
    // granted in the meantime is noticed.
    if (g_bScreenRecordPermitted)
        return true;
    if (!platform().system->needsScreenRecordingTest()) {
        g_bScreenRecordPermitted = true;
        return true;
    }
    const QList<WindowInfo> windows = platform().windowList->onScreenWindows(WindowDetail::Readability);
    qsizetype readable = 0;
    for (const WindowInfo& w : windows) {
        // A missing sharing state counts as 0, so such a window is readable only if it has a name.
        const int sharing = w.hasSharingState ? w.sharingState : 0;
        if (w.hasName || sharing != 0)
            ++readable;
        else
            sysLog(QStringLiteral("windowInfo get Fail pid:%1 appName:%2").arg(w.ownerPid).arg(w.ownerName));
    }
    sysLog(QStringLiteral("ScreeningRecordPermissionCheck, numberOfWindows:%1 numberOfWindowsWithInfoGet:%2")
               .arg(windows.size())
               .arg(readable));
    // One unreadable window is enough to fail: 9 of 10 is a refusal. An empty list passes, as 0
    // equals 0.
    if (readable == windows.size()) {
        g_bScreenRecordPermitted = true;
        return true;
    }
    return false;
}

bool CaptureWindow::ScreeningPermissionCheck()
{
    if (ScreeningRecordPermissionCheck())
        return true;
    AlertSpec alert;
    alert.firstButton = g_strPriviledgeOK;
    alert.secondButton = g_strPriviledgeCancel;
    alert.messageText = g_strPriviledgeTitle;
    alert.informativeText = g_strPriviledgeInfo;
    if (platform().alerts->runModal(alert) == Alerts::FirstButtonReturn)
        platform().workspace->openScreenRecordingSettings();
    // Opening the settings does not wait for a grant, so the answer is false whichever button was
    // pressed, and the caller must ask again later.
    return false;
}

void CaptureWindow::tryTestCapture()
{
    reset();
    g_pScreenImage = QImage();
    // The image is released before the capture, so two are not held at once, and again afterwards,
    // because only the act of capturing is wanted.
    g_pScreenImage = screenShot();
    g_pScreenImage = QImage();
}

QString CaptureWindow::preWindowTitleString() const
{
    return windowTitleText();
}

} // namespace zc
