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
    // The code (finished, cancelled, saved) and the result dictionary.
    virtual void resultReady(int code, const QJsonObject& result) = 0;
    // The same, with the picture's base64 text (the result's "Content")
    // besides as bytes, for a sink that sends it on as it is: a whole
    // screen is megabytes, not worth turning back out of the dictionary.
    virtual void resultReadyWithContent(int code, const QJsonObject& result, const QByteArray& base64)
    {
        (void)base64;
        resultReady(code, result);
    }
};

// None until the shell sets one; a result without a sink is dropped.
void setServerResultSink(ServerResultSink* sink);
ServerResultSink* serverResultSink();

} // namespace zc
