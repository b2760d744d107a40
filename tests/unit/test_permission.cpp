// The screen-reading permission test over the window list, and its alert.
#include "Fixture.h"

#include "editor/CaptureWindow.h"

namespace zc::test {

namespace {

// A window that carries a name and a sharing state of 1, so the check can read it.
WindowInfo named(const QString& name) { return WindowInfo{1, 0, QRectF(0, 0, 10, 10), true, name, true, 1, 7, "app"}; }
// A window without a name. Readability then rests on the sharing arguments: the defaults, a state
// present but 0, make it unreadable, while a state of 1 makes it readable.
WindowInfo hidden(qint64 pid, const QString& owner, bool hasSharing = true, int sharing = 0)
{
    return WindowInfo{2, 0, QRectF(0, 0, 10, 10), false, {}, hasSharing, sharing, pid, owner};
}

class PermissionTest : public PlatformTest {
protected:
};

} // namespace

TEST_F(PermissionTest, ReadableWhenNamedOrShared)
{
    struct Case { const char* name; QList<WindowInfo> windows; bool permitted; qsizetype readable; };
    // An empty name still counts as a name, so "all named" expects 2 readable windows. One
    // unreadable window is enough to refuse permission: "nameless, sharing 0" has 1 of 2 readable
    // and fails. An empty list has nothing unreadable and passes.
    const QList<Case> cases = {
        {"no windows", {}, true, 0},
        {"all named", {named("a"), named("")}, true, 2},
        {"nameless but shared", {named("a"), hidden(3, "x", true, 1)}, true, 2},
        {"nameless, sharing 0", {named("a"), hidden(4242, "secret")}, false, 1},
        {"nameless, no sharing state", {hidden(5, "y", false)}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because a true left by an earlier one would hide a check that no
        // longer sets the flag.
        g_bScreenRecordPermitted = false;
        fake.logLines.clear();
        fake.windows = c.windows;
        EXPECT_EQ(window->ScreeningRecordPermissionCheck(), c.permitted);
        EXPECT_EQ(g_bScreenRecordPermitted, c.permitted);
        // The summary with both counts is the last line logged; lines about single unreadable
        // windows come before it.
        EXPECT_EQ(fake.logLines.last(),
                  QStringLiteral("ScreeningRecordPermissionCheck, numberOfWindows:%1 numberOfWindowsWithInfoGet:%2")
                      .arg(c.windows.size())
                      .arg(c.readable));
    }
    EXPECT_TRUE(fake.logLines.isEmpty() || !fake.logLines.first().isEmpty());
    // The list of alerts is not cleared in the loop, so this covers all five cases.
    EXPECT_TRUE(fake.alertsShown.isEmpty()); // the silent test shows nothing
}

TEST_F(PermissionTest, LogNamesTheUnreadableWindow)
{
    fake.windows = {named("a"), hidden(4242, "secret")};
    window->ScreeningRecordPermissionCheck();
    EXPECT_EQ(fake.logLines.first(), QStringLiteral("windowInfo get Fail pid:4242 appName:secret"));
}

TEST_F(PermissionTest, OneSuccessIsRemembered)
{
    fake.windows = {named("a")};
    EXPECT_TRUE(window->ScreeningPermissionCheck());
    // This list would fail the check, so a second true can only come from the remembered success;
    // the single list read confirms it.
    fake.windows = {hidden(1, "late")};
    EXPECT_TRUE(window->ScreeningPermissionCheck());
    EXPECT_EQ(fake.windowListReads, 1);
}

TEST_F(PermissionTest, AFailureIsAskedAgain)
{
    fake.windows = {hidden(1, "x")};
    fake.alertAnswer = Alerts::SecondButtonReturn;
    EXPECT_FALSE(window->ScreeningPermissionCheck());
    EXPECT_FALSE(window->ScreeningPermissionCheck());
    // A refusal is not kept: both calls read the list again and both show the alert.
    EXPECT_EQ(fake.windowListReads, 2);
    EXPECT_EQ(fake.alertsShown.size(), 2);
}

TEST_F(PermissionTest, SystemWithoutTheTestIsPermittedWithoutReadingTheList)
{
    fake.needsTest = false;
    // An unreadable window, so that permission here cannot come from a passing list.
    fake.windows = {hidden(1, "x")};
    EXPECT_TRUE(window->ScreeningPermissionCheck());
    EXPECT_EQ(fake.windowListReads, 0);
    EXPECT_TRUE(fake.alertsShown.isEmpty());
}

TEST_F(PermissionTest, AlertTextsAndButtons)
{
    fake.windows = {hidden(1, "x")};
    struct Case { int answer; int opened; QString ok, cancel, title, info; };
    const Case cases[] = {
        {Alerts::FirstButtonReturn, 1, "Open", "Later", "Allow", "Please allow"},
        {Alerts::SecondButtonReturn, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Cleared for each answer, so that the one alert expected below belongs to this case.
        fake.alertsShown.clear();
        fake.screenRecordingSettingsOpened = 0;
        fake.alertAnswer = c.answer;
        g_strPriviledgeOK = c.ok;
        g_strPriviledgeCancel = c.cancel;
        g_strPriviledgeTitle = c.title;
        g_strPriviledgeInfo = c.info;
        // The answer is false for either button, even when the first one opens the settings.
        EXPECT_FALSE(window->ScreeningPermissionCheck());
        ASSERT_EQ(fake.alertsShown.size(), 1);
        const AlertSpec& a = fake.alertsShown[0];
        EXPECT_EQ(a.firstButton, c.ok);
        EXPECT_EQ(a.secondButton, c.cancel);
        EXPECT_EQ(a.messageText, c.title);
        EXPECT_EQ(a.informativeText, c.info);
        EXPECT_EQ(fake.screenRecordingSettingsOpened, c.opened);
    }
}

TEST_F(PermissionTest, TestCaptureTakesOneScreenshotOfThePointersScreenAndKeepsNothing)
{
    // These frames have y pointing up from the main screen's bottom edge. The second screen's top
    // is at -180 + 1080 = 900, level with the main screen's top, so its captured rectangle starts
    // at y = 900 - 900 = 0. The pointer's x of 2000 lies within 1440 to 3360, which selects that
    // screen.
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}, ScreenInfo{QRectF(1440, -180, 1920, 1080), 1.0}};
    fake.mouse = QPointF(2000, 100);
    window->tryTestCapture();
    ASSERT_EQ(fake.captures.size(), 1);
    EXPECT_EQ(fake.captures[0], QRectF(1440, 0, 1920, 1080)); // global top-left
    EXPECT_TRUE(g_pScreenImage.isNull());
}

TEST_F(PermissionTest, WindowTitleText)
{
    EXPECT_EQ(window->preWindowTitleString(), QStringLiteral("OrskelCapture"));
}

} // namespace zc::test
