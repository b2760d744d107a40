#pragma once
// The modal warning alert, a Qt message box.
#include "platform/Platform.h"

namespace zc {

class QtAlerts : public Alerts {
public:
    int runModal(const AlertSpec& spec) override;
};

} // namespace zc
