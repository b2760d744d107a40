#pragma once
// A fresh capture window and its canvas, and small helpers to render the
// canvas offscreen.
#include "Fixture.h"

#include "canvas/CaptureView.h"
#include "editor/CaptureWindow.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace zc::test {

class EditorTest : public PlatformTest {
protected:
    void SetUp() override;
    CaptureView* view = nullptr;
};

// The bars built and placed as the region release leaves them (toolbar
// shown, colour bar hidden, "16pt" selected) for the window's region; and
// dropped again, so that the next test builds its own.
void buildBars(CaptureWindow& window);
void dropBars(CaptureWindow& window);

// A plain white screen of the size in points at the scale, the region
// chosen with its handles shown, a red pen of size 2, the bars built.
void chooseRegionOnWhite(FakePlatform& fake, CaptureWindow& window, const QSizeF& screen, qreal scale,
                         const QRectF& region);

// A known screenshot: every pixel differs from its neighbours.
QImage patternImage(int widthPx, int heightPx, qreal scale);
// The screenshot dimmed as the grab dims it: black at alpha 0.33, source-atop.
QImage dimmedImage(const QImage& image);
// Gives the canvas the frozen images of a grab of the given screenshot.
void freeze(CaptureView& view, const QImage& screenshot);

// The canvas composed into an image at the given scale; pixels no drawing
// reached keep the sentinel colour.
QImage render(CaptureView& view, qreal scale);
inline const QColor kSentinel(1, 254, 3);

// The pixel that holds the y-up point of a space of the given height.
QColor pixelAt(const QImage& image, const QPointF& point, qreal spaceHeight);

// A canvas of its own on one screen of the given size in points, scale 1.
std::unique_ptr<CaptureView> canvasOnScreen(FakePlatform& fake, qreal width, qreal height);

// A scribble of n points that crosses itself many times.
std::vector<QPointF> scribble(int n, const QPointF& centre, qreal radius);

// Each channel within `tolerance` of the expected one.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 1);
// The colour scaled by a factor, as dimming does.
QColor scaled(const QColor& c, double factor);
// `over` at its alpha over an opaque `under`.
QColor blend(const QColor& over, const QColor& under);

// The quantisation tables of a JPEG (its DQT segments), 64 values each in
// the order stored; empty when the data holds none. At quality 100 every
// value is 1.
std::vector<std::vector<int>> jpegQuantTables(const QByteArray& jpeg);

// Which of the window's cursors is set: "arrow", or the cursor's name.
std::string cursorName(const CaptureWindow& window);

} // namespace zc::test
