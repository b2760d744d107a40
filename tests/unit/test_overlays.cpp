// The size label and the magnifier: where they go, what the readout names
// over a screenshot whose every pixel encodes its own coordinates, and what
// a frame shows of them.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/Magnifier.h"
#include "canvas/Records.h"

namespace zc::test {

using namespace overlay;

namespace {

// Column and row folded into the three channels; unique up to 4095 x 4095.
QRgb coordinateColour(int column, int row)
{
    return qRgb(column & 0xff, row & 0xff, ((column >> 8) & 0xf) << 4 | ((row >> 8) & 0xf));
}

QImage coordinateImage(int widthPx, int heightPx, qreal scale)
{
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    for (int y = 0; y < heightPx; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < widthPx; ++x)
            line[x] = coordinateColour(x, y);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

TEST(MagnifierReadout, NamesThePixelUnderThePointer)
{
    // A screen of 500 x 900 points.
    constexpr qreal W = 500, H = 900;
    struct Case {
        double scale;
        QPointF point;
        int shownX, shownYt;
        QPoint pixel; // (-1, -1): no colour, black
        bool logged;
    };
    const Case cases[] = {
        {2, {100.3, 200.7}, 100, 699, {200, 1398}, false}, // X 100.3, xi 100, Yt 699
        {1, {100.3, 200.7}, 100, 699, {100, 699}, false},
        {1, {10.7, 20.2}, 10, 880, {11, 880}, false},      // xi rounds, the shown x does not
        {2, {10.7, 20.2}, 10, 880, {22, 1760}, false},
        {1, {0, 899.6}, 0, 0, {0, 0}, false},              // top row
        {2, {0, 899.5}, 0, 0, {0, 0}, false},
        {1, {250, 0.4}, 250, 900, {-1, -1}, false},        // bottom edge: Yt = H, no colour, no log
        {2, {250, -7}, 250, 900, {-1, -1}, false},         // below the screen counts as the bottom edge
        {1, {250, 905}, 250, 0, {250, 0}, false},          // above the top: Yt clamps to 0
        {1, {-12, 450}, 0, 450, {0, 450}, false},          // left of the screen: X clamps to 0
        {1, {499.4, 450}, 499, 450, {499, 450}, false},    // last column
        {2, {499.4, 450}, 499, 450, {998, 900}, false},
        {1, {499.6, 450}, 499, 450, {-1, -1}, false},      // far edge: xi = W, outside the bitmap
        {1, {500.6, 450}, 500, 450, {-1, -1}, true},       // xi > W: out of range, logged
        {2, {640, 10}, 640, 890, {-1, -1}, true},
    };
    for (double scale : {1.0, 2.0}) {
        const QImage image = coordinateImage(int(W * scale), int(H * scale), scale);
        for (const Case& c : cases) {
            if (c.scale != scale)
                continue;
            SCOPED_TRACE(testing::Message() << "scale " << scale << " at " << c.point.x() << "," << c.point.y());
            const Readout r = readout(c.point, W, H, image, scale);
            EXPECT_EQ(r.x, c.shownX);
            EXPECT_EQ(r.yt, c.shownYt);
            EXPECT_EQ(r.outOfRange, c.logged);
            EXPECT_EQ(r.pixel, c.pixel);
            const QColor expected = c.pixel.x() < 0 ? QColor(0, 0, 0) : QColor(coordinateColour(c.pixel.x(), c.pixel.y()));
            EXPECT_EQ(r.colour, expected);
        }
    }
    // Without a bitmap every position is out of range.
    const Readout none = readout(QPointF(10, 10), W, H, QImage(), 1);
    EXPECT_TRUE(none.outOfRange);
    EXPECT_EQ(none.colour, QColor(0, 0, 0));
}

TEST(MagnifierReadout, TextNamesThePositionAndTheColourInHex)
{
    // A 500 x 900 point screen at scale 2 whose pixels are known colours.
    constexpr qreal W = 500, H = 900;
    QImage image(1000, 1800, QImage::Format_RGB32);
    image.fill(qRgb(0x12, 0x34, 0x56));
    image.setDevicePixelRatio(2);
    struct Case {
        QPointF point;
        QRgb pixel;        // put at the pixel the readout reads
        const char* position;
        const char* colour;
    };
    const Case cases[] = {
        {{100.3, 200.7}, qRgb(255, 0, 0), "(100, 699)", "RGB:#ff0000"},
        {{100.3, 200.7}, qRgb(0, 0, 255), "(100, 699)", "RGB:#0000ff"},
        {{10.7, 20.2}, qRgb(0, 255, 0), "(10, 880)", "RGB:#00ff00"},
        {{250, 450}, qRgb(0x0a, 0xbc, 0x05), "(250, 450)", "RGB:#0abc05"},
        {{0, 899.6}, qRgb(255, 255, 255), "(0, 0)", "RGB:#ffffff"},
        {{250, 0.2}, qRgb(255, 255, 255), "(250, 900)", "RGB:#000000"}, // bottom edge: no colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const Readout at = readout(c.point, W, H, image, 2);
        QImage painted = image;
        if (at.pixel.x() >= 0)
            painted.setPixel(at.pixel, c.pixel);
        const ReadoutText text = readoutText(readout(c.point, W, H, painted, 2));
        EXPECT_EQ(text.position, QString::fromLatin1(c.position));
        EXPECT_EQ(text.colour, QString::fromLatin1(c.colour));
    }
}

TEST(SizeLabel, SitsAboveTheRegionOrUnderItsTop)
{
    constexpr qreal H = 900;
    struct Case {
        QRectF region;
        QPoint origin;
    };
    const Case cases[] = {
        {{100, 100, 120.9, 80.2}, {102, 188}},  // int(100 + 80.2 + 8)
        {{100.7, 600, 300, 280}, {102, 888}},
        {{10, 590, 200, 300}, {12, 898}},       // top 10 under the screen top: above, partly off screen
        {{10, 600, 200, 300}, {12, 872}},       // top at the screen top: inside, under the top edge
        {{10, 593, 200, 299.5}, {12, 900}},     // bottom exactly at the screen height still goes above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.x() << "," << c.region.y() << "," << c.region.width() << ","
                                        << c.region.height());
        EXPECT_EQ(sizeLabelOrigin(c.region, H), c.origin);
    }
    EXPECT_FALSE(hasSizeLabel(QRectF(10, 10, 0.5, 40)));
    EXPECT_FALSE(hasSizeLabel(QRectF(10, 10, -0.9, 40)));
    EXPECT_TRUE(hasSizeLabel(QRectF(10, 10, 1, 0)));
}

TEST(MagnifierPlacement, BesideThePointerOrBesideTheRegion)
{
    constexpr qreal W = 1440;
    struct Case {
        int drawType;
        QPointF point;
        QRectF region;
        int B;
        QPoint origin;
    };
    const QRectF anyRegion(300, 300, 200, 100);
    const Case cases[] = {
        {0, {500.7, 500.2}, anyRegion, 150, {505, 325}},  // right of and below the pointer
        {0, {500.7, 500.2}, anyRegion, 132, {505, 343}},
        {0, {1340, 500}, anyRegion, 150, {1191, 325}},    // 100 from the right edge: to the left
        {0, {1291, 500}, anyRegion, 150, {1296, 325}},    // 1291 + 149 = W still fits
        {0, {1291.5, 500}, anyRegion, 150, {1142, 325}},
        {0, {700, 100}, anyRegion, 150, {705, 125}},      // 100 above the bottom: above the pointer
        {0, {700, 175}, anyRegion, 150, {705, 0}},        // 175 - 150 = 25 is not under 25: below, at 0
        {0, {700, 176}, anyRegion, 150, {705, 1}},        // 176 - 150 - 25
        {1, {0, 0}, {100, 200, 300, 100}, 150, {400, 199}},
        {1, {0, 0}, {1000, 200, 340, 100}, 150, {856, 199}}, // 100 from the right edge: left of the region
        {1, {0, 0}, {50, 200, 1290, 100}, 150, {1, 199}},    // then a region from x = 50 gives left 1
        {1, {0, 0}, {144, 0, 1290, 100}, 150, {1, 1}},       // left 0 becomes 1; a region at the bottom: 1
        {1, {0, 0}, {1000, 0.5, 296, 100}, 132, {1296, 1}},  // int(y) 0 counts as the bottom
        {7, {0, 0}, {100, 1.5, 300, 100}, 150, {400, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DrawType " << c.drawType << " point " << c.point.x() << ","
                                        << c.point.y() << " region x " << c.region.x());
        EXPECT_EQ(magnifierOrigin(c.drawType, c.point, c.region, W, c.B), c.origin);
    }
    EXPECT_EQ(zoomSource(QPointF(100.9, 50.5)), QRect(83, 40, 35, 21));
    EXPECT_EQ(zoomSource(QPointF(3, 2)), QRect(-14, -8, 35, 21));
}

namespace {

constexpr qreal kW = 600, kH = 400;

class OverlayFrameTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        fake.screenList = {ScreenInfo{QRectF(0, 0, kW, kH), 1.0}};
        view = std::make_unique<CaptureView>(QRectF());
        view->setScreenRect(QRectF(0, 0, kW, kH));
    }
    void grab(qreal scale)
    {
        screenshot = coordinateImage(int(kW * scale), int(kH * scale), scale);
        freeze(*view, screenshot);
        view->m_screenScale = scale;
        view->captureState = kStateChosen;
    }
    std::unique_ptr<CaptureView> view;
    QImage screenshot;
};

} // namespace

TEST_F(OverlayFrameTest, MagnifierShowsCrispZoomCrosshairAndBox)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        grab(scale);
        view->setDrawImageRect(QRectF(50, 50, 200, 100));
        view->captureParam.DrawType = 0;
        const QPointF pointer(300.4, 250.6);
        view->setImagePaint(pointer, true);
        const QImage frame = render(*view, scale);
        // Box: left int(cx) + 5 = 305, bottom int(cy) - 150 - 25 = 75, top 225.
        const int left = 305, bottom = 75, top = 225;

