#pragma once
// The serving child of the clipboard: a process of its own (the same
// executable, started by X11Clipboard with an internal first argument) that
// owns CLIPBOARD until another client takes it, and hands the image to a
// clipboard manager where one runs.

namespace zc {

// The internal first argument of the serving child. Every program that uses
// X11Clipboard checks for it in main(), before any Qt application exists,
// and then returns serveClipboardMain().
inline constexpr char ServeClipboardArgument[] = "--zc-serve-clipboard";

// The serving child: reads the JPEG data from descriptor 3, owns CLIPBOARD
// and offers it as image/jpeg and image/png. Returns the exit status.
int serveClipboardMain();

} // namespace zc
