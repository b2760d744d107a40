// Module entry points and registration. The module keeps no state: each
// function object carries only its binding to the native function.
#include <node_api.h>

#include "desktop_functions.h"

namespace {

template <typename Native>
void Register(Napi::Env env, Napi::Object exports, const char* name, Native native) {
  Napi::Function function = Napi::Function::New(env, native);  // no name: its `name` is ""
  Napi::String key = Napi::String::New(env, name);
  exports.Set(key, function);  // a failure leaves its exception pending; the next goes on
}

}  // namespace

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  Register(env, exports, "GetSystemIdleTime", GetSystemIdleTime);
  Register(env, exports, "GetClipboardFilePaths", GetClipboardFilePaths);
  Register(env, exports, "OpenURLWithSystem", OpenURLWithSystem);
  Register(env, exports, "OpenFileWithSystem", OpenFileWithSystem);
  Register(env, exports, "StartVNCServer", StartVNCServer);
  return exports;
}

extern "C" {

NAPI_MODULE_EXPORT int32_t NAPI_CDECL node_api_module_get_api_version_v1(void) { return NAPI_VERSION; }

NAPI_MODULE_EXPORT napi_value NAPI_CDECL napi_register_module_v1(napi_env env, napi_value exports) {
  return InitModule(Napi::Env(env), Napi::Object(env, exports));
}

}  // extern "C"
