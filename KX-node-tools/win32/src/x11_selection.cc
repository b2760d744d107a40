/*
 * Fetches clipboard data from whichever X client owns the selection. Open connects, creates a
 * window to receive answers and looks up the atoms, so it has to succeed before Read or Targets is
 * of use. Read asks for a conversion, waits for the owner's notice and collects the property it
 * wrote, chunk by chunk if the owner chose INCR. The event waits share one helper that gives up at
 * a deadline, so a silent owner ends in a failed read.
 */
#include "x11_selection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace kxwin32 {

namespace {

// An owner answers a conversion request at once; one that does not within a
// second is taken as absent. A large (INCR) transfer gets a few seconds in all.
constexpr int kOwnerAnswerMs = 1000;
constexpr int kTransferMs = 5000;
// Bounds a single property as well as the sum of INCR chunks.
constexpr size_t kMaxBytes = 64u << 20;

// The monotonic clock keeps deadlines right when the system time is changed. The carry keeps
// tv_nsec below one second: 1500 ms added to 0.7 s gives 1.2 s of nanoseconds, which becomes one
// more second and 0.2 s.
timespec DeadlineIn(int ms) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

// Clamped at 0 because poll takes a negative timeout as "wait for ever". NextEvent reads 0 as
// expired.
int MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000L;
  return ms <= 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

SelectionReader::~SelectionReader() {
  if (connection_) xcb_disconnect(connection_);
}

bool SelectionReader::Open() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  int screenNumber = 0;
  connection_ = xcb_connect(display, &screenNumber);
  // xcb_connect returns an object even on failure, so the error has to be asked for; the
  // destructor releases it in that case too.
  if (xcb_connection_has_error(connection_)) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  const xcb_screen_t* screen = screens.data;

  window_ = xcb_generate_id(connection_);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;  // for INCR chunks
  // The window is never mapped; it only serves as the requestor that holds the property.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

  const char* names[] = {"CLIPBOARD", "TARGETS", "INCR", "KX_SELECTION", "text/uri-list",
                         "x-special/gnome-copied-files"};
  // Goes in step with names: the atom of names[i] lands in slots[i], so both lists must change
  // together, along with the count of 6.
  xcb_atom_t* slots[] = {&clipboard_, &targets_, &incr_, &property_, &uriList_, &gnomeCopiedFiles_};
  xcb_intern_atom_cookie_t cookies[6];
  // The requests are all sent before the first reply is awaited, which costs about one round trip
  // instead of six.
  for (int i = 0; i < 6; ++i) cookies[i] = xcb_intern_atom(connection_, 0, strlen(names[i]), names[i]);
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
    if (reply) {
      *slots[i] = reply->atom;
      free(reply);
    } else {
      ok = false;
    }
  }
  return ok;
}

xcb_generic_event_t* SelectionReader::NextEvent(const timespec& deadline) {
  for (;;) {
    // The queue is checked before polling, since xcb may already have read an event off the
    // socket, which would then not show as readable. The caller frees the event.
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
    if (xcb_connection_has_error(connection_)) return nullptr;
    const int remaining = MillisecondsUntil(deadline);
    if (remaining == 0) return nullptr;
    pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
    // After a signal the loop goes round and works out the remaining time afresh.
    if (poll(&p, 1, remaining) < 0 && errno != EINTR) return nullptr;
  }
}

bool SelectionReader::ReadProperty(std::string* data, xcb_atom_t* type) {
  data->clear();
  uint32_t offset = 0;  // in 32-bit units
  for (;;) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, 1u << 20),
        nullptr);
    if (!reply) return false;
    *type = reply->type;
    const int length = xcb_get_property_value_length(reply);
    if (data->size() + length > kMaxBytes) {
      free(reply);
      return false;
    }
    data->append(static_cast<const char*>(xcb_get_property_value(reply)), length);
    // A reply that leaves bytes behind is a multiple of 4 long, so the division loses nothing
    // where another round follows.
    offset += static_cast<uint32_t>(length) / 4;
    const uint32_t after = reply->bytes_after;
    free(reply);
    if (after == 0) break;
  }
  // Deleting the property is what tells an INCR owner to send the next chunk.
  xcb_delete_property(connection_, window_, property_);
  // Without the flush the deletion could sit in the output buffer while the owner waits for it.
  xcb_flush(connection_);
  return true;
}

bool SelectionReader::Read(xcb_atom_t target, std::string* data) {
  if (!connection_ || target == XCB_ATOM_NONE) return false;
  // Clears any leftover of an earlier read, so that it cannot be taken for this answer.
  xcb_delete_property(connection_, window_, property_);
  xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
  xcb_flush(connection_);

  timespec deadline = DeadlineIn(kOwnerAnswerMs);
  bool answered = false;
  bool refused = false;
  while (!answered) {
    xcb_generic_event_t* event = NextEvent(deadline);
    if (!event) return false;
    // The mask strips the bit that marks events sent by another client, as this notice is. Other
    // events are freed and skipped, including the property change from the owner's first write.
    if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
      auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
      if (notify->requestor == window_ && notify->selection == clipboard_) {
        answered = true;
        refused = notify->property == XCB_ATOM_NONE;
      }
    }
    free(event);
  }
  if (refused) return false;

  xcb_atom_t type = XCB_ATOM_NONE;
  if (!ReadProperty(data, &type)) return false;
  // For INCR the property just read holds a size hint, not data, and reading it deleted it, which
  // starts the transfer.
  if (type != incr_) return true;

  // INCR: the owner sends chunks, each after we deleted the previous one; an
  // empty chunk ends the transfer.
  std::string whole;
  // One deadline covers the whole transfer and is not renewed per chunk.
  deadline = DeadlineIn(kTransferMs);
  for (;;) {
    xcb_generic_event_t* event = NextEvent(deadline);
    if (!event) return false;
    const bool newChunk = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == property_ &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->state == XCB_PROPERTY_NEW_VALUE;
    free(event);
    // Our own deletions raise property events as well; their state differs, so they are passed
    // over here.
    if (!newChunk) continue;
    std::string chunk;
    if (!ReadProperty(&chunk, &type)) return false;
    if (chunk.empty()) break;
    if (whole.size() + chunk.size() > kMaxBytes) return false;
    whole += chunk;
  }
  *data = std::move(whole);
  return true;
}

std::vector<xcb_atom_t> SelectionReader::Targets() {
  std::vector<xcb_atom_t> atoms;
  std::string data;
  if (!Read(targets_, &data)) return atoms;
  // Rounds down to whole atoms, so stray bytes at the end are ignored.
  atoms.resize(data.size() / sizeof(xcb_atom_t));
  memcpy(atoms.data(), data.data(), atoms.size() * sizeof(xcb_atom_t));
  return atoms;
}

}  // namespace kxwin32
