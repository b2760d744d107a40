// Linux test helper: takes the X CLIPBOARD selection and never answers a
// request for it, like a hung program. Prints "ready" once it owns the
// selection; ends when its standard input closes.
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

int main(void) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(NULL, &screenNumber);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, NULL);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), NULL);
  if (!atom) return 1;
  xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), NULL);
  if (!owner || owner->owner != window) return 1;
  printf("ready\n");
  fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  xcb_disconnect(c);
  return 0;
}
