// The canvas: the frame it composes from a known screenshot, the hit test
// of its handles and the screen questions.
#include "EditorFixture.h"

#include "platform/ViewFrames.h"

namespace zc::test {

namespace {

// Renders a CaptureView over a generated 400 x 300 pattern and compares single pixels with the
// screenshot, its dimmed copy or a flat colour. The fixture places the view on the fake platform,
// and grab() freezes a screenshot into it and sets the region; a test then changes state and
// colours and calls render(). Points count upwards from the bottom left, so helpers that read
// images take H. Render order matters for the hit test, which answers from paths left by the
// previous frame. The last tests ask about screens, construction and reset, and compare no pixels.
constexpr qreal W = 400, H = 300;
// The right edge lies at x = 220 and the top edge at y = 170, with the bottom left corner at (100,
// 80). The expected points and strips below are worked out from these numbers, so a change here
// means recalculating them.
const QRectF kRegion(100, 80, 120, 90);

// The handle centres of kRegion as the handle table gives them.
const QPointF kHandleCentres[8] = {
    {100, 80}, {100, 125}, {100, 170}, {160, 170}, {220, 170}, {220, 125}, {220, 80}, {160, 80},
};

class CanvasTest : public PlatformTest {
protected:
    // GoogleTest calls just the most derived SetUp, so the base version has to be called by hand,
    // and first, because canvasOnScreen() works on the fake platform.
    void SetUp() override
    {
        PlatformTest::SetUp();
        view = canvasOnScreen(fake, W, H);
    }
    // A grab at the scale, with the region chosen.
    void grab(qreal scale, const QRectF& region = kRegion)
    {
        // The size is in pixels: at scale 2 the same 400 x 300 points are backed by 800 x 600
        // pixels, which lets the tests keep their point coordinates at both scales.
        screenshot = patternImage(int(W * scale), int(H * scale), scale);
        freeze(*view, screenshot);
        view->setDrawImageRect(region);
    }
    QColor original(const QPointF& p) const { return pixelAt(screenshot, p, H); }
    // Reads the view's own darkImage instead of dimming a colour again, so a frame pixel can be
    // compared for exact equality, without the rounding of a second calculation.
    QColor dimmed(const QPointF& p) const { return pixelAt(view->darkImage.toImage(), p, H); }

    std::unique_ptr<CaptureView> view;
    QImage screenshot;
};

} // namespace

TEST_F(CanvasTest, DimmedOutsideOriginalInside)
{
    // At scale 2 a coordinate ending in .25 is the centre of a half-point pixel (20.25 * 2 =
    // 40.5), and at scale 1 it still lies clear of a pixel border, so the same points serve both
    // scales.
    const QPointF outside[] = {{20.25, 20.25}, {380.25, 280.25}, {90.25, 120.25}, {160.25, 175.25}, {230.25, 60.25}};
    const QPointF inside[] = {{110.25, 90.25}, {160.25, 125.25}, {210.25, 160.25}, {104.25, 84.25}};
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        grab(scale);
        const QImage frame = render(*view, scale);
        for (const QPointF& p : outside) {
            // Two checks on one pixel: the first ties the dimming to a factor of 0.67 within a
            // tolerance, the second shows that the frame takes the dimmed image unchanged.
            EXPECT_TRUE(near(pixelAt(frame, p, H), scaled(original(p), 0.67))) << p.x() << "," << p.y();
            EXPECT_EQ(pixelAt(frame, p, H), dimmed(p));
        }
        for (const QPointF& p : inside)
            EXPECT_EQ(pixelAt(frame, p, H), original(p)) << p.x() << "," << p.y();
    }
}

TEST_F(CanvasTest, RegionComesFromTheWorkingImageOnceShapesAreBakedIn)
{
    grab(1);
    // QImage detaches on writing, so the fill leaves the screenshot read by original() as it was.
    // The two images now differ, and the pixel tells which one the region was drawn from.
    view->currentImage.fill(QColor(9, 99, 199));
    const QPointF p(150.5, 120.5);
    EXPECT_EQ(pixelAt(render(*view, 1), p, H), original(p));
    view->isDrawCurrent = true;
    EXPECT_EQ(pixelAt(render(*view, 1), p, H), QColor(9, 99, 199));
}

