#pragma once
// Where the editor hands a finished capture's result in the server mode.
// The shell's command server implements it; the editor knows nothing of the
// server's threads or locks.
#include <QJsonObject>

namespace zc {

class ServerResultSink {
public:
    virtual ~ServerResultSink() = default;
    // The code (finished, cancelled, saved) and the result dictionary.
    virtual void resultReady(int code, const QJsonObject& result) = 0;
};

// None until the shell sets one; a result without a sink is dropped.
void setServerResultSink(ServerResultSink* sink);
ServerResultSink* serverResultSink();

} // namespace zc
