#pragma once
// The system log: each line to syslog and to standard error.
#include "platform/Platform.h"

namespace zc {

class X11SystemLog : public SystemLog {
public:
    X11SystemLog();
    void write(const QString& line) override;
};

} // namespace zc
