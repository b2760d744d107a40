// Windows test helper: puts its arguments on the clipboard as a CF_HDROP file
// list (UTF-16, in order), the way Explorer does when files are copied.
// Prints "ok" once the list is there; "text" as the first argument puts the
// remaining argument on the clipboard as plain text instead. "{D800}" in a
// path stands for that unpaired surrogate, which no command line can carry.
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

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
  HGLOBAL data = asText ? Text(argc >= 3 ? argv[2] : L"") : FileList(argc - 1, argv + 1);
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
