// Status-level windows on the offscreen platform: the window flags, the
// placement on a frame in global bottom-left coordinates, and what the
// capture window asks of the platform's window levels.
#include "EditorFixture.h"
#include "platform/WindowLevel.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace zc {
namespace {

class WindowLevel : public test::PlatformTest {};

TEST_F(WindowLevel, asksForNoFrameAndTheTopWithoutTheWindowManager)
{
    QWidget w;
    applyStatusWindowLevel(&w);
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(w.isWindow());
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::X11BypassWindowManagerHint);
}

struct FrameCase {
    const char* name;
    QRectF frame; // global bottom-left; the fake's primary screen is 1440 x 900
    QRect qt;     // Qt's global top-left geometry
};

class WindowLevelFrames : public WindowLevel, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WindowLevelFrames, placesTheWindowExactlyOnTheFrame)
{
    const FrameCase& c = GetParam();
    QWidget w;
    applyStatusWindowLevel(&w);
    setWindowFrame(&w, c.frame);
    EXPECT_EQ(w.geometry(), c.qt);
    EXPECT_EQ(qtGeometryForFrame(c.frame), c.qt);
    EXPECT_EQ(frameFromQtGeometry(c.qt), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowLevelFrames,
    ::testing::Values(FrameCase{"primary", QRectF(0, 0, 1440, 900), QRect(0, 0, 1440, 900)},
                      FrameCase{"taller_on_the_right", QRectF(1440, 0, 1920, 1080), QRect(1440, -180, 1920, 1080)},
                      FrameCase{"above", QRectF(0, 900, 1280, 720), QRect(0, -720, 1280, 720)},
                      FrameCase{"below_on_the_left", QRectF(-800, -600, 800, 600), QRect(-800, 900, 800, 600)}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Fractional frames: each edge goes to the nearest pixel, so two frames that
// share an edge share it on the screen too (no overlap, no gap), whichever
// way a window is placed.
TEST_F(WindowLevel, roundsEachEdgeToTheNearestPixel)
{
    struct Case { QRectF frame; QRect qt; };
    const Case cases[] = {
        {QRectF(10.4, 20.6, 100.2, 50.5), QRect(10, 829, 101, 50)},
        {QRectF(0, 0, 100.5, 10), QRect(0, 890, 101, 10)},
        {QRectF(100.5, 0, 100, 10), QRect(101, 890, 100, 10)},
        {QRectF(-0.6, 0, 1.2, 10), QRect(-1, 890, 2, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.frame));
        EXPECT_EQ(qtGeometryForFrame(c.frame), c.qt);
        QWidget w;
        setWindowFrame(&w, c.frame);
        EXPECT_EQ(w.geometry(), c.qt);
        EXPECT_EQ(windowFrame(&w), frameFromQtGeometry(c.qt));
    }
}

// Where Qt's global coordinates do not start at the primary screen (no
// monitor at the X root's origin), frames still count from the primary
// screen's bottom left.
TEST_F(WindowLevel, framesCountFromThePrimaryScreenWhereverItLies)
{
    struct Case { QPoint origin; QRectF frame; QRect qt; };
    const Case cases[] = {
        {QPoint(0, 180), QRectF(0, 0, 1440, 900), QRect(0, 180, 1440, 900)},
        {QPoint(0, 180), QRectF(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080)},
        {QPoint(1280, 0), QRectF(0, 0, 1440, 900), QRect(1280, 0, 1440, 900)},
        {QPoint(1280, 0), QRectF(-1280, 56, 1280, 1024), QRect(0, -180, 1280, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.frame));
        fake.primaryQtOrigin = c.origin;
        EXPECT_EQ(qtGeometryForFrame(c.frame), c.qt);
        QWidget w;
        setWindowFrame(&w, c.frame);
        EXPECT_EQ(w.geometry(), c.qt);
        EXPECT_EQ(windowFrame(&w), c.frame);
    }
    // The rounding comes after the move: the same edges as at the origin.
    fake.primaryQtOrigin = QPoint(1280, 0);
    EXPECT_EQ(qtGeometryForFrame(QRectF(100.5, 0, 100, 10)), QRect(1381, 890, 100, 10));
}

// The capture window goes to the status level before it is first shown, and
// is activated whenever an interactive capture shows it; the automatic modes
// never show or activate it. The grab reads the window list's layers and
// bounds only: no names, in any mode.
class CaptureAsksThePlatform : public test::EditorTest {};

TEST_F(CaptureAsksThePlatform, levelledOnceActivatedOnlyWhenShownAndNoWindowNames)
{
    g_bServerMode = false;
    window->hide();
    window->setWindowFlags(Qt::Window); // not yet at the status level
    window->m_windowrctList.clear();
    window->doCapture();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(fake.statusLevelWindows, QList<const QWidget*>{window});
    EXPECT_EQ(fake.activations, QList<const QWidget*>{window});
    EXPECT_TRUE(window->windowFlags() & Qt::X11BypassWindowManagerHint);

    window->hide();
    window->doCapture();
    EXPECT_EQ(fake.statusLevelWindows.size(), 1); // the level stays
    EXPECT_EQ(fake.activations.size(), 2);
    window->hide();

    test::TempDir dir;
    window->setCaptureParam(Request{{"AutoCaptureFlag", 2}, {"DataSavePath", dir.path(QStringLiteral("r.json"))}});
    EXPECT_THROW(window->doCapture(), ProcessExit) << fake.logLines.join(u'\n').toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fake.activations.size(), 2);
    // Windows are proposed only in a shown capture: the automatic one asks for none.
    EXPECT_EQ(fake.windowListDetails, QList<WindowDetail>(2, WindowDetail::LayerAndBounds));

    // The permission test needs to know only whether the windows can be read.
    fake.windowListDetails.clear();
    g_bScreenRecordPermitted = false;
    EXPECT_TRUE(window->ScreeningRecordPermissionCheck());
    EXPECT_EQ(fake.windowListDetails, QList<WindowDetail>{WindowDetail::Readability});
}

} // namespace
} // namespace zc
