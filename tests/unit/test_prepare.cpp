// The preparation panel: its elements, its showing, start and cancel, the
// keys it takes and the drag that keeps it on the main screen.
#include "EditorFixture.h"
#include "EventLoop.h"

#include "editor/PrepareWindow.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/ViewFrames.h"
#include "shell/CommandServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>


namespace zc::test {

// X keysyms of the keys the tests release.
constexpr quint32 XKB_KEY_Escape = 0xff1b;
constexpr quint32 XKB_KEY_Return = 0xff0d;
constexpr quint32 XKB_KEY_space = 0x20;

class PrepareTest : public EditorTest {
public:
    void SetUp() override
    {
        EditorTest::SetUp();
        g_nResultType = 0;
        // A panel of this test's own, made as the program's first showing
        // makes it, built from the default texts.
        fake.activations.clear();
        fake.statusLevelWindows.clear();
        m_panel = PrepareWindow::create();
        panel = m_panel.get();
        PrepareWindow::setSharedInstance(panel);
        keyAtFirstShowing = panel->isVisible() && fake.activations == QList<const QWidget*>{panel}
            && fake.statusLevelWindows == QList<const QWidget*>{panel};
        panel->hide();
        // Centred on the fake's main screen of 1440 x 900.
        panel->center();
    }

    void TearDown() override
    {
        PrepareWindow::setSharedInstance(nullptr);
        m_panel.reset();
        EditorTest::TearDown();
    }

    QLabel* line(const char* name) const { return panel->findChild<QLabel*>(QString::fromLatin1(name)); }

    void sendKey(QEvent::Type type, quint32 keysym, bool autoRepeat = false)
    {
        QKeyEvent e(type, 0, Qt::NoModifier, 0, keysym, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(panel, &e);
    }

    void sendMouse(QWidget* target, QEvent::Type type, const QPointF& yDownLocal, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, yDownLocal, target->mapToGlobal(yDownLocal), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }

    PrepareWindow* panel = nullptr;
    bool keyAtFirstShowing = false;

private:
    std::unique_ptr<PrepareWindow> m_panel;
};

namespace {

// The Chinese and English default of a text of the panel, from the one table.
const DefaultText& defaultOf(const QString* value)
{
    for (const DefaultText& t : defaultTexts())
        if (t.value == value)
            return t;
    ADD_FAILURE() << "no default text";
    return defaultTexts().front();
}

} // namespace

TEST_F(PrepareTest, ElementsAtTheirFramesWithTheirTexts)
{
    EXPECT_EQ(panel->frame().size(), QSizeF(280, 185));
    EXPECT_EQ(panel->myView->geometry(), QRect(0, 0, 280, 185));
    EXPECT_EQ(panel->backgroundView, nullptr);

    struct Case { QWidget* element; QRectF frame; };
    const Case frames[] = {
        {panel->cancelButton, {253, 160, 20, 20}},
        {panel->okButton, {95, 45, 90, 40}},
        {panel->titleShow, {15, 155, 250, 25}},
        {panel->infoShow, {31, 115, 250, 20}},
        {line("hint2"), {31, 100, 250, 20}},
    };
    for (const Case& c : frames) {
        ASSERT_NE(c.element, nullptr);
        EXPECT_EQ(viewFrame(c.element), c.frame) << c.element->objectName().toStdString();
    }

    // Taken when the panel was built: the default (Chinese) texts.
    EXPECT_EQ(panel->okButton->text(), defaultOf(&g_strPrepareStart).chinese);
    EXPECT_EQ(panel->infoShow->text(), defaultOf(&g_strPrepareHint1).chinese);
    EXPECT_EQ(line("hint2")->text(), defaultOf(&g_strPrepareHint2).chinese);
    EXPECT_EQ(panel->titleShow->text(), g_strPrepareTitle);

    struct Look { QWidget* element; int pixels; QColor colour; };
    const Look looks[] = {
        {panel->okButton, 13, QColor()},
        {panel->titleShow, 13, Qt::white},
        {panel->infoShow, 12, QColor(33, 33, 33)},
        {line("hint2"), 12, QColor(33, 33, 33)},
    };
    for (const Look& l : looks) {
        EXPECT_EQ(l.element->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(l.element->font().pixelSize(), l.pixels);
        if (l.colour.isValid()) {
            EXPECT_EQ(l.element->palette().color(QPalette::WindowText), l.colour);
        }
    }
    EXPECT_EQ(panel->okButton->getBkColor(), QColor(47, 71, 82, 20));
}

TEST_F(PrepareTest, ALaterRequestDoesNotChangeTheBuiltTexts)
{
    window->setCaptureParam(Request{{QStringLiteral("Ex"), 1}});
    ASSERT_EQ(g_strPrepareStart, defaultOf(&g_strPrepareStart).english);
    panel->showPrepare();
    EXPECT_EQ(panel->okButton->text(), defaultOf(&g_strPrepareStart).chinese);
    EXPECT_EQ(panel->infoShow->text(), defaultOf(&g_strPrepareHint1).chinese);
    // Only the title line is set at each showing.
    EXPECT_EQ(panel->titleShow->text(), QStringLiteral("OrskelCapture"));
}

TEST_F(PrepareTest, ShowingCentresOnTheMainScreenAndClearsTheHover)
{
    fake.activations.clear();
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1920, 1080), 1.0}, ScreenInfo{QRectF(1920, 0, 1280, 800), 1.0}};
    panel->cancelButton->setIsHover(true);
    setWindowFrame(panel, QRectF(10, 10, 280, 185));
    panel->showPrepare();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->cancelButton->isHover);
    EXPECT_EQ(panel->frame(), QRectF(820, 447, 280, 185));
    EXPECT_EQ(panel->titleShow->text(), QStringLiteral("OrskelCapture"));
    // Brought to the front only: the keyboard stays where it is.
    EXPECT_TRUE(fake.activations.isEmpty());
}

