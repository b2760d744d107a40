/*
 * Hands the clipboard's file list to JavaScript as an array of UTF-8 paths; without such a list,
 * or when the clipboard will not open, the array is empty.
 */
#include <vector>

#include "desktop_functions.h"

Napi::Value GetClipboardFilePaths(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!IsClipboardFormatAvailable(CF_HDROP)) return Napi::Array::New(env);
  if (!OpenClipboard(nullptr)) return Napi::Array::New(env);

  HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  const UINT count = drop ? DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
  Napi::Array paths = Napi::Array::New(env, count);
  std::vector<WCHAR> longPath;
  for (UINT i = 0; i < count; ++i) {
    // MAX_PATH holds every ordinary path; a longer one is read whole rather
    // than cut.
    WCHAR buffer[MAX_PATH];
    WCHAR* text = buffer;
    UINT capacity = MAX_PATH;
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The length leaves out the terminating NUL, so 259 units still fit the buffer and 260 do not.
    if (length >= MAX_PATH) {
      longPath.assign(length + 1, 0);
      text = longPath.data();
      capacity = length + 1;
    }
    // Should the call write nothing, the entry becomes an empty string.
    text[0] = 0;
    DragQueryFileW(drop, i, text, capacity);
    const std::string utf8 = WideToUtf8(std::basic_string_view<WCHAR>(text));
    paths.Set(i, Napi::String::New(env, utf8));
  }
  CloseClipboard();
  return paths;
}
