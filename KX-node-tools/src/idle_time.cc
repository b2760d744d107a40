#include "desktop_functions.h"

Napi::Value GetSystemIdleTime(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  LASTINPUTINFO lastInput{};
  lastInput.cbSize = sizeof(LASTINPUTINFO);
  if (!GetLastInputInfo(&lastInput)) return Napi::Number::New(env, -1);
  // Both ticks are 32-bit: unsigned subtraction stays right across the wrap
  // every 49.7 days.
  const DWORD now = static_cast<DWORD>(GetTickCount64());
  const DWORD idle = now - lastInput.dwTime;
  return Napi::Number::New(env, static_cast<double>(idle));
}
