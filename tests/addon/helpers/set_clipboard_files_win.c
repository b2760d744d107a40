// Windows test helper: puts a file list on the clipboard as CF_HDROP (UTF-16,
// in order), the way Explorer does when files are copied. The paths are its
// arguments, or with "--list FILE" the lines of that UTF-8 file (tens of
// thousands of paths do not fit a command line). Prints "ok" once the list is
// there; "text" as the first argument puts the remaining argument on the
// clipboard as plain text instead. "{D800}" in a path stands for that unpaired
// surrogate, which neither a command line nor UTF-8 can carry.
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// The lines of a UTF-8 file (LF or CRLF), as wide strings; NULL when it cannot
// be read.
static wchar_t** ReadList(const wchar_t* file, int* count) {
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return NULL;
  DWORD size = GetFileSize(h, NULL), got = 0;
  char* bytes = malloc(size + 1);
  BOOL read = bytes && ReadFile(h, bytes, size, &got, NULL) && got == size;
  CloseHandle(h);
  if (!read) return NULL;
  bytes[size] = 0;
  int lines = 0;
  for (DWORD i = 0; i < size; ++i) lines += bytes[i] == '\n';
  wchar_t** paths = calloc((size_t)lines + 1, sizeof *paths);
  *count = 0;
  for (char* line = bytes; *line;) {
    char* end = strchr(line, '\n');
    char* next = end ? end + 1 : line + strlen(line);
    if (!end) end = next;
    if (end > line && end[-1] == '\r') --end;
    const int n = MultiByteToWideChar(CP_UTF8, 0, line, (int)(end - line), NULL, 0);
    paths[*count] = calloc((size_t)n + 1, sizeof(wchar_t));
    MultiByteToWideChar(CP_UTF8, 0, line, (int)(end - line), paths[*count], n);
    ++*count;
    line = next;
  }
  free(bytes);
  return paths;
}

static HGLOBAL FileList(int count, wchar_t** paths) {
  size_t units = 1;
  for (int i = 0; i < count; ++i) units += wcslen(paths[i]) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
  if (!memory) return NULL;
  DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  wchar_t* at = (wchar_t*)(drop + 1);
  for (int i = 0; i < count; ++i) {
    for (const wchar_t* p = paths[i]; *p; ++p) {
      if (wcsncmp(p, L"{D800}", 6) == 0) {
        *at++ = 0xD800;
        p += 5;
      } else {
        *at++ = *p;
      }
    }
    ++at;
  }
  GlobalUnlock(memory);
  return memory;
}

static HGLOBAL Text(const wchar_t* text) {
  size_t n = wcslen(text) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n * sizeof(wchar_t));
  if (!memory) return NULL;
  memcpy(GlobalLock(memory), text, n * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

int wmain(int argc, wchar_t** argv) {
  // A clipboard emptied without an owner window refuses data: own one.
  HWND owner = CreateWindowExW(0, L"STATIC", L"kx-clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
  int asText = argc >= 2 && wcscmp(argv[1], L"text") == 0;
  int count = argc - 1;
  wchar_t** paths = argv + 1;
  if (argc == 3 && wcscmp(argv[1], L"--list") == 0 && !(paths = ReadList(argv[2], &count))) {
    fprintf(stderr, "cannot read the list\n");
    return 2;
  }
  HGLOBAL data = asText ? Text(argc >= 3 ? argv[2] : L"") : FileList(count, paths);
  for (int attempt = 0; attempt < 50; ++attempt) {  // another program may hold it open for a moment
    if (OpenClipboard(owner)) {
      EmptyClipboard();
      HANDLE set = SetClipboardData(asText ? CF_UNICODETEXT : CF_HDROP, data);
      CloseClipboard();
      if (!set) {
        fprintf(stderr, "SetClipboardData failed: %lu\n", GetLastError());
        return 2;
      }
      printf("ok\n");
      fflush(stdout);
      return 0;
    }
    Sleep(20);
  }
  fprintf(stderr, "OpenClipboard failed: %lu\n", GetLastError());
  return 1;
}
