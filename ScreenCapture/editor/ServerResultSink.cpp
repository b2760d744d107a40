/*
 * Keeps one unowned sink pointer, atomic so that setting and reading may cross threads.
 */
#include "editor/ServerResultSink.h"

#include <atomic>

namespace zc {

namespace {
std::atomic<ServerResultSink*> g_sink{nullptr};
}

void setServerResultSink(ServerResultSink* sink) { g_sink = sink; }

ServerResultSink* serverResultSink() { return g_sink; }

} // namespace zc
