#include "desktop_functions.h"

void OpenURLWithSystem(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsString()) return;
  const WideString url = Utf8ToWide(info[0].As<Napi::String>().Utf8Value());
  if (HoldsNul(url)) return;
  ShellExecuteW(nullptr, TEXT("open"), url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenFileWithSystem(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsString()) return;
  // Alone, the path is selected in its folder; a second argument selects only
  // when it is the boolean true.
  bool select = true;
  if (info.Length() >= 2) select = info[1].IsBoolean() && info[1].As<Napi::Boolean>().Value();

  const WideString path = Utf8ToWide(info[0].As<Napi::String>().Utf8Value());
  if (HoldsNul(path)) return;
  // No Windows file name holds a double quote; one here could only end the
  // quoted path early and hand Explorer further switches or paths of the
  // caller's choosing. Both builds refuse it, so that a caller gets the same
  // answer everywhere.
  if (path.find(TEXT('"')) != WideString::npos) return;
  WideString parameters = select ? TEXT("/select, \"") : TEXT("\"");
  parameters += path;
  parameters += TEXT('"');
  ShellExecuteW(nullptr, TEXT("open"), TEXT("explorer.exe"), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}
