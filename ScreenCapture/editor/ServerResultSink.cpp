#include "editor/ServerResultSink.h"

#include <atomic>

namespace zc {

static std::atomic<ServerResultSink*> s_sink{nullptr};

void setServerResultSink(ServerResultSink* sink) { s_sink.store(sink); }
ServerResultSink* serverResultSink() { return s_sink.load(); }

} // namespace zc
