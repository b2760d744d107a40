// The delegate's main-interface objects: made once and kept, the popover's
// transient closing, and the test module's capture windows of its own.
#include "EventLoop.h"
#include "Fixture.h"

#include "editor/CaptureWindow.h"
#include "shell/MainInterface.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace zc::test {

using MainInterfaceTest = PlatformTest;

TEST_F(MainInterfaceTest, MadeOnFirstRequestAndKept)
{
    AppDelegate delegate;
    QMenu* menu = delegate.mainMenu();
    EXPECT_EQ(delegate.mainMenu(), menu);
    EXPECT_EQ(menu->title(), QStringLiteral("xxxx"));

    Popover* popover = delegate.popover();
    EXPECT_EQ(delegate.popover(), popover);
    EXPECT_EQ(popover->behavior(), Popover::Transient);
    EXPECT_FALSE(popover->isShown());

    StatusItem* item = delegate.statusItem();
    EXPECT_EQ(delegate.statusItem(), item);
    EXPECT_EQ(item->length(), -1);
    EXPECT_TRUE(item->highlightMode());
    EXPECT_EQ(item->image().size(), QSize(16, 16));
    // No tray on this desktop: made, not shown.
    EXPECT_FALSE(item->isShown());

    EXPECT_EQ(delegate.userViewController(), nullptr);
}

TEST_F(MainInterfaceTest, SettersKeepTheNewObjectAndReleaseTheOldOne)
{
    AppDelegate delegate;
    QPointer<ViewController> first = new ViewController;
    delegate.setUserViewController(first);
    EXPECT_EQ(delegate.userViewController(), first);
    delegate.setUserViewController(first); // the same object again stays
    ASSERT_FALSE(first.isNull());
    auto* second = new ViewController;
    delegate.setUserViewController(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(delegate.userViewController(), second);

    QPointer<QMenu> made = delegate.mainMenu();
    auto* menu = new QMenu(QStringLiteral("other"));
    delegate.setMainMenu(menu);
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(delegate.mainMenu(), menu);
}

TEST_F(MainInterfaceTest, TheDelegateOfTheApplication)
{
    AppDelegate delegate;
    TempDir dir;
    // An ignored request: the launch goes through without a capture.
    const QString params = dir.write(QStringLiteral("p.json"), R"({"CmdType": -1})");
    delegate.applicationDidFinishLaunching({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,,,0,0,0,0,0,0").arg(params)});
    EXPECT_EQ(AppDelegate::APP(), &delegate);
}

// Transient: a press outside closes it, in this application through the
// popup's own handling and in another one through the delegate's monitor.
TEST_F(MainInterfaceTest, TheTransientPopoverClosesOnAClickOutside)
{
    AppDelegate delegate;
    TempDir dir;
    const QString params = dir.write(QStringLiteral("p.json"), R"({"CmdType": -1})");
    delegate.applicationDidFinishLaunching({QStringLiteral("zc"), QStringLiteral("startfromlocal,%1,,,0,0,0,0,0,0").arg(params)});
    ASSERT_TRUE(fake.globalMouseDown);

    QWidget anchor;
    anchor.setGeometry(100, 100, 300, 200);
    anchor.show();
    Popover* popover = delegate.popover();

    popover->showRelativeToRect(QRect(10, 10, 40, 20), &anchor);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(popover->contentView()->pos(), anchor.mapToGlobal(QPoint(10, 29)));
    fake.globalMouseDown();
    EXPECT_FALSE(popover->isShown());

    popover->showRelativeToRect(QRect(10, 10, 40, 20), &anchor);
    ASSERT_TRUE(spinUntil([&] { return popover->isShown(); }));
    // A press far from the popover, on the anchor's window.
    QTest::mouseClick(anchor.windowHandle(), Qt::LeftButton, {}, QPoint(250, 180));
    EXPECT_TRUE(spinUntil([&] { return !popover->isShown(); }));

    // A press inside leaves it open.
    popover->showRelativeToRect(QRect(10, 10, 40, 20), &anchor);
    ASSERT_TRUE(spinUntil([&] { return popover->isShown(); }));
    QTest::mouseClick(popover->contentView()->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isShown());
    popover->close();

    // Application-defined: only closing it closes it (and the monitor).
    popover->setBehavior(Popover::ApplicationDefined);
    popover->showRelativeToRect(QRect(10, 10, 40, 20), &anchor);
    ASSERT_TRUE(spinUntil([&] { return popover->isShown(); }));
    QTest::mouseClick(anchor.windowHandle(), Qt::LeftButton, {}, QPoint(250, 180));
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isShown());
    fake.globalMouseDown();
    EXPECT_FALSE(popover->isShown());
}

TEST_F(MainInterfaceTest, TheTestButtonOpensCaptureWindowsOfItsOwn)
{
    ViewController controller;
    QWidget* view = controller.view();
    EXPECT_EQ(controller.view(), view);
    QPushButton* button = controller.captureButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("截屏"));
    // Centred: (width / 2 - 30, height / 2 - 20) in a view of 480 x 270.
    ASSERT_EQ(view->size(), QSize(480, 270));
    EXPECT_EQ(button->geometry(), QRect(210, 115, 60, 40));

    QKScreenCaptureModule* module = QKScreenCaptureModule::shareInstance();
    EXPECT_EQ(QKScreenCaptureModule::shareInstance(), module);
    const qsizetype grabs = fake.captures.size();

    button->click();
    QPointer<CaptureWindow> first = module->myWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(first.data(), CaptureWindow::shareInstance());
    EXPECT_TRUE(first->isVisible());
    // (100, 100) from the bottom left of the fake's 1440 x 900 screen.
    EXPECT_EQ(first->geometry(), QRect(100, 900 - 100 - 600, 600, 600));
    EXPECT_EQ(fake.logLines.mid(fake.logLines.size() - 2),
              QStringList({QStringLiteral("capture enter."), QStringLiteral("capture leave.")}));

    controller.capture(nullptr);
    EXPECT_TRUE(first.isNull()) << "the first window is released when the second is stored";
    ASSERT_NE(module->myWindow(), nullptr);
    EXPECT_TRUE(module->myWindow()->isVisible());
    // No request, no grab, no result.
    EXPECT_EQ(fake.captures.size(), grabs);
    EXPECT_TRUE(g_dicCaptureResult.isEmpty());
}

} // namespace zc::test
