// Test helper: loads the add-on outside any JavaScript runtime (its Node-API
// imports are bound only at first use, so that works) and reports its two
// entry points as JSON: {"register":true|false,"version":n|null}.
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>
typedef int (*VersionFunction)(void);
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HMODULE module = LoadLibraryW(argv[1]);
  if (!module) {
    fprintf(stderr, "LoadLibraryW failed: %lu\n", GetLastError());
    return 1;
  }
  FARPROC reg = GetProcAddress(module, "napi_register_module_v1");
  VersionFunction version = (VersionFunction)(void*)GetProcAddress(module, "node_api_module_get_api_version_v1");
#else
#include <dlfcn.h>
typedef int (*VersionFunction)(void);
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* module = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 1;
  }
  void* reg = dlsym(module, "napi_register_module_v1");
  VersionFunction version = (VersionFunction)dlsym(module, "node_api_module_get_api_version_v1");
#endif
  if (version)
    printf("{\"register\":%s,\"version\":%d}\n", reg ? "true" : "false", version());
  else
    printf("{\"register\":%s,\"version\":null}\n", reg ? "true" : "false");
  return 0;
}
