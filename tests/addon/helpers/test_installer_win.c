// Windows test helper: a stand-in for a service's installer. Each run appends
// {"phase":"begin"|"end"|"overlap","args":[...],"pid":n} lines to
// installer-log.jsonl beside the executable (an elevated run does not get the
// caller's environment, so the log cannot be named there), and lingers a
// little between begin and end so that a run started before the previous one
// ended shows up as "overlap".
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static wchar_t g_dir[MAX_PATH];

static void Append(const char* phase, int argc, wchar_t** argv) {
  wchar_t logPath[MAX_PATH];
  _snwprintf(logPath, MAX_PATH, L"%ls\\installer-log.jsonl", g_dir);
  char line[4096];
  int at = snprintf(line, sizeof line, "{\"phase\":\"%s\",\"pid\":%lu,\"args\":[", phase, GetCurrentProcessId());
  for (int i = 1; i < argc && at < (int)sizeof line - 64; ++i) {
    char arg[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg, sizeof arg, NULL, NULL);
    if (n <= 0) arg[0] = 0;
    at += snprintf(line + at, sizeof line - at, "%s\"", i > 1 ? "," : "");
    for (const char* p = arg; *p && at < (int)sizeof line - 8; ++p) {
      if (*p == '"' || *p == '\\') line[at++] = '\\';
      line[at++] = *p;
    }
    line[at++] = '"';
  }
  at += snprintf(line + at, sizeof line - at, "]}\n");
  HANDLE file = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, (DWORD)at, &written, NULL);
  CloseHandle(file);
}

int wmain(int argc, wchar_t** argv) {
  GetModuleFileNameW(NULL, g_dir, MAX_PATH);
  wchar_t* slash = wcsrchr(g_dir, L'\\');
  if (slash) *slash = 0;
  wchar_t marker[MAX_PATH];
  _snwprintf(marker, MAX_PATH, L"%ls\\installer-running", g_dir);

  HANDLE running = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  Append(running == INVALID_HANDLE_VALUE ? "overlap" : "begin", argc, argv);
  Sleep(150);
  if (running != INVALID_HANDLE_VALUE) {
    CloseHandle(running);
    DeleteFileW(marker);
  }
  Append("end", argc, argv);
  return 0;
}
