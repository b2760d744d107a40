// Test helper: a host that loads the add-on into the stand-in Node-API of
// fake_napi.cc, optionally injects failures into chosen Node-API calls,
// registers the module, calls one of its functions, and prints as JSON what
// the add-on did: the exports it set, its Node-API calls and which module
// answered them, the value it returned and the exception left pending.
//
//   kx-fake-host ADDON [--libnode] [--record-shell] [--fault NAME:NTH:STATUS[:MESSAGE]]...
//                [--call FUNCTION [--arg s:TEXT|x:HEX|n:NUMBER|b:0|b:1|u|null]...]
//
// x:HEX is a string given as the hex of its UTF-8 bytes, for texts that no
// command line can carry (a NUL). --libnode (Windows) loads libnode.dll first,
// as hosts that carry the runtime in that library do. --record-shell (Windows)
// puts recorders in place of the add-on's ShellExecuteW and ShellExecuteExW
// imports: what the add-on asks the shell to open or run is reported, and
// nothing is opened or run (a run gets no process, as when the user declines
// the elevation).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "fake_napi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The signature of napi_register_module_v1: it takes the environment and the exports object and
// returns the exports to use.
typedef napi_value(NAPI_CDECL* RegisterFunction)(napi_env, napi_value);

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Turns a value into JSON, calling itself for array elements. Arrays and plain objects share one
// form that lists elements only, not properties; booleans and null come out as "other".
std::string Describe(const FakeValue* v) {
  if (!v) return "null";  // an empty value: what a native function returns after a failed step
  switch (v->type) {
    case napi_undefined: return "{\"type\":\"undefined\"}";
    case napi_number: {
      char buf[64];
      // 17 significant digits are enough to read back the same double.
      snprintf(buf, sizeof buf, "{\"type\":\"number\",\"value\":%.17g}", v->number);
      return buf;
    }
    case napi_string: return "{\"type\":\"string\",\"value\":" + Json(v->text) + "}";
    case napi_function: return "{\"type\":\"function\",\"name\":" + Json(v->functionName) + "}";
    case napi_object: {
      // errorKind is set only on values made by the error functions, so it tells an error from a
      // plain object.
      if (v->errorKind)
        return std::string("{\"type\":\"error\",\"kind\":\"") + v->errorKind + "\",\"message\":" + Json(v->text) + "}";
      std::string out = "{\"type\":\"object\",\"elements\":[";
      for (size_t i = 0; i < v->elements.size(); ++i) out += (i ? "," : "") + Describe(v->elements[i]);
      return out + "]}";
    }
    default: return "{\"type\":\"other\"}";
  }
}

// Splits NAME:NTH:STATUS[:MESSAGE] at the first three colons, so the message may hold more of
// them. "napi_throw:2:9:a:b" gives function napi_throw, nth 2, status 9 and message "a:b". Fewer
// than two colons is a usage error.
bool ParseFault(const char* text, FakeFault* fault) {
  std::string s = text;
  size_t a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
  if (b == std::string::npos) return false;
  size_t c = s.find(':', b + 1);
  fault->function = s.substr(0, a);
  fault->nth = atoi(s.substr(a + 1, b - a - 1).c_str());
  fault->status = static_cast<napi_status>(atoi(s.substr(b + 1, c == std::string::npos ? c : c - b - 1).c_str()));
  // A third colon with nothing after it still counts as a message, an empty one, which differs
  // from having no message at all.
  if (c != std::string::npos) {
    fault->hasMessage = true;
    fault->message = s.substr(c + 1);
  }
  return true;
}

