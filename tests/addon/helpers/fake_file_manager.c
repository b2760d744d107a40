// Linux test stand-in for a file manager on the session bus: owns
// org.freedesktop.FileManager1 and records each call as a JSON line
// {"method":..., "uris":[...], "startup":...} in the file named by argv[1].
// Prints "ready" once it owns the name; ends when the bus goes away.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// Set once in main before the filter is added; Handle opens it anew for each call, so the file may
// be removed or emptied between calls.
static const char* g_log;

static void Put(char** at, const char* end, const char* s) {
  char* p = *at;
  *p++ = '"';
  // One pass writes at most six characters plus the NUL of sprintf, which the margin of 8 covers.
  // Text that would pass end is cut short without an error.
  for (; *s && p + 8 < end; ++s) {
    if (*s == '"' || *s == '\\') *p++ = '\\';
    if ((unsigned char)*s < 0x20) {
      p += sprintf(p, "\\u%04x", (unsigned char)*s);
      continue;
    }
    *p++ = *s;
  }
  *p++ = '"';
  *at = p;
}

static DBusHandlerResult Handle(DBusConnection* connection, DBusMessage* message, void* unused) {
  (void)unused;
  // Signals, replies and other interfaces go on to libdbus's own handling. A call may carry no
  // interface, and strcmp must not get NULL. The object path is not checked.
  if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL ||
      strcmp(dbus_message_get_interface(message) ? dbus_message_get_interface(message) : "",
             "org.freedesktop.FileManager1") != 0)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  static char line[1 << 16];
  char* at = line;
  const char* end = line + sizeof line - 64;
  at += sprintf(at, "{\"method\":\"%s\",\"uris\":[", dbus_message_get_member(message));
  DBusMessageIter args, uris;
  const char* startup = "";
  int first = 1;
  // If the first argument is no array, both arguments are skipped and the line shows empty uris
  // and an empty startup.
  if (dbus_message_iter_init(message, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
    dbus_message_iter_recurse(&args, &uris);
    while (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
      const char* uri;
      dbus_message_iter_get_basic(&uris, &uri);
      if (!first) *at++ = ',';
      first = 0;
      Put(&at, end, uri);
      dbus_message_iter_next(&uris);
    }
    if (dbus_message_iter_next(&args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING)
      dbus_message_iter_get_basic(&args, &startup);
  }
  at += sprintf(at, "],\"startup\":");
  Put(&at, end, startup);
  at += sprintf(at, "}\n");
  // The line is written and closed before the reply is queued, so a caller that has its reply can
  // already read the record.
  int fd = open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = write(fd, line, (size_t)(at - line));
    (void)ignored;
    close(fd);
  }
  DBusMessage* reply = dbus_message_new_method_return(message);
  dbus_connection_send(connection, reply, NULL);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_log = argv[1];
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (!connection) {
    fprintf(stderr, "fake file manager: %s\n", error.message);
    return 1;
  }
  if (dbus_bus_request_name(connection, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    fprintf(stderr, "fake file manager: name taken\n");
    return 1;
  }
  // Calls that arrive after the name is owned wait in the queue until the loop below dispatches
  // them, so none is missed before the filter is in place.
  dbus_connection_add_filter(connection, Handle, NULL, NULL);
  printf("ready\n");
  fflush(stdout);
  while (dbus_connection_read_write_dispatch(connection, -1)) {
  }
  return 0;
}
