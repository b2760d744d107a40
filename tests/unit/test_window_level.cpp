// Status-level windows on the offscreen platform: the window flags, and the
// placement on a frame in global bottom-left coordinates.
#include "Fixture.h"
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
    setFrame(&w, c.frame);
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

} // namespace
} // namespace zc
