// ZaveloCapture: one screen capture per process, started by the host with a
// launch argument; the outcome is the result file and the exit status. With
// --server it stays up and takes capture requests over WebSocket.
#include "canvas/Magnifier.h"
#include "platform/FontWarmup.h"
#include "platform/X11Clipboard.h"
#include "platform/X11ClipboardEarly.h"
#include "platform/X11Display.h"
#include "platform/X11Platform.h"
#include "platform/X11Screenshot.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchMode.h"
#include "shell/server/ServerMain.h"
#include "shell/server/ServerOptions.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt wants a private runtime folder and warns on standard error when the
// session gives none (a bare login, a container, a test display). Make the
// same folder Qt would fall back to, so a newcomer meets no warning; leave
// the variable unset when that folder is not safely ours.
static void provideRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const passwd* pw = getpwuid(uid);
    const QString user = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + user);
    ::mkdir(path.constData(), 0700);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
}

int main(int argc, char* argv[])
{
    // The clipboard's serving child: plain xcb, no Qt application.
    if (argc > 1 && std::strcmp(argv[1], zc::ServeClipboardArgument) == 0)
        return zc::serveClipboardMain();

    // The arguments are the host's, read whole before Qt could take options
    // of its own out of them (-reverse, or -name with the value after it).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const zc::server::ServerOptions options = zc::server::parseServerOptions(arguments.mid(1));
    const QString program = QString::fromLocal8Bit(argc > 0 ? argv[0] : "ZaveloCapture");
    if (options.mode == zc::server::ServerOptions::Help) {
        std::fputs(zc::server::usageText(program).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.mode == zc::server::ServerOptions::Invalid) {
        std::fprintf(stderr, "ZaveloCapture: %s\n\n%s", options.error.toLocal8Bit().constData(),
                     zc::server::usageText(program).toLocal8Bit().constData());
        return 2;
    }

    if (!zc::displayReachable())
        return zc::DisplayFaultStatus;
    // One capture, then the end: its clipboard child is forked now, while
    // the process is small and has one thread (the server starts its own).
    if (options.mode == zc::server::ServerOptions::OneShot)
        zc::startClipboardChildEarly(argc, argv);
    provideRuntimeDir();
    // The editor speaks X11 (window list, shared-memory grab, focus), on Qt's
    // X platform or, for an automatic capture, on its own connection.
    const bool oneShot = options.mode == zc::server::ServerOptions::OneShot;
    const zc::QtPlatform qtPlatform = zc::qtPlatformFor(oneShot, arguments);
    qputenv("QT_QPA_PLATFORM", zc::qpaName(qtPlatform));
    // The grab needs nothing of Qt: it runs while Qt starts. On Qt's X
    // platform that takes reading the screens as Qt will.
    if (qtPlatform != zc::QtPlatform::X11)
        zc::prefetchScreenUnderPointer();
    else if (zc::grabsScreenAtOnce(oneShot, arguments))
        zc::prefetchScreenBeforeQt();
    // Nothing here draws with OpenGL: skip loading its integration.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Qt sees the program path only.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);
    // A shown window's first frame draws the size label and the magnifier's
    // texts: the font system loads meanwhile. An automatic capture shows no
    // window.
    std::optional<zc::FontWarmup> fontWarmup;
    if (qtPlatform == zc::QtPlatform::X11 && !zc::isAutomaticLaunch(arguments))
        fontWarmup.emplace(zc::overlay::textFamily(), zc::overlay::kTextPixelSize, zc::overlay::textSample());

    zc::X11Platform x11;
    x11.install();

    zc::AppDelegate delegate;
    if (options.mode == zc::server::ServerOptions::Server)
        return zc::server::runServerMode(delegate, options);
    // An automatic capture shows no window and ends by itself: it runs
    // before the event loop, which would first set up what only shown
    // windows use (the accessibility bridge and its session-bus connection).
    // Should it not end, the loop takes over as for any other launch.
    if (zc::isAutomaticLaunch(arguments))
        delegate.applicationDidFinishLaunching(arguments);
    else
        QTimer::singleShot(0, &delegate, [&] { delegate.applicationDidFinishLaunching(arguments); });
    return app.exec();
}
