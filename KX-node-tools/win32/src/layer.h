// Internal helpers shared by the Linux implementations of our Win32 layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kxwin32 {

// UTF-16 from Win32 callers to the UTF-8 bytes Linux takes, and back. Text that
// is not well-formed (an unpaired surrogate, a stray byte) becomes U+FFFD: the
// layer never hands malformed text on.
std::string Narrow(const WCHAR* text);
std::u16string Widen(std::string_view bytes);

// Absolute form of a path, relative ones taken against the working directory,
// with "." and ".." resolved as Windows does.
std::string Absolute(const std::string& path);

// Children always start from an argument vector, through the PATH search for a
// bare name: stdin on /dev/null, stdout on /dev/null or the given pipe, stderr
// ours (or /dev/null when capturing), no other descriptor inherited, default
// signal handling and an empty signal mask. Returns the pid, or -1 with errno.
pid_t Spawn(const std::vector<std::string>& argv, bool newSession, int stdoutFd = -1);

// Waits for a child in a small detached thread so that a child we do not wait
// for ourselves never stays a zombie.
void ReapInBackground(pid_t pid);

struct RunResult {
  bool started = false;
  bool finished = false;  // false: it outlived the time limit and was killed
  int exitCode = -1;      // -1 when it ended by a signal
  std::string output;     // standard output, at most the given number of bytes
};

// Runs a program to completion with a time limit, collecting its standard output.
RunResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs, size_t maxOutput);

// A Win32 process handle for a child of ours.
HANDLE MakeProcessHandle(pid_t pid);

// org.freedesktop.FileManager1.ShowItems on the session bus: true when a file
// manager answered.
bool ShowItemsInFileManager(const std::string& fileUri);

// file:// URI of an absolute path, every byte outside the unreserved set and '/'
// percent-encoded.
std::string FileUriFromPath(const std::string& path);

// The local paths named by a text/uri-list (RFC 2483) or by the
// x-special/gnome-copied-files list, in order; other URIs are skipped.
std::vector<std::string> PathsFromUriList(std::string_view list, bool gnomeCopiedFiles);

}  // namespace kxwin32
