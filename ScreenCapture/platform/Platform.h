#pragma once
// The desktop services the editor is written against. Each is a small
// interface with one X11 implementation (X11Platform) and one in-memory fake
// (FakePlatform) for unit tests. Coordinates follow the editor's conventions:
// screens and the pointer in global points with the origin at the bottom left
// of the primary screen, y upward; the window list and screenshots in global
// top-left points.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zc {

struct ScreenInfo {
    QRectF frame;              // global bottom-left points
    double backingScale = 1.0; // pixels per point
};

struct WindowInfo {
    quint32 windowNumber = 0;
    int layer = 0;             // 25 for our own capture and preparation windows
    QRectF bounds;             // global top-left points
    bool hasName = false;
    QString name;
    bool hasSharingState = false;
    int sharingState = 0;      // 0: contents cannot be read
    qint64 ownerPid = 0;
    QString ownerName;
};

class Screens {
public:
    virtual ~Screens() = default;
    // In the platform's order; the first is the primary screen (at 0, 0).
    virtual QList<ScreenInfo> screens() = 0;
    virtual QPointF mouseLocation() = 0;
    // Where the primary screen's top left lies in Qt's global coordinates,
    // which need not start at the primary screen.
    virtual QPoint primaryOrigin() { return QPoint(); }
};

// How much of each window's description a read of the window list needs.
enum class WindowDetail {
    Full,           // every field
    LayerAndBounds, // the number, layer and bounds only; no name, sharing state or owner
    // Whether each window's contents can be read: the number and sharing
    // state, and the name and owner only of windows whose contents cannot
    // be read; no layer or bounds. Desktop elements are listed too.
    Readability,
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // On-screen windows, front to back, without desktop elements (the
    // desktop's own background window) unless the detail says otherwise.
    virtual QList<WindowInfo> onScreenWindows(WindowDetail detail = WindowDetail::Full) = 0;
    // How many there are, without reading their descriptions.
    virtual qsizetype onScreenWindowCount() { return onScreenWindows().size(); }
};

class Screenshooter {
public:
    virtual ~Screenshooter() = default;
    // The pixels of a global top-left rectangle in points, at the full pixel
    // resolution of the screen under it (the image's device pixel ratio tells
    // the scale). A null image when the grab fails.
    virtual QImage capture(const QRectF& globalTopLeftPoints) = 0;
    // Frees what is kept from one grab for the next (none kept by default).
    virtual void releaseKept() {}
};

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString& line) = 0;
};

struct AlertSpec {
    QString firstButton;
    QString secondButton; // none when empty
    QString messageText;
    QString informativeText;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    // A modal warning alert; returns which button closed it (the first
    // when it has only one).
    virtual int runModal(const AlertSpec& spec) = 0;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Opens the URL with the system's handler; false when none could start.
    virtual bool openURL(const QString& url) = 0;
    // Opens the desktop's own privacy or screen-sharing settings.
    virtual void openScreenRecordingSettings() = 0;
};

class AppFocus {
public:
    virtual ~AppFocus() = default;
    // Calls back when the application resigns active: the keyboard focus went
    // to a window of another client. The application is active from launch.
    virtual void onResignActive(std::function<void()> handler) = 0;
    // Calls back when the left mouse button goes down over another client.
    virtual void onGlobalLeftMouseDown(std::function<void()> handler) = 0;
    // While on, the focus is watched only while a window of the application
    // is shown: a process that serves many captures has nothing to lose
    // between them. Off (the default), it is watched from the first handler.
    virtual void watchOnlyWhileShown(bool on) { (void)on; }
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // Whether reading other applications' windows needs the user's consent
    // and so must be tested before a capture.
    virtual bool needsScreenRecordingTest() = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the general clipboard.
    virtual void clearContents() = 0;
    // Puts an image, given as JPEG data, on the clipboard; it stays there
    // after this process has ended, until another client copies something.
    // False when it could not be placed.
    virtual bool writeImage(const QByteArray& jpegData) = 0;
    // Gets ready for a write that is likely to follow, so that the write
    // itself is quick; optional.
    virtual void prepare() {}
    // While on, this process outlives its captures and may serve the
    // clipboard itself; turned off, whatever it still serves is handed on
    // so that it stays after the process. Optional.
    virtual void serveInProcess(bool on) { (void)on; }
};

// The stacking and keyboard side of our own top-level windows.
class WindowLevels {
public:
    virtual ~WindowLevels() = default;
    // Marks the window as one of the status level (25), as the window list
    // reports it, and keeps it above other clients' windows while shown.
    // Called before the window is first shown; the window's frameless and
    // on-top flags are already set.
    virtual void applyStatusWindowLevel(QWidget* window) = 0;
    // Gives the shown (and raised) window the keyboard focus.
    virtual void activate(QWidget* window) = 0;
};

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Ends the process with the status; the fake throws ProcessExit instead.
    [[noreturn]] virtual void exit(int status) = 0;
};

struct Platform {
    Screens* screens = nullptr;
    WindowList* windowList = nullptr;
    Screenshooter* screenshooter = nullptr;
    SystemLog* log = nullptr;
    Alerts* alerts = nullptr;
    Workspace* workspace = nullptr;
    AppFocus* focus = nullptr;
    SystemInfo* system = nullptr;
    ProcessControl* process = nullptr;
    Clipboard* clipboard = nullptr;
    WindowLevels* windowLevels = nullptr;
};

// The platform in use: the X11 one in the program, a fake in unit tests.
Platform& platform();
void installPlatform(const Platform& p);

// One line to the system log.
void sysLog(const QString& line);

} // namespace zc
