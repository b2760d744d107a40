#pragma once
// Where the editor hands a finished capture's result in the server mode.
// The shell's command server implements it; the editor knows nothing of the
// server's threads or locks.
#include <QByteArray>
#include <QJsonObject>

namespace zc {

class ServerResultSink {
public:
    virtual ~ServerResultSink() = default;
    // The code (finished, cancelled, saved), the result dictionary and the
    // picture's base64 text, the result's "Content" (empty for a cancel).
    // The picture comes as bytes besides the dictionary: a whole screen is
    // megabytes, which as a JSON text would cost more than its encoding.
    virtual void resultReady(int code, const QJsonObject& result, const QByteArray& content) = 0;
};

// None until the shell sets one; a result without a sink is dropped.
void setServerResultSink(ServerResultSink* sink);
ServerResultSink* serverResultSink();

} // namespace zc
