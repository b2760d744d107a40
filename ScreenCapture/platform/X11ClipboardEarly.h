#pragma once
// The clipboard's serving child forked at the very start of a one-shot run,
// while the process is still single-threaded and small: it is ready long
// before a capture finishes, and no second start of the program is paid.
#include <QtGlobal>

namespace zc {

// Forks the serving child now (main(), before any Qt application or thread
// exists). Does nothing when the child could not be made to look like a
// spawned one; the clipboard then starts its child as before.
void startClipboardChildEarly(int argc, char** argv);

// Hands over the early child once: our end of its channel and its pid.
// False when there is none.
bool takeEarlyClipboardChild(int& socket, qint64& pid);

} // namespace zc
