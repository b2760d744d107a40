#include <vector>

#include "desktop_functions.h"

Napi::Value GetClipboardFilePaths(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!IsClipboardFormatAvailable(CF_HDROP)) return Napi::Array::New(env);
  if (!OpenClipboard(nullptr)) return Napi::Array::New(env);

  HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  const UINT count = drop ? DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
  Napi::Array paths = Napi::Array::New(env, count);
  // One buffer for every path, MAX_PATH units at first: a path that fits is
  // read in one call. One that fills it may have been cut, so its length is
  // asked and it is read again whole, the buffer growing to it.
  std::vector<WCHAR> buffer(MAX_PATH);
  for (UINT i = 0; i < count; ++i) {
    buffer[0] = 0;  // a call that copies nothing must not leave the last path behind
    UINT length = DragQueryFileW(drop, i, buffer.data(), static_cast<UINT>(buffer.size()));
    if (length + 1 >= buffer.size()) {
      length = DragQueryFileW(drop, i, nullptr, 0);
      if (length + 1 > buffer.size()) buffer.resize(length + 1);
      buffer[0] = 0;
      DragQueryFileW(drop, i, buffer.data(), static_cast<UINT>(buffer.size()));
    }
    const std::string utf8 = WideToUtf8(std::basic_string_view<WCHAR>(buffer.data()));
    paths.Set(i, Napi::String::New(env, utf8));
  }
  CloseClipboard();
  return paths;
}
