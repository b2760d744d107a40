#pragma once
// Common fixture: a fresh fake platform for every test, every process-wide
// value back at its start value, and a capture window of the test's own
// (also what CaptureWindow::shareInstance() hands out during the test).
#include "editor/CaptureWindow.h"
#include "platform/FakePlatform.h"
#include "shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <memory>

namespace zc::test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    FakePlatform fake;
    CaptureWindow* window = nullptr;

private:
    std::unique_ptr<CaptureWindow> m_window;
};

// A file in a fresh temporary folder, removed with the folder.
class TempDir {
public:
    TempDir();
    ~TempDir();
    QString path(const QString& name) const;
    QString write(const QString& name, const QByteArray& data) const;

private:
    QString m_dir;
};

} // namespace zc::test