        // The zoom: 35 x 21 points from (283, 240) blown up into
        // (306, 137, 144, 88), each source pixel a block of one colour.
        // `under` is the screenshot pixel a zoom position shows, or one of
        // its neighbours where the position lies on a block's edge.
        const auto shows = [&](const QPointF& d, const QColor& over, int tolerance) {
            const QColor got = pixelAt(frame, QPointF(left + 1 + d.x(), top - 88 + d.y()), kH);
            const qreal sx = 283 + d.x() * 35 / 144, sy = 240 + d.y() * 21 / 88;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const QColor under = pixelAt(screenshot, QPointF(sx + dx * 0.3 / scale, sy + dy * 0.3 / scale), kH);
                    if (near(got, over.alpha() ? blend(over, under) : under, tolerance))
                        return true;
                }
            return false;
        };
        for (const QPointF& d : {QPointF(0.3, 0.3), QPointF(20.5, 10.5), QPointF(140.2, 84.2), QPointF(100.7, 30.1)})
            EXPECT_TRUE(shows(d, QColor(0, 0, 0, 0), 0)) << d.x() << "," << d.y();
        // Crosshair, RGB 255, 125, 65 at alpha 150 over the zoom: a vertical
        // line 4 wide at left + 72 and a horizontal one at top - 44.
        const QColor cross(255, 125, 65, 150);
        EXPECT_TRUE(shows(QPointF(71.25, 67.75), cross, 3)) << "vertical";
        EXPECT_TRUE(shows(QPointF(30.25, 43.75), cross, 3)) << "horizontal";
        EXPECT_FALSE(shows(QPointF(30.25, 60.25), cross, 3)) << "off the crosshair";
        // Info area: black at alpha 210 over the dimmed screen, away from
        // the texts.
        const QPointF infoSpot(left + 140.25, bottom + 30.25);
        EXPECT_TRUE(near(pixelAt(frame, infoSpot, kH), blend(QColor(0, 0, 0, 210), scaled(pixelAt(screenshot, infoSpot, kH), 0.67)), 3));
        // With the logo line the box is 150 high; without it 132, its top
        // staying 25 points under the pointer.
        const QPointF lowSpot(left + 140.25, bottom + 5.25);
        EXPECT_TRUE(near(pixelAt(frame, lowSpot, kH), blend(QColor(0, 0, 0, 210), scaled(pixelAt(screenshot, lowSpot, kH), 0.67)), 3));
        view->captureParam.SetMagnifierLogoText.clear();
        const QImage noLogo = render(*view, scale);
        EXPECT_TRUE(near(pixelAt(noLogo, lowSpot, kH), scaled(pixelAt(screenshot, lowSpot, kH), 0.67), 2));
        EXPECT_TRUE(near(pixelAt(noLogo, QPointF(left + 140.25, 93 + 5.25), kH),
                         blend(QColor(0, 0, 0, 210), scaled(pixelAt(screenshot, QPointF(left + 140.25, 98.25), kH), 0.67)), 3));
        view->captureParam.initDefaultValue();
    }
}

