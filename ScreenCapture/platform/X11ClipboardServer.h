#pragma once
// The serving child of the clipboard: a process of its own (the same
// executable, started by X11Clipboard with an internal first argument) that
// owns CLIPBOARD until another client takes it, and hands the image to a
// clipboard manager where one runs.

#include <QByteArray>

#include <memory>

namespace zc {

// The internal first argument of the serving child. Every program that uses
// X11Clipboard checks for it in main(), before any Qt application exists,
// and then returns serveClipboardMain().
inline constexpr char ServeClipboardArgument[] = "--zc-serve-clipboard";

// The serving child: reads the JPEG data from descriptor 3, owns CLIPBOARD
// and offers it as image/jpeg and image/png (the PNG made at once, while
// the writer ends). Returns the exit status.
int serveClipboardMain();

// The same serving from a thread of this process, on an X connection of its
// own, for a process that outlives its captures: no child to start at each
// one. The image stays on the clipboard only as long as the process runs;
// its PNG is made on its first request.
class ClipboardThread {
public:
    ClipboardThread();
    ~ClipboardThread();
    ClipboardThread(const ClipboardThread&) = delete;
    ClipboardThread& operator=(const ClipboardThread&) = delete;

    // Owns CLIPBOARD with this image; false when it could not within the
    // writer's bound.
    bool offer(const QByteArray& jpeg);
    // The image last offered while it is still ours on the clipboard;
    // empty when another client has taken it, or the X server went away.
    QByteArray servedData();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zc
