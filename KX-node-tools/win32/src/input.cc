// Time and user input: the monotonic clock, and the X server's screensaver
// extension for the time of the last input.
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

ULONGLONG GetTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

BOOL GetLastInputInfo(PLASTINPUTINFO plii) {
  if (!plii || plii->cbSize != sizeof(LASTINPUTINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  BOOL ok = FALSE;
  if (!xcb_connection_has_error(connection)) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) {
      xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
          connection, xcb_screensaver_query_info(connection, screens.data->root), nullptr);
      if (info) {
        // Windows keeps the tick of the last input; X keeps the time since it.
        plii->dwTime = static_cast<DWORD>(GetTickCount64()) - info->ms_since_user_input;
        ok = TRUE;
        free(info);
      }
    }
  }
  xcb_disconnect(connection);
  if (!ok) SetLastError(ERROR_NOT_SUPPORTED);
  return ok;
}