TEST_F(PrepareTest, StartHidesAtOnceAndCapturesATenthOfASecondLater)
{
    panel->showPrepare();
    const qsizetype grabs = fake.captures.size();
    ASSERT_TRUE(spinUntil([&] { return panel->isActiveWindow(); }));
    panel->onOK();
    // Out of sight at once; while it holds the keyboard it stays mapped
    // off the screens, where Escape does nothing.
    EXPECT_TRUE(panel->isOrderedOut());
    EXPECT_FALSE(panel->frame().intersects(QRectF(0, 0, 1440, 900)));
    sendKey(QEvent::KeyRelease, XKB_KEY_Escape);
    EXPECT_EQ(g_nResultType, 0);
    EXPECT_EQ(fake.captures.size(), grabs) << "the capture waits for the event loop";
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
    EXPECT_GT(fake.captures.size(), grabs);
    EXPECT_FALSE(panel->isVisible()) << "hidden once the capture window has the keyboard";
    EXPECT_EQ(g_nResultType, 0);
    window->hide();

    // A panel without the keyboard is simply hidden.
    panel->showPrepare();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return other.isActiveWindow(); }));
    panel->onOK();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
    window->hide();

    // Shown again (a later request in the server mode): back in the middle.
    panel->showPrepare();
    EXPECT_FALSE(panel->isOrderedOut());
    EXPECT_EQ(panel->frame(), QRectF(580, 357, 280, 185));
}

TEST_F(PrepareTest, CloseAndEscapeOnReleaseCancel)
{
    struct Case {
        const char* name;
        std::function<void(PrepareTest&)> act;
        int result;
    };
    const Case cases[] = {
        {"close button", [](PrepareTest& t) {
             t.sendMouse(t.panel->cancelButton, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
             t.sendMouse(t.panel->cancelButton, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
         }, 2},
        {"Escape pressed only", [](PrepareTest& t) { t.sendKey(QEvent::KeyPress, XKB_KEY_Escape); }, 0},
        {"Escape released", [](PrepareTest& t) { t.sendKey(QEvent::KeyRelease, XKB_KEY_Escape); }, 2},
        {"Escape repeating", [](PrepareTest& t) { t.sendKey(QEvent::KeyRelease, XKB_KEY_Escape, true); }, 0},
        {"Return released", [](PrepareTest& t) { t.sendKey(QEvent::KeyRelease, XKB_KEY_Return); }, 0},
        {"space released", [](PrepareTest& t) { t.sendKey(QEvent::KeyRelease, XKB_KEY_space); }, 0},
    };
    for (const Case& c : cases) {
        g_nResultType = 0;
        panel->showPrepare();
        c.act(*this);
        EXPECT_EQ(g_nResultType, c.result) << c.name;
        EXPECT_EQ(panel->isVisible(), c.result == 0) << c.name;
        if (c.result) {
            EXPECT_EQ(g_dicCaptureResult.value("Type").toInt(), 2) << c.name;
        }
    }
}

TEST_F(PrepareTest, CancelInTheOneShotModeEndsTheProcessWithTwo)
{
    g_bServerMode = false;
    TempDir dir;
    window->m_savePath = dir.path(QStringLiteral("r.json"));
    panel->showPrepare();
    try {
        panel->onCancel();
        FAIL() << "the cancel should have ended the process";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, 2);
    }
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QFile::exists(window->m_savePath));
}

