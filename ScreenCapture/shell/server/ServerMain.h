#pragma once
// The server mode of the process: serve requests until SIGINT or SIGTERM.
#include "shell/server/ServerOptions.h"

namespace zc {
class AppDelegate;
}

namespace zc::server {

// Runs the Qt event loop while the command server serves; returns the
// process's exit status.
int runServerMode(AppDelegate& delegate, const ServerOptions& options);

} // namespace zc::server
