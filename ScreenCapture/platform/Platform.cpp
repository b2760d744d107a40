/*
 * Keeps one table of borrowed service pointers, null until installed; without a log, sysLog drops
 * the line.
 */
#include "platform/Platform.h"

namespace zc {

static Platform g_platform;

Platform& platform() { return g_platform; }

void installPlatform(const Platform& p) { g_platform = p; }

void sysLog(const QString& line)
{
    if (g_platform.log)
        g_platform.log->write(line);
}

} // namespace zc
