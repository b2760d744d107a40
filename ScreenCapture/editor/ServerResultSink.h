#pragma once
// Where a server-mode capture leaves its result: the shell's command server
// implements the sink, so the editor needs nothing of the shell.
#include <QJsonObject>

namespace zc {

class ServerResultSink {
public:
    virtual ~ServerResultSink() = default;
    // Main thread: a capture ended with the code; the result is its
    // server-mode dictionary.
    virtual void resultReady(int code, const QJsonObject& result) = 0;
};

void setServerResultSink(ServerResultSink* sink);
ServerResultSink* serverResultSink();

} // namespace zc
