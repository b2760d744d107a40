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

}  // namespace

void RunServiceInstallerElevated(const WideString& executablePath) {
  static const WCHAR* const kRuns[] = {TEXT("-remove -silent"), TEXT("-install -silent"), TEXT("-start -silent")};
  for (const WCHAR* parameters : kRuns) {
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof(run);
    run.fMask = SEE_MASK_NOCLOSEPROCESS;
    run.hwnd = nullptr;
    run.lpVerb = TEXT("runas");
    run.lpFile = executablePath.c_str();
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
