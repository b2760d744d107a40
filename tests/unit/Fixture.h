#pragma once
// Common fixture: a fresh fake platform for every test, and the process-wide
// values of the shell back at their start values.
#include "platform/FakePlatform.h"
#include "shell/AppDelegate.h"

#include <gtest/gtest.h>

namespace zc::test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    FakePlatform fake;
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
