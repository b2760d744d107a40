// Linux build only: the shell part of our Win32 declarations (see windows.h).
#pragma once

#include <windows.h>

struct HDROP__;
typedef HDROP__* HDROP;

// A CF_HDROP handle stands for a list of UTF-16 paths. DragQueryFileW: with
// index 0xFFFFFFFF the count; without a buffer the length of path index; else
// that path copied, NUL-terminated and cut to the capacity, and the units copied.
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
