// The end of a capture: the result dictionary, the file and the exit status.
#include "Fixture.h"

#include "editor/CaptureWindow.h"
#include "canvas/EditorConstants.h"
#include "shell/CommandServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace zc::test {

namespace {

// The fixture gives each test its own temporary folder. Ending the process shows up here as a
// thrown ProcessExit, so a test can read the exit status and then go on to inspect the file that
// was written.
class ResultTest : public PlatformTest {
protected:
    TempDir dir;

    // Runs the report in the one-shot mode; returns the exit status.
    int report(int code)
    {
        // Set on each call, because a test may have switched to server mode since the last report,
        // as the loop over the result codes does.
        g_bServerMode = false;
        try {
            window->NoticeCaptureResult(code);
        } catch (const ProcessExit& e) {
            return e.status;
        }
        // A report that returns is itself a failure. -1000 matches none of the codes the tests
        // pass, so the caller's comparison fails as well.
        ADD_FAILURE() << "the one-shot report must end the process";
        return -1000;
    }

    // Runs something that may end the process; its exit status, or -1000
    // when it returns.
    template <typename F> static int exitStatusOf(F&& f)
    {
        try {
            f();
        } catch (const ProcessExit& e) {
            return e.status;
        }
        return -1000;
    }

    // A file that is missing or can't be opened reads as an empty object, so the lookups that
    // follow give default values and fail as ordinary expectations.
    static QJsonObject readJson(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

} // namespace

TEST_F(ResultTest, RegionInTopLeftIntegerPoints)
{
    window->rectScreen = QRectF(0, 0, 1440, 900);
    // The fractions show where rounding happens. y is cut to 20 before the subtraction: 900 - 20 -
    // 200.2 = 679.8 gives 679, while the uncut 20.9 would give 678.9 and so 678.
    window->myView->keepRegion(QRectF(10.7, 20.9, 300.6, 200.2));
    window->m_strFinishBtnName = QStringLiteral("finish");
    window->m_savePath = dir.path(QStringLiteral("r.json"));
    g_llStartTime = 1000;
    g_llShowTime = 2000;
    EXPECT_EQ(report(1), 1);
    const QJsonObject r = readJson(window->m_savePath);
    EXPECT_EQ(r.value("Type").toInt(), 1);
    EXPECT_EQ(r.value("x").toInt(), 10);
    EXPECT_EQ(r.value("y").toInt(), 679); // int(900 - 20 - 200.2)
    EXPECT_EQ(r.value("Width").toInt(), 300);
    EXPECT_EQ(r.value("Height").toInt(), 200);
    EXPECT_EQ(r.value("Info").toString(), QString());
    EXPECT_EQ(r.value("ExtInfo").toObject(), (QJsonObject{{"btnname", "finish"}}));
    EXPECT_EQ(r.value("StartTime").toInteger(), 1000);
    EXPECT_EQ(r.value("ShowTime").toInteger(), 2000);
    EXPECT_GE(r.value("FinishTime").toInteger(), GetCurrentTimeMillis() - 10000);
    // The nine members read above plus y make up ten with FinishTime, so a member added to or
    // dropped from the file fails here.
    EXPECT_EQ(r.size(), 10);
    EXPECT_TRUE(fake.logLines.contains(QStringLiteral("save success.")));
}

TEST_F(ResultTest, ButtonKeyKeptOnlyForFinish)
{
    struct Case { int code; const char* button; const char* reported; };
    // The button's key is reported for code 1 alone. With 2 and 3 the window still holds "finish",
    // yet btnname must come out empty.
    const Case cases[] = {{1, "extbtn3", "extbtn3"}, {2, "finish", ""}, {3, "finish", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        window->m_strFinishBtnName = QString::fromLatin1(c.button);
        window->m_savePath = dir.path(QStringLiteral("r%1.json").arg(c.code));
        EXPECT_EQ(report(c.code), c.code);
        EXPECT_EQ(readJson(window->m_savePath).value("ExtInfo").toObject().value("btnname").toString(),
                  QString::fromLatin1(c.reported));
    }
}

TEST_F(ResultTest, ExistingFileIsReplacedWhole)
{
    // The old file is far longer than a report. Writing over it without truncating would leave a
    // tail of '#', which the check below looks for.
    const QString path = dir.write(QStringLiteral("r.json"), QByteArray(100000, '#'));
    window->m_savePath = path;
    EXPECT_EQ(report(2), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_FALSE(data.contains('#'));
    EXPECT_EQ(QJsonDocument::fromJson(data).object().value("Type").toInt(), 2);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"r.json"});
}

TEST_F(ResultTest, NoFileOrUnwritablePathStillExitsWithTheCode)
{
    const QString unwritable[] = {dir.path(QStringLiteral("missing/r.json")), dir.path(QString())};
    for (const QString& path : unwritable) {
        SCOPED_TRACE(path.toStdString());
        // Cleared on each pass, so that the count of one below means this report logged one line
        // and not that an earlier pass did.
        fake.logLines.clear();
        window->m_savePath = path;
        EXPECT_EQ(report(3), 3);
        ASSERT_EQ(fake.logLines.size(), 1);
        EXPECT_TRUE(fake.logLines[0].startsWith(QStringLiteral("save failed:")));
        EXPECT_GT(fake.logLines[0].size(), QStringLiteral("save failed:").size()); // carries the reason
    }
    // With no path set there is nothing to save, so neither the success nor the failure line may
    // appear, and the exit status is still the code.
    fake.logLines.clear();
    window->m_savePath = QString();
    EXPECT_EQ(report(1), 1);
    EXPECT_TRUE(fake.logLines.isEmpty());
}

TEST_F(ResultTest, ServerModeHandsTheResultToTheServer)
{
    g_bServerMode = true;
    // Starts at zero so that the 1 expected after the report can only have been set by it.
    g_nResultType = 0;
    g_strCaptureContent = "/9j/base64";
    // The region turns into y = 900 - 2 - 4 = 894, again counted from the other edge of the
    // screen.
    window->rectScreen = QRectF(0, 0, 1440, 900);
    window->myView->keepRegion(QRectF(1, 2, 3, 4));
    window->m_strFinishBtnName = QStringLiteral("finish");
    window->m_savePath = dir.path(QStringLiteral("never.json"));
    window->NoticeCaptureResult(1); // returns: the process keeps running
    // The picture goes besides the dictionary, as the reply's "Content".
    const QJsonObject expected{{"Type", 1}, {"x", 1}, {"y", 894}, {"Width", 3}, {"Height", 4},
                               {"Info", "{\"btnname\":\"finish\"}"}, {"Result", 0}, {"command", "CaptureCommand"},
                               {"LocalPath", ""}, {"Ver", "1.0.0.2"}};
    EXPECT_EQ(g_dicCaptureResult, expected);
    EXPECT_EQ(server::pendingServerResult(), expected);
    EXPECT_EQ(server::pendingServerContent(), QByteArray("/9j/base64"));
    // The leading "1" is cut off before parsing. Content is then taken out of the object, which
    // has to happen before the comparison because the expected dictionary has no such member.
    QJsonObject replied = QJsonDocument::fromJson(QByteArray::fromStdString(
        server::resultReply(server::pendingServerResult(), server::pendingServerContent()).joined().substr(1))).object();
    EXPECT_EQ(replied.take("Content").toString(), QStringLiteral("/9j/base64"));
    EXPECT_EQ(replied, expected);
    EXPECT_EQ(g_nResultType, 1);
    EXPECT_TRUE(g_strCaptureContent.isEmpty());
    EXPECT_FALSE(QFile::exists(window->m_savePath));

    // The first report emptied the content, so a second one without a new picture must hand over
    // none, and its code 2 drops the button's key.
    window->NoticeCaptureResult(2);
    EXPECT_EQ(g_dicCaptureResult.value("Info").toString(), QStringLiteral("{\"btnname\":\"\"}"));
    EXPECT_TRUE(server::pendingServerContent().isEmpty());
    EXPECT_EQ(g_nResultType, 2);
    g_nResultType = 0;
}

TEST_F(ResultTest, TypeIsTheResultCodeInTheFileAndForTheServer)
{
    window->rectScreen = QRectF(0, 0, 1440, 900);
    // Each code goes through both modes in one pass: first the file and the exit status, then the
    // dictionary, the pending server result and the global result type.
    for (const int code : {kResultFinished, kResultCancelled, kResultSaved}) {
        SCOPED_TRACE(code);
        window->m_savePath = dir.path(QStringLiteral("r%1.json").arg(code));
        EXPECT_EQ(report(code), code);
        EXPECT_EQ(readJson(window->m_savePath).value("Type").toInt(), code);

        g_bServerMode = true;
        g_nResultType = 0;
        window->NoticeCaptureResult(code);
        EXPECT_EQ(g_dicCaptureResult.value("Type").toInt(), code);
        EXPECT_EQ(server::pendingServerResult().value("Type").toInt(), code);
        EXPECT_EQ(g_nResultType, code);
        g_nResultType = 0;
    }
}

TEST_F(ResultTest, CancelDoesNothingWhileTheSavePanelIsOpen)
{
    window->rectScreen = QRectF(0, 0, 1440, 900);
    window->m_savePath = dir.path(QStringLiteral("r.json"));
    window->show();
    // The window's timer; a cancel hands it to deleteLater.
    QPointer<QTimer> timer = new QTimer(window);
    // The interval of 100 seconds is far beyond the test's length, so the timer is inactive later
    // only if the cancel stopped it.
    timer->start(100000);
    window->m_timer = timer;
    QObject panel;
    window->m_savePanel = &panel;
    // In one-shot mode a report would throw ProcessExit, so getting -1000 back proves that none
    // was made.
    g_bServerMode = false;
    // The panel decides the outcome: no line, no report, no end.
    EXPECT_EQ(exitStatusOf([&] { window->onCancel(); }), -1000);
    EXPECT_FALSE(fake.logLines.contains(QStringLiteral("Cancel...")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(window->m_timer, timer);
    EXPECT_FALSE(QFile::exists(window->m_savePath));
    EXPECT_TRUE(g_dicCaptureResult.isEmpty());

    // Without the panel the cancel logs, stops the timer, hides the window
    // and reports 2.
    window->m_savePanel = nullptr;
    window->m_strFinishBtnName = QStringLiteral("finish");
    EXPECT_EQ(exitStatusOf([&] { window->onCancel(); }), kResultCancelled);
    EXPECT_EQ(fake.logLines.count(QStringLiteral("Cancel...")), 1);
    EXPECT_FALSE(window->isVisible());
    // deleteLater waits for the event loop, which has not run yet, so the stopped timer can still
    // be read. The assertion guards the next line against a null pointer.
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(window->m_timer, nullptr);
    const QJsonObject r = readJson(window->m_savePath);
    EXPECT_EQ(r.value("Type").toInt(), kResultCancelled);
    EXPECT_EQ(r.value("ExtInfo").toObject().value("btnname").toString(), QString());
}

} // namespace zc::test