// Builds the value for one --arg. An unknown prefix leaves v null, which main turns into exit code
// 2.
FakeValue* ParseArg(napi_env env, const char* text) {
  if (strcmp(text, "u") == 0) return env->New(napi_undefined);
  if (strcmp(text, "null") == 0) return env->New(napi_null);
  FakeValue* v = nullptr;
  if (strncmp(text, "s:", 2) == 0) (v = env->New(napi_string))->text = text + 2;
  else if (strncmp(text, "x:", 2) == 0) {
    v = env->New(napi_string);
    // Takes two digits at a time, so x:610062 gives the three bytes 'a', NUL, 'b'. A single digit
    // left at the end is dropped.
    for (const char* p = text + 2; p[0] && p[1]; p += 2) {
      const char pair[3] = {p[0], p[1], 0};
      v->text += static_cast<char>(strtol(pair, nullptr, 16));
    }
  } else if (strncmp(text, "n:", 2) == 0) (v = env->New(napi_number))->number = atof(text + 2);
  else if (strncmp(text, "b:", 2) == 0) (v = env->New(napi_boolean))->boolean = text[2] == '1';
  return v;
}

void* LoadAddon(const char* path) {
#ifdef _WIN32
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH);
  return LoadLibraryW(wide);
#else
  // Lazy binding leaves the add-on's imported functions unresolved until they are first called.
  return dlopen(path, RTLD_LAZY | RTLD_LOCAL);
#endif
}

void* Symbol(void* module, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}

#ifdef _WIN32
std::string Utf8(const wchar_t* wide) {
  if (!wide) return {};
  // With length -1 the count includes the ending NUL, so the string gets n - 1 characters: "ab"
  // gives n = 3 and a length of 2. The second call writes its NUL onto the string's own
  // terminator. A null pointer and a failed conversion both give an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// JSON objects joined by commas, in call order; main adds the brackets around them.
std::string g_shellCalls;

// Must keep the exact signature and calling convention of ShellExecuteW, because the add-on calls
// it through the patched import slot.
HINSTANCE WINAPI RecordShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                     INT show) {
  g_shellCalls += (g_shellCalls.empty() ? "" : ",") + std::string("{\"verb\":") + Json(Utf8(verb)) +
                  ",\"file\":" + Json(Utf8(file)) + ",\"parameters\":" + Json(Utf8(parameters)) +
                  ",\"directory\":" + Json(Utf8(directory)) + ",\"show\":" + std::to_string(show) + "}";
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));  // above 32: started
}

std::string g_shellRuns;

BOOL WINAPI RecordShellExecuteExW(SHELLEXECUTEINFOW* info) {
  g_shellRuns += (g_shellRuns.empty() ? "" : ",") + std::string("{\"mask\":") + std::to_string(info->fMask) +
                 ",\"window\":" + (info->hwnd ? "true" : "false") + ",\"verb\":" + Json(Utf8(info->lpVerb)) +
                 ",\"file\":" + Json(Utf8(info->lpFile)) + ",\"parameters\":" + Json(Utf8(info->lpParameters)) +
                 ",\"directory\":" + Json(Utf8(info->lpDirectory)) + ",\"show\":" + std::to_string(info->nShow) + "}";
  info->hProcess = nullptr;
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_ACCESSDENIED));
  SetLastError(ERROR_CANCELLED);
  return FALSE;
}

// Points the module's import of dll!function at a replacement.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  BYTE* base = reinterpret_cast<BYTE*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return false;
  // The descriptor array ends with an entry whose Name is zero.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || !d->OriginalFirstThunk) continue;
    // The loader has overwritten the FirstThunk slots with addresses, so names can only be read
    // from the parallel OriginalFirstThunk array. Both pointers must advance together to keep a
    // name and its slot paired.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old = 0;
      // The import table can be read-only once the module is loaded, so the page is made writable
      // for the one store and then gets its former protection back.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return false;
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  napi_env env = new napi_env__;
  const char* call = nullptr;
  bool recordShell = false;
  std::vector<FakeValue*> args;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--libnode") == 0) {
#ifdef _WIN32
      if (!LoadLibraryW(L"libnode.dll")) {
        fprintf(stderr, "no libnode.dll\n");
        return 2;
      }
