// Reads the X CLIPBOARD selection: asks its owner to convert it to a target and
// collects the answer (including INCR transfers), never waiting unboundedly.
#pragma once

#include <xcb/xcb.h>

#include <ctime>
#include <string>
#include <vector>

namespace kxwin32 {

class SelectionReader {
 public:
  SelectionReader() = default;
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;
  ~SelectionReader();

  // Connects to $DISPLAY; false when there is no X server to ask.
  bool Open();

  // The targets the owner offers; empty when there is no owner or no answer.
  std::vector<xcb_atom_t> Targets();
  // The selection converted to the target; false when the owner refused or did
  // not answer in time.
  bool Read(xcb_atom_t target, std::string* data);

  xcb_atom_t uriList() const { return uriList_; }
  xcb_atom_t gnomeCopiedFiles() const { return gnomeCopiedFiles_; }

 private:
  xcb_generic_event_t* NextEvent(const timespec& deadline);
  bool ReadProperty(std::string* data, xcb_atom_t* type);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_atom_t targets_ = XCB_ATOM_NONE;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  xcb_atom_t uriList_ = XCB_ATOM_NONE;
  xcb_atom_t gnomeCopiedFiles_ = XCB_ATOM_NONE;
};

}  // namespace kxwin32
