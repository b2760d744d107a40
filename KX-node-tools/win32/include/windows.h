// Linux build only: the part of the Win32 API the add-on calls, declared by us
// with the Win32 names, types and constants it relies on. The implementations
// (../src) map each call onto the Linux desktop: the X server, systemd, D-Bus
// and child processes started from argument vectors.
#pragma once

#include <cstddef>
#include <cstdint>

// Win32 is LLP64: DWORD and friends are 32-bit even where long is 64-bit.
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uint64_t ULONGLONG;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef void* HANDLE;

// Wide strings are UTF-16 as on Windows; wchar_t is 32-bit here, so not that.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
struct SC_HANDLE__;
typedef SC_HANDLE__* SC_HANDLE;

#define WINAPI
#define TEXT(quote) u##quote

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// Last-error codes the layer reports.
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_INVALID_LEVEL 124u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053u
#define ERROR_SERVICE_DOES_NOT_EXIST 1060u
#define ERROR_NO_ASSOCIATION 1155u
#define ERROR_CANCELLED 1223u
#define ERROR_CLIPBOARD_NOT_OPEN 1418u
#define ERROR_TIMEOUT 1460u

DWORD GetLastError();
void SetLastError(DWORD error);

// Time and input.
typedef struct tagLASTINPUTINFO {
  UINT cbSize;
  DWORD dwTime;
} LASTINPUTINFO, *PLASTINPUTINFO;

ULONGLONG GetTickCount64();
BOOL GetLastInputInfo(PLASTINPUTINFO plii);

// Clipboard.
#define CF_HDROP 15u

BOOL IsClipboardFormatAvailable(UINT format);
BOOL OpenClipboard(HWND newOwner);
HANDLE GetClipboardData(UINT format);
BOOL CloseClipboard();

// Files. A relative path is taken against the working directory.
// GetFullPathNameW: the length written (terminator not counted), or the size
// needed (terminator counted) when the buffer is too small, or 0.
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

// GetBinaryTypeW: TRUE for a file the system can start as a program. Here that
// is a regular file we may read and execute that the kernel runs itself: an
// ELF image (32- or 64-bit by its class) or a script naming its interpreter
// ("#!", reported as a POSIX program).
#define SCS_32BIT_BINARY 0u
#define SCS_POSIX_BINARY 4u
#define SCS_64BIT_BINARY 6u
BOOL GetBinaryTypeW(LPCWSTR applicationName, LPDWORD binaryType);

// Processes.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Show modes.
#define SW_SHOWNORMAL 1
#define SW_SHOWDEFAULT 10

// Service control manager.
#define SC_MANAGER_CONNECT 0x0001u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_WIN32_OWN_PROCESS 0x10u

#define SERVICE_STOPPED 1u
#define SERVICE_START_PENDING 2u
#define SERVICE_STOP_PENDING 3u
#define SERVICE_RUNNING 4u
#define SERVICE_CONTINUE_PENDING 5u
#define SERVICE_PAUSE_PENDING 6u
#define SERVICE_PAUSED 7u

typedef enum _SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 } SC_STATUS_TYPE;

typedef struct _SERVICE_STATUS_PROCESS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
  DWORD dwProcessId;
  DWORD dwServiceFlags;
} SERVICE_STATUS_PROCESS, *LPSERVICE_STATUS_PROCESS;
static_assert(sizeof(SERVICE_STATUS_PROCESS) == 36, "SERVICE_STATUS_PROCESS is 36 bytes");

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer,
                          DWORD bufferSize, LPDWORD bytesNeeded);
BOOL CloseServiceHandle(SC_HANDLE handle);
