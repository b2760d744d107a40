// Path and file queries: full paths as Windows forms them, and whether a file
// is a program Linux can start.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layer.h"

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const std::u16string full = kxwin32::Widen(kxwin32::Absolute(kxwin32::Narrow(fileName)));
  if (!buffer || full.size() >= bufferLength) return static_cast<DWORD>(full.size() + 1);
  memcpy(buffer, full.data(), full.size() * sizeof(WCHAR));
  buffer[full.size()] = u'\0';
  if (filePart) {
    const size_t slash = full.rfind(u'/');
    *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
  }
  return static_cast<DWORD>(full.size());
}

BOOL GetBinaryTypeW(LPCWSTR applicationName, LPDWORD binaryType) {
  if (!applicationName || !binaryType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = kxwin32::Narrow(applicationName);
  // Without blocking: a FIFO under the name must not hold the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat info{};
  unsigned char head[5] = {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const ssize_t got = regular ? pread(fd, head, sizeof head, 0) : -1;
  close(fd);
  if (regular && access(path.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (got == 5 && memcmp(head, "\x7f" "ELF", 4) == 0 && (head[4] == 1 || head[4] == 2)) {
    *binaryType = head[4] == 2 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
    return TRUE;
  }
  if (got >= 2 && head[0] == '#' && head[1] == '!') {
    *binaryType = SCS_POSIX_BINARY;
    return TRUE;
  }
  SetLastError(ERROR_BAD_EXE_FORMAT);
  return FALSE;
}
