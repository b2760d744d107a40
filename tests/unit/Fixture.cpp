/*
 * Puts the process-wide state in place before a test and takes it away afterwards, in an order
 * that leaves no shared pointer to a destroyed window. Also makes temporary folders that live as
 * long as their object.
 */
#include "Fixture.h"

#include "shell/CommandServer.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace zc::test {

void PlatformTest::SetUp()
{
    fake.install();
    resetEditorValues();
    setServerResultSink(&commandServerResultSink());
    m_window = CaptureWindow::create();
    window = m_window.get();
    CaptureWindow::setSharedInstance(window);
}

void PlatformTest::TearDown()
{
    // The shared pointer goes before the window it points to.
    CaptureWindow::setSharedInstance(nullptr);
    m_window.reset();
    setServerResultSink(nullptr);
    installPlatform(Platform{});
}

TempDir::TempDir()
{
    // mkdtemp: unique even across test processes started in the same millisecond.
    QByteArray tmpl = (QDir::tempPath() + QStringLiteral("/zc-unit-XXXXXX")).toLocal8Bit();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer.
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
