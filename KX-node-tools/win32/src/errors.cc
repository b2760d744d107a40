#include <windows.h>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;  // per thread, as on Windows
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }
