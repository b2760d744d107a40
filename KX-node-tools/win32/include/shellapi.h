// Linux build only: the shell part of our Win32 declarations (see windows.h).
#pragma once

#include <windows.h>

struct HDROP__;
typedef HDROP__* HDROP;

// The file-drop list behind a CF_HDROP handle: this header, then the paths as
// NUL-terminated strings and one more NUL. fWide says the paths are UTF-16.
typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the first path from the start of the header
  int32_t ptX;
  int32_t ptY;
  BOOL fNC;
  BOOL fWide;
} DROPFILES;

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity);

// ShellExecute results above 32 mean success.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand);

#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  UINT fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
