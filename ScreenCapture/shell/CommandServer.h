#pragma once
// Values the command server shares with the main thread. The server itself
// runs two listener threads; NoticeCaptureResult leaves results here.
#include <QByteArray>
#include <mutex>

namespace zc {

extern std::recursive_mutex g_syncLock;
// 0: no result pending; 1, 2, 3: a finished capture's code waiting to be sent.
extern int g_nResultType;
// The outgoing reply of the current pass of a server loop.
extern QByteArray g_strSendMsg;

} // namespace zc
