// The service control manager over systemd: a service is the unit
// "<name>.service" of the system manager, its state systemd's ActiveState.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "layer.h"

namespace {

constexpr uint32_t kManagerMagic = 0x4B58534D;  // "KXSM"
constexpr uint32_t kServiceMagic = 0x4B585356;  // "KXSV"
// systemctl answers from memory; one that hangs (a stuck bus) is given up on.
constexpr int kQueryTimeoutMs = 10000;

// Manager and service handles both point at this struct, and magic tells them apart. A manager's
// unit stays empty.
struct ScObject {
  uint32_t magic;
  std::string unit;
};

// A null handle or one of the other kind gives nullptr, so a manager handle passed where a service
// is expected ends in ERROR_INVALID_HANDLE. The tag is read through the pointer, so a non-null
// handle must point at a live object.
ScObject* AsObject(SC_HANDLE handle, uint32_t magic) {
  auto* object = reinterpret_cast<ScObject*>(handle);
  return object && object->magic == magic ? object : nullptr;
}

SC_HANDLE Make(uint32_t magic, std::string unit = {}) {
  return reinterpret_cast<SC_HANDLE>(new ScObject{magic, std::move(unit)});
}

// Matches the key at line starts, so the same text inside another value is not found. In
// "LoadState=loaded\nActiveState=active\n" the second line starts at 17 and ends at 35; the key
// takes 12 characters, leaving "active". A missing property and an empty one both give "".
std::string PropertyValue(const std::string& output, const std::string& name) {
  const std::string key = name + "=";
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, key.size(), key) == 0) return output.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  return {};
}

// systemd's ActiveState as a Win32 service state; 0 for one we do not know.
DWORD ServiceState(const std::string& active) {
  if (active == "active" || active == "reloading" || active == "refreshing") return SERVICE_RUNNING;
  if (active == "activating") return SERVICE_START_PENDING;
  if (active == "deactivating") return SERVICE_STOP_PENDING;
  // A failed unit counts as stopped, so callers cannot tell a crash from a normal stop.
  if (active == "inactive" || active == "failed" || active == "maintenance") return SERVICE_STOPPED;
  return 0;
}

}  // namespace

// The access mask is ignored and systemd is not contacted, so success says nothing about whether
// systemctl will answer.
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD) {
  // Only this machine's manager and its active database.
  if ((machineName && *machineName) ||
      (databaseName && *databaseName && kxwin32::Narrow(databaseName) != "ServicesActive")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return Make(kManagerMagic);
}

// The unit is not looked up here: opening a service that does not exist succeeds, and
// QueryServiceStatusEx reports it later.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD) {
  if (!AsObject(manager, kManagerMagic)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::string name = kxwin32::Narrow(serviceName);
  // Windows service names hold no slashes; nor may a unit name start an option.
  if (name.empty() || name.size() > 256 || name.find_first_of("/\\") != std::string::npos || name[0] == '-') {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const std::string suffix = ".service";
  // "ssh" becomes "ssh.service", while "ssh.service" stays as it is.
  const bool hasSuffix = name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  return Make(kServiceMagic, hasSuffix ? name : name + suffix);
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufferSize,
                          LPDWORD bytesNeeded) {
  const ScObject* object = AsObject(service, kServiceMagic);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (infoLevel != SC_STATUS_PROCESS_INFO) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Set before the size check, so a caller can ask with a null buffer and call again with enough
  // room.
  if (bytesNeeded) *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  if (!buffer || bufferSize < sizeof(SERVICE_STATUS_PROCESS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const kxwin32::RunResult run = kxwin32::RunAndCapture(
      {"systemctl", "show", "--property=LoadState,ActiveState,MainPID", "--", object->unit}, kQueryTimeoutMs, 64 * 1024);
  if (!run.started || !run.finished || run.exitCode != 0) {
    // Only a run that started and then overran the limit counts as a timeout; a failed start or a
    // nonzero exit is ERROR_NOT_SUPPORTED.
    SetLastError(run.started && !run.finished ? ERROR_SERVICE_REQUEST_TIMEOUT : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // systemctl show exits with 0 for an unknown unit and calls it inactive, so without this test it
  // would pass as a stopped service.
  if (PropertyValue(run.output, "LoadState") == "not-found") {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  const DWORD state = ServiceState(PropertyValue(run.output, "ActiveState"));
  if (state == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  SERVICE_STATUS_PROCESS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // A missing or empty MainPID parses as 0, which is also systemd's value for no main process.
  status.dwProcessId = static_cast<DWORD>(strtoul(PropertyValue(run.output, "MainPID").c_str(), nullptr, 10));
  memcpy(buffer, &status, sizeof status);
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  ScObject* object = AsObject(handle, kManagerMagic);
  if (!object) object = AsObject(handle, kServiceMagic);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->magic = 0;
  delete object;
  return TRUE;
}
