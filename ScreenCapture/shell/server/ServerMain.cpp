#include "shell/server/ServerMain.h"

#include "platform/Platform.h"
#include "shell/AppDelegate.h"
#include "shell/CommandServer.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace zc::server {

static int s_signalPipe[2] = {-1, -1};

static void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_signalPipe[1], &byte, 1);
}

// Every capture makes and drops buffers of megabytes (the picture, its
// JPEG and base64, the reply). By default the allocator maps each afresh
// and hands it back on free, so each capture faults its pages in again; a
// process that lives for many captures keeps them for the next one.
static void keepLargeBuffers()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest the allocator takes
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

int runServerMode(AppDelegate& delegate, const ServerOptions& options)
{
    keepLargeBuffers();
    // Between captures nothing is shown, and a focus change cancels nothing.
    platform().focus->watchOnlyWhileShown(true);
    delegate.startRun();
    g_bServerMode = true;
    s_http_port = options.firstPort;
    s_https_port = options.secondPort;

    for (const QString& warning : optionWarnings(options))
        sysLog(warning);

    // SIGINT and SIGTERM reach the event loop through a pipe, as a signal
    // handler may do little more than write.
    if (::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A client gone in the middle of a write is an error code, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    CommandServer::Config config;
    config.listenAddress = options.listenAddress;
    config.allowedOrigins = options.allowedOrigins;
    CommandServer server(config);

    QSocketNotifier notifier(s_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char drain[16];
        while (::read(s_signalPipe[0], drain, sizeof drain) > 0) {
        }
        notifier.setEnabled(false);
        // No capture window stays on the screen while the clients go.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        server.stop();
        sysLog(QStringLiteral("server stopped"));
        QCoreApplication::quit();
    });

    if (!server.start()) {
        std::fprintf(stderr, "ZaveloCapture: no port to listen on, the server ends\n");
        return 1;
    }
    // The process outlives its captures: it serves the clipboard itself.
    platform().clipboard->serveInProcess(true);
    const int status = QApplication::exec();
    server.stop();
    platform().clipboard->serveInProcess(false);
    g_bServerMode = false;
    return status;
}

} // namespace zc::server
