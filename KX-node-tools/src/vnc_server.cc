#include "desktop_functions.h"

namespace {

// Running or about to run: either way a second start is not wanted.
bool ServiceRunningOrStarting(const WideString& serviceName) {
  bool running = false;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  SC_HANDLE service = OpenServiceW(manager, serviceName.c_str(), SERVICE_QUERY_STATUS);
  if (service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof(status),
                             &needed)) {
      running = status.dwCurrentState == SERVICE_START_PENDING || status.dwCurrentState == SERVICE_RUNNING;
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return running;
}

// The path made full against the working directory, or "" when the system
// cannot form one: the file checked below is then the file run, where the
// shell would otherwise search for a bare name in places of its own.
WideString FullPath(const WideString& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // Twice at most: the working directory may change between the two calls.
  for (int attempt = 0; attempt < 2 && size > 0; ++attempt) {
    WideString full(size, 0);
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length < size) {
      full.resize(length);
      return full;
    }
    size = length;
  }
  return {};
}

// Only a program is run. The shell opens any other file with the program tied
// to it (a folder with the file manager, a document with its editor), hands
// back that program's process, and the wait on it has no time limit: the
// caller's thread would be held until the user happened to close it, or for
// ever. A program is a file the system takes for an executable image
// (GetBinaryTypeW, which fails for folders and missing files) and, on Windows,
// one named ".exe": there the shell goes by the extension alone, so a program
// image under another name would still be opened as a document.
bool IsProgramFile(const WideString& fullPath) {
  DWORD binaryType = 0;
  if (fullPath.empty() || !GetBinaryTypeW(fullPath.c_str(), &binaryType)) return false;
#ifdef _WIN32
  static constexpr WCHAR kExtension[] = L".exe";
  constexpr size_t kLength = sizeof kExtension / sizeof(WCHAR) - 1;
  if (fullPath.size() < kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    const WCHAR c = fullPath[fullPath.size() - kLength + i];
    if ((c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) != kExtension[i]) return false;
  }
#endif
  return true;
}

}  // namespace

void RunServiceInstallerElevated(const WideString& executablePath) {
  const WideString program = FullPath(executablePath);
  if (!IsProgramFile(program)) return;
  static const WCHAR* const kRuns[] = {TEXT("-remove -silent"), TEXT("-install -silent"), TEXT("-start -silent")};
  for (const WCHAR* parameters : kRuns) {
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof(run);
    run.fMask = SEE_MASK_NOCLOSEPROCESS;
    run.hwnd = nullptr;
    run.lpVerb = TEXT("runas");
    run.lpFile = program.c_str();
    run.lpParameters = parameters;
    run.lpDirectory = nullptr;
    run.nShow = SW_SHOWDEFAULT;
    ShellExecuteExW(&run);
    // No handle when the run did not start (say, the user declined): go on.
    if (run.hProcess) {
      WaitForSingleObject(run.hProcess, INFINITE);
      CloseHandle(run.hProcess);
    }
  }
}

Napi::Value StartVNCServer(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsString() || !info[1].IsString()) return Napi::Number::New(env, -2);
  const WideString executablePath = Utf8ToWide(info[0].As<Napi::String>().Utf8Value());
  const WideString serviceName = Utf8ToWide(info[1].As<Napi::String>().Utf8Value());
  // A name cut at a NUL would query another service or elevate another program.
  if (HoldsNul(executablePath) || HoldsNul(serviceName)) return Napi::Number::New(env, -2);
  if (ServiceRunningOrStarting(serviceName)) return Napi::Number::New(env, -1);
  RunServiceInstallerElevated(executablePath);
  return Napi::Number::New(env, 0);
}