TEST_F(CanvasTest, NothingOverTheDarkScreenWithoutTheFrozenImages)
{
    // Takes away one frozen image at a time. Without originImage the dimmed screen is still
    // painted; without darkImage nothing is, even though originImage is back after the second
    // grab, so the pixels keep kSentinel.
    grab(1);
    view->originImage = QImage();
    QImage frame = render(*view, 1);
    // The dimmed screen, but neither the region nor its outline.
    EXPECT_EQ(pixelAt(frame, QPointF(150.5, 120.5), H), dimmed(QPointF(150.5, 120.5)));
    // x = 100.25 lies on the region's left edge, where the outline would be, so this point shows
    // that the outline is left out together with the region.
    EXPECT_EQ(pixelAt(frame, QPointF(100.25, 120.5), H), dimmed(QPointF(100.25, 120.5)));

    grab(1);
    view->darkImage = DimmedScreen();
    frame = render(*view, 1);
    EXPECT_EQ(pixelAt(frame, QPointF(150.5, 120.5), H), kSentinel);
    EXPECT_EQ(pixelAt(frame, QPointF(100.25, 120.5), H), kSentinel);
}

TEST_F(CanvasTest, OutlineInTrackColourAndHandlesWhereTheTableSays)
{
    const QColor track = CaptureWindow::int2NSColor(0x00FF00);
    // Points on the four edges, a quarter along, either side of the line.
    const QPointF onOutline[] = {{99.75, 102.5},  {100.25, 102.5}, {130, 169.75}, {130, 170.25},
                                 {219.75, 147.5}, {220.25, 147.5}, {190, 79.75},  {190, 80.25}};
    grab(2);
    view->captureParam.TrackColor = track;
    view->captureState = 2;
    for (bool handles : {false, true}) {
        SCOPED_TRACE(handles ? "handles" : "no handles");
        view->setDrawDragPoints(handles);
        const QImage frame = render(*view, 2);
        for (const QPointF& p : onOutline)
            EXPECT_TRUE(near(pixelAt(frame, p, H), track)) << p.x() << "," << p.y();
        for (int i = 0; i < 8; ++i) {
            const QPointF c = kHandleCentres[i];
            EXPECT_EQ(view->dragRect[i], QRectF(c - QPointF(3, 3), QSizeF(6, 6))) << "handle " << i;
            // On the diagonal, 1.75 in x and y is about 2.5 from the centre, inside the oval's
            // radius of 3. Multiplied by 1.6 it becomes 2.8 in x and y, about 4 from the centre,
            // which is outside the oval and clear of the outline along the edges.
            for (const QPointF d : {QPointF(1.75, 1.75), QPointF(-1.75, 1.75), QPointF(1.75, -1.75), QPointF(-1.75, -1.75)}) {
                // A tolerance of 0 is enough because the sampled half-point pixel is wholly inside
                // the oval: its farthest corner is 2 out in x and y, about 2.83 from the centre.
                const bool isTrack = near(pixelAt(frame, c + d, H), track, 0);
                EXPECT_EQ(isTrack, handles) << "handle " << i << " inside its oval";
                // Just beyond the oval, off the outline.
                EXPECT_FALSE(near(pixelAt(frame, c + d * 1.6, H), track, 0)) << "handle " << i << " beyond";
            }
        }
    }
}

TEST_F(CanvasTest, TextStateDrawsTheTextBoxOutlineAndNoHandles)
{
    struct Case { int state; bool textShown; bool handles; bool textOutline; };
    // Handles belong to state 4 alone among these states. The text outline needs both state 5 and
    // a visible text box: the third row hides the box and the fourth changes the state, and either
    // one removes the outline.
    const Case cases[] = {
        {4, true, true, false}, {5, true, false, true}, {5, false, false, false}, {6, true, false, false},
    };
    // The outline is the rounded rectangle (tx, ty - 3, tw + 3, th + 6),
    // here (130, 97, 63, 36), stroked 2 wide: points on its four sides.
    const QRectF box(130, 100, 60, 30);
    // A stroke 2 wide reaches 1 to each side of its line. The left line at x = 130 is therefore
    // sampled at 129.25 and 130.75, and the right one, at 130 + 63 = 193, at 192.25.
    const QPointF onTextOutline[] = {{129.25, 115.5}, {130.75, 115.5}, {160.5, 133.25}, {192.25, 115.5}, {160.5, 96.75}};
    QWidget text(view.get());
    setViewFrame(&text, box);
    view->textView = &text;
    const QColor blue = CaptureWindow::int2NSColor(0xFF0000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        grab(2);
        // An alpha of 0.2 makes the border translucent, so the expected pixel is a blend over the
        // screenshot and not the plain colour. A border drawn opaque, or drawn twice, would fail.
        view->captureParam.EditBorderColor = QColor::fromRgbF(blue.redF(), blue.greenF(), blue.blueF(), 0.2f);
        view->captureState = c.state;
        view->setDrawDragPoints(true);
        text.setVisible(c.textShown);
        const QImage frame = render(*view, 2);
        // The selection outline in every state.
        EXPECT_TRUE(near(pixelAt(frame, QPointF(100.25, 102.5), H), QColor(Qt::red)));
        const QPointF onHandle = kHandleCentres[0] + QPointF(1.5, 1.5);
        EXPECT_EQ(near(pixelAt(frame, onHandle, H), QColor(Qt::red), 0), c.handles);
        for (const QPointF& p : onTextOutline) {
            const QColor expected = c.textOutline ? blend(view->captureParam.EditBorderColor, original(p)) : original(p);
            EXPECT_TRUE(near(pixelAt(frame, p, H), expected)) << p.x() << "," << p.y();
        }
    }
    // The text widget is a local that dies at the end of this test while the view belongs to the
    // fixture and lives longer, so the pointer is cleared first.
    view->textView = nullptr;
}

