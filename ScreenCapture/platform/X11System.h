#pragma once
// What the system is (SystemInfo) and the end of the process
// (ProcessControl) on Linux.
#include "platform/Platform.h"

namespace zc {

class X11SystemInfo : public SystemInfo {
public:
    bool needsScreenRecordingTest() override;
};

class X11ProcessControl : public ProcessControl {
public:
    [[noreturn]] void exit(int status) override;
};

} // namespace zc