TEST_F(OverlayFrameTest, ZoomIsBlackOutsideTheScreen)
{
    grab(1);
    view->setDrawImageRect(QRectF(50, 50, 200, 100));
    view->setImagePaint(QPointF(3, 350), true); // 14 points of the patch left of the screen
    const QImage frame = render(*view, 1);
    // Box at (8, 175); zoom (9, 237, 144, 88); the patch starts at x = -14.
    EXPECT_EQ(pixelAt(frame, QPointF(9 + 10.5, 237 + 5.5), kH), QColor(0, 0, 0));
    EXPECT_NE(pixelAt(frame, QPointF(9 + 100.5, 237 + 5.5), kH), QColor(0, 0, 0));
}

TEST_F(OverlayFrameTest, ReadoutOutOfRangeIsLoggedAndDrawingGoesOn)
{
    grab(1);
    view->setDrawImageRect(QRectF(50, 50, 200, 100));
    view->setImagePaint(QPointF(kW + 1, 200), true);
    render(*view, 1);
    EXPECT_TRUE(fake.logLines.contains(QStringLiteral("wrong index: y:200, x:601, width:600.000000, height:400.000000\n")))
        << fake.logLines.join(u'|').toStdString();
    fake.logLines.clear();
    view->setImagePaint(QPointF(100, 0.2), true); // bottom edge: no colour, no line
    render(*view, 1);
    EXPECT_TRUE(fake.logLines.isEmpty());
}

