// ZaveloCapture: one screen capture per process, started by the host with a
// launch argument; the outcome is the result file and the exit status.
#include "platform/X11Clipboard.h"
#include "platform/X11Platform.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QTimer>

#include <cstring>

int main(int argc, char* argv[])
{
    // The clipboard's serving child: plain xcb, no Qt application.
    if (argc > 1 && std::strcmp(argv[1], zc::ServeClipboardArgument) == 0)
        return zc::serveClipboardMain();

    // The editor speaks X11 (window list, shared-memory grab, focus).
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Nothing here draws with OpenGL: skip loading its integration.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    zc::X11Platform x11;
    x11.install();

    zc::AppDelegate delegate;
    const QStringList arguments = QCoreApplication::arguments();
    QTimer::singleShot(0, &delegate, [&] { delegate.applicationDidFinishLaunching(arguments); });
    return app.exec();
}
