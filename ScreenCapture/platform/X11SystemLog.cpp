/*
 * Encodes each line as UTF-8 once, for syslog and standard error alike.
 */
#include "platform/X11SystemLog.h"

#include <syslog.h>

#include <cstdio>

namespace zc {

X11SystemLog::X11SystemLog()
{
    openlog("ZaveloCapture", LOG_PID, LOG_USER);
}

void X11SystemLog::write(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    // Passed as an argument, a % in the line stays literal.
    syslog(LOG_NOTICE, "%s", utf8.constData());
    fprintf(stderr, "%s\n", utf8.constData());
}

} // namespace zc
