// Child processes: started from argument vectors with posix_spawn (no shell, no
// fork of the whole runtime), waited for as Win32 process handles.
#include "layer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kxwin32 {

pid_t Spawn(const std::vector<std::string>& argv, bool newSession, int stdoutFd) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // A captured run is a query: its complaints are not ours to print.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error stays ours for diagnostics, even when the runtime marked it
    // close-on-exec (dup2 onto itself clears that); with none, /dev/null, so
    // that the child's next open file can never become its standard error.
    if (fcntl(2, F_GETFD) >= 0)
      posix_spawn_file_actions_adddup2(&actions, 2, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The runtime ignores SIGPIPE and blocks signals on some threads; a child
  // should start with neither.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

namespace {

void* ReapThread(void* arg) {
  const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(arg));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

// Blocking waitpid that survives signals; true once the child is reaped.
bool WaitChild(pid_t pid, int* status) {
  for (;;) {
    if (waitpid(pid, status, 0) == pid) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void ReapInBackground(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return;  // already gone, or not ours
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  // The thread must never take a signal meant for the runtime's own threads.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attributes, ReapThread, reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  if (rc != 0) WaitChild(pid, &status);  // no thread to spare: wait here rather than leak a zombie
}

RunResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs, size_t maxOutput) {
  RunResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  const pid_t pid = Spawn(argv, false, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  result.started = true;

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool open = true;
  char buffer[4096];
  while (open) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeoutMs) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeoutMs - elapsed));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      open = false;
      break;
    }
    const size_t room = maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
    result.output.append(buffer, std::min(room, static_cast<size_t>(got)));
  }
  close(fds[0]);
  if (open) kill(pid, SIGKILL);  // it held on past the limit: ours to end
  int status = 0;
  if (WaitChild(pid, &status)) {
    result.finished = !open && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

namespace {

constexpr uint32_t kProcessMagic = 0x4B585052;  // "KXPR"

struct ProcessObject {
  uint32_t magic = kProcessMagic;
  pid_t pid = -1;
  bool reaped = false;
};

ProcessObject* AsProcess(HANDLE handle) {
  auto* process = static_cast<ProcessObject*>(handle);
  return process && process->magic == kProcessMagic ? process : nullptr;
}

}  // namespace

HANDLE MakeProcessHandle(pid_t pid) {
  auto* process = new ProcessObject;
  process->pid = pid;
  return process;
}

}  // namespace kxwin32

using kxwin32::AsProcess;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  kxwin32::ProcessObject* process = AsProcess(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (process->reaped) return WAIT_OBJECT_0;
  int status = 0;
  if (milliseconds == INFINITE) {
    if (!kxwin32::WaitChild(process->pid, &status) && errno != ECHILD) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    process->reaped = true;
    return WAIT_OBJECT_0;
  }
  // A bounded wait: poll a pidfd for the child's end, then collect it; where
  // the kernel has no pidfds, look every few milliseconds instead.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, process->pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, static_cast<int>(std::min<DWORD>(milliseconds, INT32_MAX)));
    while (ready < 0 && errno == EINTR);
    close(pidfd);
    if (ready == 0) return WAIT_TIMEOUT;
  }
  for (DWORD waited = 0;; waited += 5) {
    const pid_t got = waitpid(process->pid, &status, WNOHANG);
    if (got != 0) break;  // ended (or not ours any more)
    if (pidfd >= 0 || waited >= milliseconds) return WAIT_TIMEOUT;
    usleep(5000);
  }
  process->reaped = true;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  kxwin32::ProcessObject* process = AsProcess(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!process->reaped) kxwin32::ReapInBackground(process->pid);
  process->magic = 0;
  delete process;
  return TRUE;
}
