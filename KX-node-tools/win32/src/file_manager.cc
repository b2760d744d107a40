// The desktop's file manager over the session bus: the freedesktop.org
// FileManager1 interface shows a folder with an item selected.
#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>

#include "layer.h"

namespace kxwin32 {

namespace {

// A file manager that is running answers at once; one the bus has to start
// first gets a few seconds before we fall back to opening the folder.
constexpr int kCallTimeoutMs = 5000;

// The session bus address, without ever letting libdbus start a bus of its own.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info{};
    if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      char* escaped = dbus_address_escape_value(socket.c_str());
      if (!escaped) return {};
      std::string address = std::string("unix:path=") + escaped;
      dbus_free(escaped);
      return address;
    }
  }
  return {};
}

}  // namespace

bool ShowItemsInFileManager(const std::string& fileUri) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return false;
  dbus_threads_init_default();

  DBusError error;
  dbus_error_init(&error);
  // A private connection: nothing shared with other users of libdbus in the process.
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  if (!connection) {
    dbus_error_free(&error);
    return false;
  }
  dbus_connection_set_exit_on_disconnect(connection, FALSE);

  bool shown = false;
  if (dbus_bus_register(connection, &error)) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
    if (call) {
      const char* uri = fileUri.c_str();
      const char** uris = &uri;
      const char* startupId = "";
      if (dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &uris, 1, DBUS_TYPE_STRING, &startupId,
                                   DBUS_TYPE_INVALID)) {
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kCallTimeoutMs, &error);
        if (reply) {
          shown = true;
          dbus_message_unref(reply);
        }
      }
      dbus_message_unref(call);
    }
  }
  dbus_error_free(&error);
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  return shown;
}

}  // namespace kxwin32
