#pragma once
// Opening URLs and the desktop's settings through the desktop's own tools.
#include "platform/Platform.h"

namespace zc {

class X11Workspace : public Workspace {
public:
    bool openURL(const QString& url) override;
    void openScreenRecordingSettings() override;
};

} // namespace zc