#endif
    } else if (strcmp(argv[i], "--record-shell") == 0) {
#ifndef _WIN32
      fprintf(stderr, "--record-shell: the Linux build's shell is not an import\n");
      return 2;
#endif
      recordShell = true;
    } else if (strcmp(argv[i], "--fault") == 0 && i + 1 < argc) {
      FakeFault fault;
      if (!ParseFault(argv[++i], &fault)) return 2;
      env->faults.push_back(fault);
    } else if (strcmp(argv[i], "--call") == 0 && i + 1 < argc) {
      call = argv[++i];
    } else if (strcmp(argv[i], "--arg") == 0 && i + 1 < argc) {
      FakeValue* v = ParseArg(env, argv[++i]);
      if (!v) return 2;
      args.push_back(v);
    } else {
      return 2;
    }
  }

  (void)recordShell;
  void* addon = LoadAddon(argv[1]);
  if (!addon) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
#ifdef _WIN32
  if (recordShell && (!PatchImport(static_cast<HMODULE>(addon), "shell32.dll", "ShellExecuteW",
                                   reinterpret_cast<void*>(&RecordShellExecuteW)) ||
                      !PatchImport(static_cast<HMODULE>(addon), "shell32.dll", "ShellExecuteExW",
                                   reinterpret_cast<void*>(&RecordShellExecuteExW)))) {
    fprintf(stderr, "no ShellExecuteW or ShellExecuteExW import to record\n");
    return 1;
  }
#endif
  auto reg = reinterpret_cast<RegisterFunction>(Symbol(addon, "napi_register_module_v1"));
  if (!reg) return 1;

  FakeValue* exports = env->New(napi_object);
  FakeValue* returned = AsFake(reg(env, AsNapi(exports)));
  std::string out = "{\"registered\":" + std::string(returned == exports ? "true" : "false") + ",\"exports\":[";
  for (size_t i = 0; i < exports->properties.size(); ++i) {
    out += (i ? "," : "") + std::string("{\"key\":") + Json(exports->properties[i].first->text) +
           ",\"value\":" + Describe(exports->properties[i].second) + "}";
  }
  out += "],\"finalizers\":" + std::to_string(env->finalizers);
  out += ",\"registrationPending\":" + Describe(env->pending);
  const size_t registrationCalls = env->calls.size();
  env->pending = nullptr;

  if (call) {
    FakeValue* function = nullptr;
    for (auto& [key, value] : exports->properties)
      if (key->text == call) function = value;
    if (!function || !function->callback) return 1;
    FakeCallInfo info;
    for (FakeValue* a : args) info.args.push_back(AsNapi(a));
    info.self = AsNapi(env->New(napi_undefined));
    info.data = function->data;
    FakeValue* result = AsFake(function->callback(env, reinterpret_cast<napi_callback_info>(&info)));
    out += ",\"result\":" + Describe(result) + ",\"pending\":" + Describe(env->pending);
  }

  auto list = [&](const std::vector<std::string>& items, size_t from, size_t to) {
    std::string s = "[";
    for (size_t i = from; i < to; ++i) s += (i > from ? "," : "") + Json(items[i]);
    return s + "]";
  };
  out += ",\"registrationCalls\":" + list(env->calls, 0, registrationCalls);
  out += ",\"callCalls\":" + list(env->calls, registrationCalls, env->calls.size());
  std::vector<std::string> origins;
  for (const std::string& o : env->origins)
    if (std::find(origins.begin(), origins.end(), o) == origins.end()) origins.push_back(o);
  out += ",\"origins\":" + list(origins, 0, origins.size());
#ifdef _WIN32
  if (recordShell) out += ",\"shell\":[" + g_shellCalls + "],\"shellRuns\":[" + g_shellRuns + "]";
#endif
  out += "}";
  printf("%s\n", out.c_str());
  return 0;
}
