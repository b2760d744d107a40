// The clipboard's file list (CF_HDROP) over the X CLIPBOARD selection: the
// owner's text/uri-list, else its x-special/gnome-copied-files, turned into the
// UTF-16 paths the handle stands for.
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "layer.h"
#include "x11_selection.h"

namespace {

constexpr uint32_t kDropMagic = 0x4B584450;  // "KXDP"

// Each path on its own, so that asking for any of them costs only that path:
// one pass over the list (the count, then every index) stays linear in it.
struct DropObject {
  uint32_t magic = kDropMagic;
  std::vector<std::u16string> paths;
};

DropObject* AsDrop(HDROP handle) {
  auto* drop = reinterpret_cast<DropObject*>(handle);
  return drop && drop->magic == kDropMagic ? drop : nullptr;
}

std::unique_ptr<DropObject> MakeDropList(const std::vector<std::string>& paths) {
  auto drop = std::make_unique<DropObject>();
  drop->paths.reserve(paths.size());
  for (const std::string& path : paths) drop->paths.push_back(kxwin32::Widen(path));
  return drop;
}

// One thread at a time has the clipboard open, as on Windows; what it got
// from the clipboard lives until it closes it.
struct ClipboardState {
  std::mutex mutex;
  bool open = false;
  std::thread::id owner;
  std::unique_ptr<kxwin32::SelectionReader> reader;
  std::unique_ptr<DropObject> drop;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

bool OffersFileList(const std::vector<xcb_atom_t>& targets, const kxwin32::SelectionReader& reader) {
  return std::any_of(targets.begin(), targets.end(), [&](xcb_atom_t a) {
    return a == reader.uriList() || a == reader.gnomeCopiedFiles();
  });
}

}  // namespace

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_HDROP) return FALSE;
  kxwin32::SelectionReader reader;
  if (!reader.Open()) return FALSE;
  return OffersFileList(reader.Targets(), reader) ? TRUE : FALSE;
}

BOOL OpenClipboard(HWND) {
  ClipboardState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.open) {
    if (state.owner == std::this_thread::get_id()) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto reader = std::make_unique<kxwin32::SelectionReader>();
  if (!reader->Open()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  state.reader = std::move(reader);
  state.open = true;
  state.owner = std::this_thread::get_id();
  return TRUE;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.open || state.owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_HDROP) return nullptr;
  if (state.drop) return state.drop.get();

  // Asking for the list itself is one round trip; an owner without it says no.
  kxwin32::SelectionReader& reader = *state.reader;
  std::string data;
  bool gnome = false;
  if (!reader.Read(reader.uriList(), &data)) {
    if (!reader.Read(reader.gnomeCopiedFiles(), &data)) return nullptr;
    gnome = true;
  }
  while (!data.empty() && data.back() == '\0') data.pop_back();  // some owners send C strings
  state.drop = MakeDropList(kxwin32::PathsFromUriList(data, gnome));
  return state.drop.get();
}

BOOL CloseClipboard() {
  ClipboardState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.open || state.owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  state.drop.reset();
  state.reader.reset();
  state.open = false;
  state.owner = {};
  return TRUE;
}

UINT DragQueryFileW(HDROP handle, UINT index, LPWSTR buffer, UINT capacity) {
  DropObject* drop = AsDrop(handle);
  if (!drop) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::u16string& path = drop->paths[index];
  const UINT length = static_cast<UINT>(path.size());
  if (!buffer) return length;
  if (capacity == 0) return 0;
  const UINT copied = std::min(length, capacity - 1);  // cut to fit, terminator included
  memcpy(buffer, path.data(), copied * sizeof(WCHAR));
  buffer[copied] = u'\0';
  return copied;
}