TEST_F(OverlayFrameTest, SizeLabelBoxAndNoLabelForAThinRegion)
{
    grab(1);
    view->setImagePaint(QPointF(), false);
    view->setDrawImageRect(QRectF(100, 100, 120.9, 80.2));
    const QImage frame = render(*view, 1);
    // Label (102, 188, 70, 20): black at alpha 210 away from the text.
    const QPointF inLabel(102 + 66.5, 188 + 10.5);
    EXPECT_TRUE(near(pixelAt(frame, inLabel, kH), blend(QColor(0, 0, 0, 210), scaled(pixelAt(screenshot, inLabel, kH), 0.67)), 3));
    // Some white text inside the label's text area.
    int white = 0;
    for (int dx = 0; dx < 60; ++dx)
        for (int dy = 0; dy < 14; ++dy)
            white += pixelAt(frame, QPointF(107.5 + dx, 191.5 + dy), kH).lightness() > 200;
    EXPECT_GT(white, 10);

    // Without a label the place above the region is the dimmed screen.
    view->setDrawImageRect(QRectF(100, 100, 0.5, 80.2));
    const QImage thin = render(*view, 1);
    EXPECT_TRUE(near(pixelAt(thin, inLabel, kH), scaled(pixelAt(screenshot, inLabel, kH), 0.67), 2));
}

TEST_F(OverlayFrameTest, NegativeRegionSizeIsZeroedByTheMagnifier)
{
    grab(1);
    view->setDrawImageRect(QRectF(100, 100, -20, 30));
    view->setImagePaint(QPointF(200, 200), true);
    render(*view, 1);
    EXPECT_EQ(view->getDrawRect(), QRectF(100, 100, 0, 0));
}

} // namespace zc::test

namespace zc::test {

// The build's default logo lines (Chinese, English, and the one before the
// first request) end inside the magnifier's box, at 1x and at 2x: the ink of
// the line, found as what differs from a blank logo line, stops a point
// short of the box's frame.
TEST_F(OverlayFrameTest, DefaultLogoLinesEndInsideTheBox)
{
    const QString texts[] = {defaultMagnifierLogoText(false), defaultMagnifierLogoText(true), startMagnifierLogoText()};
    for (qreal scale : {1.0, 2.0}) {
        grab(scale);
        view->setDrawImageRect(QRectF(50, 50, 200, 100));
        view->captureParam.DrawType = 0;
        view->setImagePaint(QPointF(300.4, 250.6), true);
        // Box: left 305, bottom 75, 144 x 150; the logo line from bottom + 38 up.
        const int left = 305, bottom = 75;
        view->captureParam.SetMagnifierLogoText = QStringLiteral(" ");
        const QImage blank = render(*view, scale);
        for (const QString& text : texts) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ": " << text.toStdString());
            view->captureParam.SetMagnifierLogoText = text;
            const QImage frame = render(*view, scale);
            // Device rows of the points bottom + 38 to bottom + 60, from the top.
            const int firstRow = qRound((kH - (bottom + 60)) * scale), lastRow = qRound((kH - (bottom + 38)) * scale);
            int inkLeft = frame.width(), inkRight = -1;
            for (int y = firstRow; y < lastRow; ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (frame.pixel(x, y) != blank.pixel(x, y)) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
            ASSERT_GE(inkRight, 0) << "no logo line drawn";
            EXPECT_GE(inkLeft / scale, left + 4.0);
            EXPECT_LE((inkRight + 1) / scale, left + kBoxWidth - 1.0) << "the line ends at " << (inkRight + 1) / scale - left;
        }
    }
}

} // namespace zc::test