TEST_F(CanvasTest, StripsAroundTheRegion)
{
    struct Case { const char* name; QRectF region; QList<QRectF> strips; };
    // Strips come in the order left, top, right, bottom, and those with no area are missing. For
    // kRegion the top strip starts at 170 - 1 = 169 and the right one at 220 - 1 = 219. They are
    // not cut to the screen: the third region ends at y = 350, and so does its left strip.
    const Case cases[] = {
        {"inside the screen", kRegion,
         {QRectF(0, 0, 100, 170), QRectF(0, 169, 400, 131), QRectF(219, 0, 181, 170), QRectF(99, 0, 121, 80)}},
        {"at the origin: no left or bottom strip", QRectF(0, 0, 120, 90),
         {QRectF(0, 89, 400, 211), QRectF(119, 0, 281, 90)}},
        {"past the right and top edges", QRectF(300, 200, 150, 150),
         {QRectF(0, 0, 300, 350), QRectF(299, 0, 151, 200)}},
        {"narrower than a point: the whole screen", QRectF(50, 50, 0.6, 100), {QRectF(0, 0, 400, 300)}},
        {"no region", QRectF(), {QRectF(0, 0, 400, 300)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureView::dimStrips(c.region, QSizeF(W, H)), c.strips);
    }

    // Rendered without the outline: the overlaps lie one point inside the
    // top and right edges; the left and bottom edges stay clear.
    grab(1);
    view->backDrawType = 2;
    // A transparent track colour keeps the outline from colouring the pixels beside the edges,
    // which are the ones sampled here.
    view->captureParam.TrackColor = Qt::transparent;
    const QImage frame = render(*view, 1);
    // The points at y = 169.5 and x = 219.5 are inside the region but under the overlap of the top
    // and right strips, hence dimmed. One point further in, at 168.5 and 218.5, the picture is
    // clear.
    const QPointF dim[] = {{20.5, 20.5}, {380.5, 280.5}, {99.5, 79.5}, {160.5, 169.5}, {219.5, 125.5}, {150.5, 40.5}};
    const QPointF clear[] = {{100.5, 125.5}, {160.5, 80.5}, {160.5, 168.5}, {218.5, 125.5}};
    for (const QPointF& p : dim)
        EXPECT_EQ(pixelAt(frame, p, H), dimmed(p)) << p.x() << "," << p.y();
    for (const QPointF& p : clear)
        EXPECT_EQ(pixelAt(frame, p, H), original(p)) << p.x() << "," << p.y();

    // A region at the origin leaves no gap at the left or bottom.
    view->setDrawImageRect(QRectF(0, 0, 120, 90));
    const QImage atOrigin = render(*view, 1);
    EXPECT_EQ(pixelAt(atOrigin, QPointF(0.5, 0.5), H), original(QPointF(0.5, 0.5)));
    EXPECT_EQ(pixelAt(atOrigin, QPointF(130.5, 0.5), H), dimmed(QPointF(130.5, 0.5)));
    EXPECT_EQ(pixelAt(atOrigin, QPointF(0.5, 100.5), H), dimmed(QPointF(0.5, 100.5)));
}

TEST_F(CanvasTest, RegionNarrowerThanAPoint)
{
    grab(1);
    view->setDrawDragPoints(true);
    // The order matters: setting a region narrower than a point switches the handles off, so they
    // have to be on beforehand for the check to mean anything. The rectangle itself is stored
    // unchanged.
    view->setDrawImageRect(QRectF(50, 60, 0.6, 100));
    EXPECT_EQ(view->getDrawRect(), QRectF(50, 60, 0.6, 100));
    EXPECT_FALSE(view->drawDragPoints);
    view->backDrawType = 0;
    view->captureParam.TrackColor = Qt::transparent;
    const QImage frame = render(*view, 1);
    // The first point, x = 50.25, is inside the region from 50 to 50.6, yet it is expected dimmed
    // like the one far outside.
    for (const QPointF p : {QPointF(50.25, 100.5), QPointF(300.5, 200.5)})
        EXPECT_EQ(pixelAt(frame, p, H), dimmed(p));

    // A region a point wide or more keeps the handles as they were.
    view->setDrawDragPoints(true);
    view->setDrawImageRect(QRectF(50, 60, 1.2, 100));
    EXPECT_TRUE(view->drawDragPoints);
    view->resetDrawImageRect();
    EXPECT_EQ(view->getDrawRect(), QRectF());
    EXPECT_FALSE(view->drawDragPoints);
}

TEST_F(CanvasTest, HitTestAnswersForTheLastFrame)
{
    grab(1);
    view->captureState = 2;
    view->setDrawDragPoints(true);
    // Nothing drawn yet: no paths to hit.
    EXPECT_EQ(view->isInDragPoints(QPointF(150, 120)), -1);
    render(*view, 1);
    // The answer is the handle's index in the table, 0 to 7; 8 stands for the inside of the region
    // and -1 for a miss.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view->isInDragPoints(kHandleCentres[i]), i);
    EXPECT_EQ(view->isInDragPoints(QPointF(150, 120)), 8);
    EXPECT_EQ(view->isInDragPoints(QPointF(50, 50)), -1);
    // On handle 4 where it overlaps the inside: the handle wins.
    EXPECT_EQ(view->isInDragPoints(QPointF(218, 168)), 4);

    // Moved, not yet drawn: the answers follow the previous frame.
    view->setDrawImageRect(QRectF(20, 20, 40, 40));
    EXPECT_EQ(view->isInDragPoints(QPointF(150, 120)), 8);
    EXPECT_EQ(view->isInDragPoints(QPointF(40, 40)), -1);
    EXPECT_EQ(view->isInDragPoints(QPointF(20, 20)), -1);
    render(*view, 1);
    EXPECT_EQ(view->isInDragPoints(QPointF(150, 120)), -1);
    EXPECT_EQ(view->isInDragPoints(QPointF(40, 40)), 8);
    EXPECT_EQ(view->isInDragPoints(QPointF(20, 20)), 0);

    // Hidden handles keep their last drawn ovals.
    view->setDrawDragPoints(false);
    render(*view, 1);
    EXPECT_EQ(view->isInDragPoints(QPointF(20, 20)), 0);
}

TEST_F(CanvasTest, ScreenQuestions)
{
    const ScreenInfo primary{QRectF(0, 0, 1440, 900), 1.0};
    const ScreenInfo second{QRectF(1440, 0, 1920, 1080), 2.0};
    struct Case {
        const char* name;
        QList<ScreenInfo> screens;
        QPointF point;
        bool check;
        QRectF frame;
        double scale;
        float heightDiff;
    };
    // The height difference is the primary's height minus that of the screen under the point: 900
    // - 1080 = -180. The rows with the primary listed second show that it is recognised by its
    // origin (0, 0), since taking the first of the list would give 0 for a point on the second
    // screen.
    const Case cases[] = {
        {"one screen, a point on it", {primary}, {100, 100}, true, primary.frame, 1.0, 0.f},
        {"one screen, a point off it", {primary}, {5000, -40}, true, primary.frame, 1.0, 0.f},
        {"shared edge: the first of the list", {primary, second}, {1440, 450}, true, primary.frame, 1.0, 0.f},
        {"inside the second screen", {primary, second}, {2000, 500}, true, second.frame, 2.0, -180.f},
        {"the second screen's far corner", {primary, second}, {3360, 1080}, true, second.frame, 2.0, -180.f},
        {"on no screen: the first", {primary, second}, {2000, 1500}, true, primary.frame, 1.0, 0.f},
        {"not asked to check: the first", {primary, second}, {2000, 500}, false, primary.frame, 1.0, 0.f},
        {"primary listed second: found by its origin", {second, primary}, {100, 100}, true, primary.frame, 1.0, 0.f},
        {"primary listed second, point on the first", {second, primary}, {1440, 500}, true, second.frame, 2.0, -180.f},
        {"no screens", {}, {100, 100}, true, QRectF(), 1.0, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.screenList = c.screens;
        EXPECT_EQ(view->getScreensRect(c.check, c.point), c.frame);
        // setScreenScale() and getScreenHeightDiff() take just the point and no check flag, so the
        // row that asks for no check has nothing to say about them.
        if (c.check) {
            view->setScreenScale(c.point);
            EXPECT_EQ(view->m_screenScale, c.scale);
            EXPECT_EQ(view->getScreenHeightDiff(c.point), c.heightDiff);
        }
    }
    // Both the lower left and the upper right corner count as inside: 10 + 5 = 15 is still in,
    // 15.01 is out.
    EXPECT_TRUE(CaptureView::NSPointInRectOwn(QPointF(10, 20), QRectF(10, 20, 5, 5)));
    EXPECT_TRUE(CaptureView::NSPointInRectOwn(QPointF(15, 25), QRectF(10, 20, 5, 5)));
    EXPECT_FALSE(CaptureView::NSPointInRectOwn(QPointF(15.01, 25), QRectF(10, 20, 5, 5)));
}

TEST_F(CanvasTest, CreationAndReset)
{
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}, ScreenInfo{QRectF(1440, 0, 1920, 1080), 2.0}};
    fake.mouse = QPointF(2000, 500);
    // The rectangle passed in does not decide the size: the view takes that of the screen under
    // the mouse, 1920 x 1080, with its own origin at (0, 0), while trackingArea keeps the global
    // origin of 1440.
    CaptureView fresh(QRectF(100, 100, 600, 600));
    EXPECT_EQ(fresh.frame(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(fresh.trackingArea, QRectF(1440, 0, 1920, 1080));
    EXPECT_TRUE(fresh.hasMouseTracking());
    EXPECT_EQ(fresh.backDrawType, 1);
    EXPECT_EQ(fresh.captureState, 0);
    EXPECT_EQ(fresh.m_screenScale, 0.0);
    EXPECT_FALSE(fresh.drawDragPoints);
    EXPECT_EQ(fresh.rectPath.lineWidth(), 1.5);
    EXPECT_EQ(fresh.dragPath[7].lineWidth(), 1.0);
    EXPECT_EQ(fresh.dragShapeRect[3].size(), QSizeF(6, 6));
    EXPECT_TRUE(fresh.m_isForNew);
    EXPECT_FALSE(fresh.m_isForOldBlack || fresh.enableShiftEx || fresh.enableMosaicBottom || fresh.enableRedrawShape);
    EXPECT_FALSE(CaptureView::isEnableRedrawShape() || CaptureView::isEnableMosaiBottom()
                 || CaptureView::isEnableShiftEx() || CaptureView::isEnableExtBtns()
                 || CaptureView::isEnableWatermark());
    EXPECT_TRUE(fresh.acceptsFirstMouse());

    // Reset drops the shapes; the pen carries over.
    fresh.currShape.m_eType = 4;
    fresh.currShape.m_penSize = 6;
    fresh.currShape.brushCount = 5;
    fresh.currShape.m_rect = QRectF(1, 1, 5, 5);
    fresh.currShape.m_isDrawLineFlag = true;
    fresh.arrayShapes.append(DrawShape());
    fresh.isDrawCurrent = fresh.isSelectOldShape = fresh.isReDrawingShape = fresh.drawTracker = true;
    // Holding the old path keeps its memory in use, so the new path cannot get the same address
    // and the comparison after reset() really tells two objects apart.
    const std::shared_ptr<BezierPath> oldPath = fresh.currShape.m_path;
    fresh.reset();
    EXPECT_EQ(fresh.currShape.m_eType, 8);
    EXPECT_EQ(fresh.currShape.m_penSize, 6);
    EXPECT_EQ(fresh.currShape.brushCount, 0);
    EXPECT_TRUE(fresh.currShape.m_rect.isNull());
    EXPECT_FALSE(fresh.currShape.m_isDrawLineFlag);
    ASSERT_NE(fresh.currShape.m_path, nullptr);
    EXPECT_NE(fresh.currShape.m_path, oldPath);
    EXPECT_TRUE(fresh.arrayShapes.isEmpty());
    EXPECT_FALSE(fresh.isDrawCurrent || fresh.isSelectOldShape || fresh.isReDrawingShape || fresh.drawTracker);

    fresh.setImagePaint(QPointF(7, 8), true);
    EXPECT_EQ(fresh.m_currPoint, QPointF(7, 8));
    EXPECT_TRUE(fresh.m_drawImagePaint);
}

} // namespace zc::test
