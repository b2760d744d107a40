#pragma once
// What the launch arguments ask for, told before any Qt application exists.
#include <QStringList>

namespace zc {

// Whether the arguments ask for an automatic capture (AutoCaptureFlag 1, the
// given rectangle, or 2, the whole screen): one that shows no window and
// ends by itself. Reads the arguments as AppDelegate::buildRequest does.
bool isAutomaticLaunch(const QStringList& arguments);

// The Qt platform a launch starts on. A one-shot automatic capture shows no
// window and ends by itself: where the platform layer can read the screens
// as Qt's X platform would (it then has), Qt starts on its minimal
// platform, which is about half of such a run, with fonts only when the
// request draws text (a text watermark). Everything else starts on X11, an
// ignored request (CmdType -1) too: it waits for the focus to move away. ZC_FULL_START=1 in the
// environment starts on X11 all the same, for comparison.
enum class QtPlatform { X11, Minimal, MinimalWithFonts };
QtPlatform qtPlatformFor(bool oneShot, const QStringList& arguments);

// Whether a launch on Qt's X platform shows the capture window over a grab
// of the screen at once: a one-shot interactive capture (not automatic, not
// ignored, not the preparation panel's delayed one), unless ZC_FULL_START=1
// asks for a start with nothing ahead of Qt. Its grab can be asked for
// before Qt starts.
bool grabsScreenAtOnce(bool oneShot, const QStringList& arguments);

// The QT_QPA_PLATFORM value of each.
const char* qpaName(QtPlatform platform);

} // namespace zc
