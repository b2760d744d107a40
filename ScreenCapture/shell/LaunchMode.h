#pragma once
// What the launch arguments ask for, told before any Qt application exists.
#include <QStringList>

namespace zc {

// Whether the arguments ask for an automatic capture (AutoCaptureFlag 1, the
// given rectangle, or 2, the whole screen): one that shows no window and
// ends by itself. Reads the arguments as AppDelegate::buildRequest does.
bool isAutomaticLaunch(const QStringList& arguments);

} // namespace zc
