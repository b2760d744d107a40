// The clipboard's file list (CF_HDROP) over the X CLIPBOARD selection: the
// owner's text/uri-list, else its x-special/gnome-copied-files, turned into a
// DROPFILES list of UTF-16 paths as Windows keeps it.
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

struct DropObject {
  uint32_t magic = kDropMagic;
  std::vector<unsigned char> bytes;  // DROPFILES, then the path list
};

DropObject* AsDrop(HDROP handle) {
  auto* drop = reinterpret_cast<DropObject*>(handle);
  return drop && drop->magic == kDropMagic ? drop : nullptr;
}

std::unique_ptr<DropObject> MakeDropList(const std::vector<std::string>& paths) {
  std::u16string list;
  for (const std::string& path : paths) {
    list += kxwin32::Widen(path);
    list += u'\0';
  }
  list += u'\0';
  auto drop = std::make_unique<DropObject>();
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  drop->bytes.resize(sizeof header + list.size() * sizeof(char16_t));
  memcpy(drop->bytes.data(), &header, sizeof header);
  memcpy(drop->bytes.data() + sizeof header, list.data(), list.size() * sizeof(char16_t));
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
  if (!drop || drop->bytes.size() < sizeof(DROPFILES)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DROPFILES header;
  memcpy(&header, drop->bytes.data(), sizeof header);
  if (!header.fWide || header.pFiles > drop->bytes.size()) return 0;
  // Walk the NUL-separated list (copied out: the bytes need not be aligned).
  const size_t units = (drop->bytes.size() - header.pFiles) / sizeof(char16_t);
  std::u16string list(units, u'\0');
  memcpy(list.data(), drop->bytes.data() + header.pFiles, units * sizeof(char16_t));

  UINT count = 0;
  size_t at = 0;
  while (at < list.size() && list[at] != u'\0') {
    const size_t end = std::min(list.find(u'\0', at), list.size());
    if (count == index) {
      const UINT length = static_cast<UINT>(end - at);
      if (!buffer) return length;
      if (capacity == 0) return 0;
      const UINT copied = std::min(length, capacity - 1);  // cut to fit, terminator included
      memcpy(buffer, list.data() + at, copied * sizeof(WCHAR));
      buffer[copied] = u'\0';
      return copied;
    }
    ++count;
    at = end + 1;
  }
  return index == 0xFFFFFFFFu ? count : 0;
}
