#pragma once
// Faults of the X display: none named, one that can't be reached or whose
// name is malformed, and the server going away while we run. Each is said
// on standard error and in the system log, and the process ends with
// DisplayFaultStatus: nothing was captured, and no status the host reads as
// an outcome of the capture (1, 2, 3, -3) is given.

namespace zc {

// sysexits' "service unavailable".
inline constexpr int DisplayFaultStatus = 69;

// Whether the display that $DISPLAY names can be reached; when not, says
// why. Call before the Qt application exists (Qt aborts without a display).
bool displayReachable();

// From now on, an end of the process forced by a broken connection to the
// X server (Qt then calls exit(1), which would read as "finished") says what
// happened and ends with DisplayFaultStatus instead. Call once the Qt
// application exists.
void watchDisplayConnection();

} // namespace zc
