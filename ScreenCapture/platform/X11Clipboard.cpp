#include "platform/X11Clipboard.h"

#include "platform/X11ClipboardChannel.h"
#include "platform/X11ClipboardEarly.h"
#include "platform/X11Connection.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace zc {

using namespace clipboard;

void X11Clipboard::clearContents()
{
    // The platform's connection: one of its own would cost the capture a
    // second connection set-up.
    if (xcb_connection_t* c = displayConnection(); c && !xcb_connection_has_error(c)) {
        const xcb_atom_t clipboard = internAtom(c, "CLIPBOARD");
        // No owner: whoever held the clipboard (a serving child of ours
        // included) is told it lost it.
        xcb_set_selection_owner(c, XCB_NONE, clipboard, XCB_CURRENT_TIME);
        free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    }
    m_servingPid = 0;
}

X11Clipboard::~X11Clipboard()
{
    dropPrepared();
}

void X11Clipboard::serveInProcess(bool on)
{
    if (on) {
        dropPrepared();
        if (!m_thread)
            m_thread = std::make_unique<ClipboardThread>();
        return;
    }
    if (!m_thread)
        return;
    // The child owns the clipboard before the thread lets it go: no moment
    // without the image.
    const QByteArray last = m_thread->servedData();
    std::unique_ptr<ClipboardThread> thread = std::move(m_thread);
    if (!last.isEmpty())
        writeImage(last);
}

void X11Clipboard::prepare()
{
    if (m_preparedSocket >= 0 || m_thread)
        return;
    // A child forked at the start of the run is ready by now; its first
    // process ended long ago, and is reaped here.
    qint64 early = 0;
    if (takeEarlyClipboardChild(m_preparedSocket, early)) {
        while (waitpid(pid_t(early), nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return;
    int childEnd = sv[1];
    if (childEnd == ChildChannel) { // dup2 onto itself would keep close-on-exec
        childEnd = fcntl(sv[1], F_DUPFD_CLOEXEC, ChildChannel + 1);
        close(sv[1]);
        if (childEnd < 0) {
            close(sv[0]);
            return;
        }
    }

    // The child holds nothing of ours: /dev/null for its standard streams (a
    // host reading our output sees it end with us), the channel as
    // descriptor 3, every other descriptor closed, default signal handling.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, childEnd, ChildChannel);
    posix_spawn_file_actions_addclosefrom_np(&actions, ChildChannel + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char exe[] = "/proc/self/exe";
    char arg[sizeof ServeClipboardArgument];
    memcpy(arg, ServeClipboardArgument, sizeof arg);
    char* argv[] = {exe, arg, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(childEnd);
    if (spawned != 0) {
        close(sv[0]);
        return;
    }
    m_preparedSocket = sv[0];
    // The first child only forks the server and ends, long before a capture
    // that shows its window is finished: reap it the moment it ends, so that
    // no zombie of ours lives through the capture.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void X11Clipboard::dropPrepared()
{
    if (m_preparedSocket < 0)
        return;
    // Without data the child ends at once.
    close(m_preparedSocket);
    m_preparedSocket = -1;
}

bool X11Clipboard::writeImage(const QByteArray& jpegData)
{
    m_servingPid = 0;
    if (jpegData.isEmpty())
        return false;
    if (m_thread) {
        const bool owned = m_thread->offer(jpegData);
        m_servingPid = owned ? qint64(getpid()) : 0;
        return owned;
    }
    const qint64 deadline = nowMs() + HandOverMs;
    prepare();
    if (m_preparedSocket < 0)
        return false;
    const int sock = m_preparedSocket;
    m_preparedSocket = -1;

    bool ok = sendImage(sock, jpegData, deadline);
    shutdown(sock, SHUT_WR);

    // The answer: "ok <pid>" once the child owns the clipboard.
    std::string answer;
    while (ok && answer.find('\n') == std::string::npos) {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, remainingMs(deadline)) <= 0)
            break;
        char buf[64];
        const ssize_t n = read(sock, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buf, size_t(n));
    }
    close(sock);
    if (answer.rfind("ok ", 0) != 0)
        return false;
    m_servingPid = std::strtoll(answer.c_str() + 3, nullptr, 10);
    return true;
}

} // namespace zc