// A click acts on a panel that is not key, and makes it key.
TEST_F(PrepareTest, AClickActsWhenThePanelIsNotKey)
{
    panel->showPrepare();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return other.isActiveWindow(); }));
    ASSERT_FALSE(panel->isActiveWindow());
    fake.activations.clear();
    sendMouse(panel->okButton, QEvent::MouseButtonPress, {45, 20}, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return panel->isActiveWindow(); }));
    EXPECT_EQ(fake.activations, QList<const QWidget*>{panel});
    sendMouse(panel->okButton, QEvent::MouseButtonRelease, {45, 20}, Qt::NoButton);
    EXPECT_TRUE(panel->isOrderedOut());
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
    window->hide();
}

TEST_F(PrepareTest, DraggingStopsAtTheMainScreensEdges)
{
    // On a 1440 x 900 main screen the centred panel is at (580, 357); a
    // second screen right of it plays no part.
    fake.screenList << ScreenInfo{QRectF(1440, 0, 1920, 1080), 1.0};
    struct Case { QPointF by; QPointF origin; };
    const Case cases[] = {
        {{10, -20}, {590, 337}},
        {{-1000, 0}, {0, 357}},
        {{0, -1000}, {580, 0}},
        {{2000, 0}, {1160, 357}},
        {{0, 2000}, {580, 715}},
        {{-2000, 2000}, {0, 715}},
    };
    for (const Case& c : cases) {
        panel->showPrepare();
        const QPointF press(40, 20);
        panel->mouseDown(press);
        panel->mouseDragged(press + c.by);
        EXPECT_EQ(panel->frame(), QRectF(c.origin, QSizeF(280, 185))) << c.by.x() << "," << c.by.y();
        EXPECT_EQ(panel->currentLocation, press + c.by);
    }

    // Qt's events, y down: 30 right and 10 up from a press on a hint line.
    panel->showPrepare();
    sendMouse(panel, QEvent::MouseButtonPress, {40, 80}, Qt::LeftButton);
    EXPECT_EQ(panel->startLocation, QPointF(40, 105));
    sendMouse(panel, QEvent::MouseMove, {70, 70}, Qt::LeftButton);
    EXPECT_EQ(panel->frame().topLeft(), QPointF(610, 367));
    // Moves without a button held do not drag.
    sendMouse(panel, QEvent::MouseMove, {170, 10}, Qt::NoButton);
    EXPECT_EQ(panel->frame().topLeft(), QPointF(610, 367));
}

TEST_F(PrepareTest, DrawsTheTitleBandTheFrameAndTheCloseIcon)
{
    panel->showPrepare();
    const QImage image = panel->grab().toImage();
    ASSERT_EQ(image.size(), QSize(280, 185));
    // y down: the title band is the top 30 rows.
    const QColor background = blend(QColor(208, 235, 255, 220), Qt::white);
    const QColor band = blend(QColor(44, 112, 183, 185), background);
    EXPECT_TRUE(near(image.pixelColor(100, 5), band, 2));
    EXPECT_TRUE(near(image.pixelColor(100, 170), background, 2));
    // The frame and the separator, 0.9 wide in RGB 47, 71, 82 at 230/255.
    for (const QPoint p : {QPoint(100, 184), QPoint(0, 100), QPoint(279, 100), QPoint(100, 30)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_LT(c.red(), background.red() - 60) << p.x() << "," << p.y();
    }
    // The close icon: a plain cross, a red disc under the pointer.
    const QPoint inDisc(253 + 4, 185 - 160 - 20 + 10);
    EXPECT_TRUE(near(image.pixelColor(inDisc), band, 2));
    panel->cancelButton->setIsHover(true);
    const QColor hovered = panel->grab().toImage().pixelColor(inDisc);
    EXPECT_GT(hovered.red(), 200);
    EXPECT_LT(hovered.green(), 110);

    // Both hint lines in RGB 33, 33, 33: their darkest pixels.
    for (QLabel* hint : {panel->infoShow, line("hint2")}) {
        const QRect r = hint->geometry() & image.rect();
        int darkest = 255;
        QColor seen;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).red() < darkest) {
                    darkest = image.pixelColor(x, y).red();
                    seen = image.pixelColor(x, y);
                }
        EXPECT_TRUE(near(seen, QColor(33, 33, 33), 12)) << seen.name().toStdString();
    }
}

TEST_F(PrepareTest, OneInstanceMadeKeyAtItsFirstShowing)
{
    EXPECT_EQ(PrepareWindow::shareInstance(), panel);
    EXPECT_TRUE(keyAtFirstShowing);
    // Later showings bring it to the front without the keyboard.
    fake.activations.clear();
    panel->showPrepare();
    panel->hide();
    panel->showPrepare();
    EXPECT_TRUE(fake.activations.isEmpty());
    EXPECT_TRUE(panel->canBecomeKeyWindow());
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace zc::test
