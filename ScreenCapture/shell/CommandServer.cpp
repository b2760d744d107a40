#include "shell/CommandServer.h"

namespace zc {

std::recursive_mutex g_syncLock;
int g_nResultType = 0;
QByteArray g_strSendMsg;

void CommandServerResultSink::resultReady(int code, const QJsonObject& /*result*/)
{
    // The dictionary itself is g_dicCaptureResult, read under the same lock.
    std::lock_guard<std::recursive_mutex> lock(g_syncLock);
    g_nResultType = code;
}

CommandServerResultSink& commandServerResultSink()
{
    static CommandServerResultSink sink;
    return sink;
}

} // namespace zc
