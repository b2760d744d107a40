#include "platform/X11ClipboardEarly.h"

#include "platform/X11ClipboardChannel.h"
#include "platform/X11ClipboardServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace zc {

namespace {

int g_earlySocket = -1;
qint64 g_earlyPid = 0;

// The argument strings lie end to end; their whole span, 0 when they don't.
size_t argumentSpan(int argc, char** argv)
{
    if (argc < 1 || !argv[0])
        return 0;
    char* end = argv[0] + strlen(argv[0]) + 1;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != end)
            return 0;
        end += strlen(argv[i]) + 1;
    }
    return size_t(end - argv[0]);
}

// The child's command line names its role, as a spawned child's does, so
// that it is never taken for the capture still running.
void nameServingChild(char** argv, size_t span)
{
    const size_t program = strlen(argv[0]) + 1;
    memset(argv[0] + program, 0, span - program);
    memcpy(argv[0] + program, ServeClipboardArgument, sizeof ServeClipboardArgument);
}

} // namespace

void startClipboardChildEarly(int argc, char** argv)
{
    if (g_earlySocket >= 0)
        return;
    const size_t span = argumentSpan(argc, argv);
    if (span == 0 || span < strlen(argv[0]) + 1 + sizeof ServeClipboardArgument)
        return;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return;
    const pid_t pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        return;
    }
    if (pid == 0) {
        // What a spawned child holds: the channel as descriptor 3, /dev/null
        // for the standard streams, nothing else, default signal handling.
        if (sv[1] != clipboard::ChildChannel && dup2(sv[1], clipboard::ChildChannel) < 0)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null < 0)
            _exit(1);
        for (int fd = 0; fd < 3; ++fd)
            if (fd != null)
                dup2(null, fd);
        close_range(clipboard::ChildChannel + 1, ~0u, 0);
        for (int s = 1; s < NSIG; ++s)
            signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        nameServingChild(argv, span);
        _exit(serveClipboardMain());
    }
    close(sv[1]);
    g_earlySocket = sv[0];
    g_earlyPid = pid;
}

bool takeEarlyClipboardChild(int& socket, qint64& pid)
{
    if (g_earlySocket < 0)
        return false;
    socket = g_earlySocket;
    pid = g_earlyPid;
    g_earlySocket = -1;
    g_earlyPid = 0;
    return true;
}

} // namespace zc
