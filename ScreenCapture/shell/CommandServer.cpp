#include "shell/CommandServer.h"

namespace zc {

std::recursive_mutex g_syncLock;
int g_nResultType = 0;
QByteArray g_strSendMsg;

} // namespace zc
