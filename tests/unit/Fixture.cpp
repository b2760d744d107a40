#include "Fixture.h"

#include "editor/CaptureWindow.h"
#include "shell/CommandServer.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace zc::test {

void PlatformTest::SetUp()
{
    fake.install();
    setServerResultSink(&commandServerResultSink());
    g_bServerMode = true;
    g_llStartTime = 0;
    g_llShowTime = 0;
    g_dicCaptureResult = QJsonObject();
    g_bScreenRecordPermitted = false;
    resetLaunchValues();
    CaptureWindow* w = CaptureWindow::shareInstance();
    w->hide();
    w->m_savePanel = nullptr;
    w->m_savePath = QString();
    w->m_strFinishBtnName = QString();
    w->captureWindowRect = QRectF();
    w->rectScreen = QRectF();
}

void PlatformTest::TearDown()
{
    installPlatform(Platform{});
}

TempDir::TempDir()
{
    // mkdtemp: unique even across test processes started in the same millisecond.
    QByteArray tmpl = (QDir::tempPath() + QStringLiteral("/zc-unit-XXXXXX")).toLocal8Bit();
    m_dir = QString::fromLocal8Bit(mkdtemp(tmpl.data()));
}

TempDir::~TempDir() { QDir(m_dir).removeRecursively(); }

QString TempDir::path(const QString& name) const { return m_dir + u'/' + name; }

QString TempDir::write(const QString& name, const QByteArray& data) const
{
    const QString p = path(name);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return p;
}

} // namespace zc::test
