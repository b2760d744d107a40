#pragma once
// Values the command server shares with the main thread. The server itself
// runs two listener threads; the editor's results arrive through the sink.
#include "editor/ServerResultSink.h"

#include <QByteArray>
#include <mutex>

namespace zc {

extern std::recursive_mutex g_syncLock;
// 0: no result pending; 1, 2, 3: a finished capture's code waiting to be sent.
extern int g_nResultType;
// The outgoing reply of the current pass of a server loop.
extern QByteArray g_strSendMsg;

// Leaves the result's code for the server loop, under g_syncLock.
class CommandServerResultSink : public ServerResultSink {
public:
    void resultReady(int code, const QJsonObject& result) override;
};
CommandServerResultSink& commandServerResultSink();

} // namespace zc
