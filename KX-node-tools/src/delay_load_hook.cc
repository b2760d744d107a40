// Windows only. The Node-API functions are imported from "node.exe" and bound
// at their first call. Before that binding loads "node.exe" we answer with the
// module that really carries the runtime: libnode.dll when the host has it,
// else the host's own executable, whatever it is called. Nothing is loaded by
// name, and every other module and step is left to the ordinary binding.
#include <windows.h>

#include <delayimp.h>

namespace {

FARPROC WINAPI NodeModuleHook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  if (lstrcmpiA(info->szDll, "node.exe") != 0) return nullptr;
  HMODULE runtime = GetModuleHandleW(L"libnode.dll");
  if (!runtime) runtime = GetModuleHandleW(nullptr);
  return reinterpret_cast<FARPROC>(runtime);
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = NodeModuleHook;
}
