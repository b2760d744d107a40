// The shape model of the canvas: the numbers of the tools (widths, the
// arrow polygon), the shape list with commit, discard and undo, and the
// pixels each shape type paints, at scale 1 and 2.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeOutline.h"
#include "canvas/ShapeStroke.h"
#include "canvas/WorkingImage.h"
#include "editor/MosaicImage.h"
#include "platform/Geometry.h"

#include <cfloat>
#include <functional>
#include <cmath>

namespace zc::test {

namespace {

constexpr qreal W = 200, H = 150;
const QColor kGround(100, 150, 200);
const QColor kRed(255, 0, 0);

// --- The numbers ------------------------------------------------------------

struct Widths {
    int penSize, line, highlighter, mosaic, head;
};

TEST(ShapeNumbers, WidthsByPenSize)
{
    const Widths table[] = {
        {1, 1, 5, 12, 10}, {2, 2, 8, 20, 20}, {6, 6, 14, 30, 30}, {3, 3, 7, 30, 20},
        {4, 4, 8, 30, 20}, {5, 5, 9, 30, 20}, {0, 0, 4, 30, 20},  {7, 7, 11, 30, 20},
        {-1, -1, 3, 30, 20},
    };
    for (const Widths& w : table) {
        SCOPED_TRACE(w.penSize);
        EXPECT_EQ(shapeLineWidth(w.penSize), w.line);
        EXPECT_EQ(highlighterLineWidth(w.penSize), w.highlighter);
        EXPECT_EQ(truncInt(GetMosaicDrawSizeByPenSize(w.penSize)), w.mosaic);
        EXPECT_EQ(arrowHeadLength(w.penSize), w.head);
    }
}

struct ArrowCase {
    const char* name;
    QPointF tail, tip;
    int penSize;
    std::array<QPointF, 6> polygon;
};

TEST(ShapeNumbers, ArrowPolygon)
{
    const ArrowCase table[] = {
        {"horizontal, pen 2", {0, 0}, {100, 0}, 2, {{{0, 0}, {80, 5}, {80, 10}, {100, 0}, {80, -10}, {80, -5}}}},
        // Head 10 long and 10 wide at pen size 1, 30 and 30 at pen size 6.
        {"horizontal, pen 1", {0, 0}, {100, 0}, 1, {{{0, 0}, {90, 2.5}, {90, 5}, {100, 0}, {90, -5}, {90, -2.5}}}},
        {"horizontal, pen 6", {0, 0}, {100, 0}, 6, {{{0, 0}, {70, 7.5}, {70, 15}, {100, 0}, {70, -15}, {70, -7.5}}}},
        {"pen 3 takes the middle head", {0, 0}, {100, 0}, 3, {{{0, 0}, {80, 5}, {80, 10}, {100, 0}, {80, -10}, {80, -5}}}},
        {"upward", {0, 0}, {0, 100}, 2, {{{0, 0}, {-5, 80}, {-10, 80}, {0, 100}, {10, 80}, {5, 80}}}},
        // Truncated toward zero: -0.9 is 0 and 100.99 is 100.
        {"fractions truncate", {-0.9, 0.7}, {100.99, -0.5}, 2,
         {{{0, 0}, {80, 5}, {80, 10}, {100, 0}, {80, -10}, {80, -5}}}},
        // Integer halves and quarters of -101 and -3, the rest in single
        // precision (double arithmetic would give 81.008816830... for P1).
        {"integer and single-precision steps", {0.9, 0.9}, {101.7, 3.2}, 2,
         {{{0, 0},
           {81.008819580078125, 7.3545150756835938},
           {80.810882568359375, 12.302827835083008},
           {101, 3},
           {81.206748962402344, -7.490422248840332},
           {81.008819580078125, -2.5421099662780762}}}},
    };
    for (const ArrowCase& c : table) {
        SCOPED_TRACE(c.name);
        const auto polygon = arrowPolygon(c.tail, c.tip, c.penSize);
        ASSERT_TRUE(polygon.has_value());
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ((*polygon)[i].x(), c.polygon[i].x()) << "point " << i;
            EXPECT_EQ((*polygon)[i].y(), c.polygon[i].y()) << "point " << i;
        }
    }
    // Tail and tip on the same whole point: no polygon.
    EXPECT_FALSE(arrowPolygon({5.2, 5.9}, {5.7, 5.1}, 2).has_value());
    EXPECT_FALSE(arrowPolygon({-0.5, 3}, {0.5, 3.5}, 6).has_value());
}

TEST(ShapeNumbers, HitTestOutlineIsFivePointsWiderThanThePath)
{
    for (qreal width : {1.0, 2.0, 14.0}) {
        BezierPath path(width);
        path.moveToPoint({10, 50});
        path.lineToPoint({90, 50});
        const QRectF bounds = hitTestOutline(path).boundingRect();
        EXPECT_DOUBLE_EQ(bounds.height(), width + 5);
        // Butt caps: it ends where the line ends.
        EXPECT_DOUBLE_EQ(bounds.left(), 10);
        EXPECT_DOUBLE_EQ(bounds.right(), 90);
    }
}

// --- The shape list ---------------------------------------------------------

class ShapeTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        view = canvasOnScreen(fake, W, H);
        view->reset();
    }

    // A freehand stroke as the drag events of a gesture give it: the type
    // set, then one point per drag.
    void stroke(int type, std::initializer_list<QPointF> points)
    {
        view->addBrushPoint(*points.begin()); // the press: ignored, nothing in progress
        for (const QPointF& p : points) {
            view->currShape.m_eType = type;
            view->addBrushPoint(p);
        }
    }
    void rectangle(int type, const QRectF& r)
    {
        view->currShape.m_eType = type;
        view->currShape.m_rect = r;
    }
    void arrow(const QPointF& tail, const QPointF& tip)
    {
        view->currShape.m_eType = 3;
        view->currShape.m_startPoint = tail;
        view->currShape.m_endPoint = tip;
        view->currShape.m_rect = QRectF(tail, tip).normalized();
    }
    // A frame of the canvas draws the current shape: that builds its path.
    void drawCurrentOnce()
    {
        QImage scratch(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
        GraphicsContext g(&scratch, H);
        view->drawCurrent();
    }

    // A canvas-sized image of one colour, at the scale.
    static QImage ground(qreal scale, const QColor& colour = kGround)
    {
        QImage image(qRound(W * scale), qRound(H * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        image.setDevicePixelRatio(scale);
        return image;
    }
    QImage paintHistory(qreal scale, int mode = 0)
    {
        QImage image = ground(scale);
        GraphicsContext g(&image, H);
        view->drawHistory(mode);
        return image;
    }
    QImage paintCurrent(qreal scale)
    {
        QImage image = ground(scale);
        GraphicsContext g(&image, H);
        view->drawCurrent();
        return image;
    }

    std::unique_ptr<CaptureView> view;
};

TEST_F(ShapeTest, FreshCanvasHasNothingInProgress)
{
    CaptureView fresh{QRectF()};
    EXPECT_EQ(fresh.currShape.m_penSize, 2);
    EXPECT_EQ(fresh.currShape.m_penColor, QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_FALSE(fresh.isHaveDrawed());
    EXPECT_EQ(fresh.getShapesCount(), 0);
    fresh.reset();
    EXPECT_EQ(fresh.currShape.m_eType, 8);
    // Nothing in progress: a point is ignored, a commit commits nothing.
    fresh.addBrushPoint({10, 10});
    EXPECT_EQ(fresh.currShape.brushCount, 0);
    fresh.addNewShape();
    EXPECT_FALSE(fresh.isHaveDrawed());
}

TEST_F(ShapeTest, FreehandStrokesNeedTwoPoints)
{
    for (int type : {4, 5, 6}) {
        SCOPED_TRACE(type);
        view->reset();
        fake.logLines.clear();
        stroke(type, {{10, 10}});
        EXPECT_EQ(view->currShape.brushCount, 1);
        view->addNewShape();
        EXPECT_EQ(view->getShapesCount(), 0);
        EXPECT_EQ(view->currShape.m_eType, 8);
        EXPECT_EQ(view->currShape.brushCount, 0);
        EXPECT_TRUE(view->currShape.m_path->isEmpty());
        EXPECT_EQ(fake.logLines, QStringList{QStringLiteral("the points are not enough")});

        stroke(type, {{10, 10}, {40, 20}});
        view->addNewShape();
        ASSERT_EQ(view->getShapesCount(), 1);
        EXPECT_EQ(view->arrayShapes[0].m_eType, type);
        EXPECT_EQ(view->arrayShapes[0].brushCount, 2);
        EXPECT_EQ(fake.logLines.size(), 1);
    }
}

TEST_F(ShapeTest, CommitCopiesAndCarriesThePenOver)
{
    view->currShape.m_penSize = 6;
    view->currShape.m_penColor = QColor(0, 128, 255);
    view->currShape.m_colorIndex = 4;
    view->currShape.m_textSize = 22;
    stroke(4, {{10, 10}, {40, 20}, {60, 10}});
    view->addNewShape();
    ASSERT_EQ(view->getShapesCount(), 1);
    DrawShape& committed = view->arrayShapes[0];
    EXPECT_EQ(committed.m_penSize, 6);
    EXPECT_EQ(committed.m_penColor, QColor(0, 128, 255));
    EXPECT_EQ(committed.m_colorIndex, 4);
    EXPECT_EQ(committed.brushCount, 3);
    EXPECT_EQ(committed.m_path->path().elementCount(), 3);
    // The copy's path is its own, at the default width.
    EXPECT_NE(committed.m_path.get(), view->currShape.m_path.get());
    EXPECT_EQ(committed.m_path->lineWidth(), 1.0);

    // What carries over, and what does not.
    const DrawShape& cur = view->currShape;
    EXPECT_EQ(cur.m_eType, 8);
    EXPECT_EQ(cur.brushCount, 0);
    EXPECT_TRUE(cur.m_path->isEmpty());
    EXPECT_EQ(cur.m_rect, QRectF());
    EXPECT_EQ(cur.m_penSize, 6);
    EXPECT_EQ(cur.m_penColor, QColor(0, 128, 255));
    EXPECT_EQ(cur.m_colorIndex, 4);
    EXPECT_EQ(cur.m_textSize, 22);

    // The next shape changes nothing of the committed one.
    stroke(4, {{100, 100}, {120, 120}});
    EXPECT_EQ(committed.m_path->path().elementCount(), 3);
}

TEST_F(ShapeTest, OutlinesOnlyForRectanglesEllipsesAndStrokes)
{
    rectangle(1, {20, 20, 50, 30});
    drawCurrentOnce();
    view->addNewShape();
    rectangle(2, {20, 20, 50, 30});
    drawCurrentOnce();
    view->addNewShape();
    arrow({10, 10}, {80, 40});
    drawCurrentOnce();
    view->addNewShape();
    stroke(6, {{10, 10}, {50, 10}});
    view->addNewShape();
    view->currShape.m_penSize = 6;
    stroke(4, {{10, 10}, {50, 10}});
    view->addNewShape();
    ASSERT_EQ(view->getShapesCount(), 5);
    EXPECT_EQ(view->arrayShapes[0].strokePath.boundingRect(), QRectF(17, 17, 56, 36));
    EXPECT_FALSE(view->arrayShapes[1].strokePath.isEmpty());
    EXPECT_TRUE(view->arrayShapes[2].strokePath.isEmpty());
    EXPECT_TRUE(view->arrayShapes[3].strokePath.isEmpty());
    // 6 points wide whatever the pen size.
    EXPECT_EQ(view->arrayShapes[4].strokePath.boundingRect(), QRectF(10, 7, 40, 6));
    // Re-selection is switched off: no hit, ever.
    EXPECT_EQ(view->isInShapePoints({20, 30}, nullptr), -1);
    EXPECT_EQ(view->isInShapePoints({20, 30}, &view->arrayShapes[0]), -1);
}

TEST_F(ShapeTest, ArrowOnOnePointIsCommittedEmpty)
{
    arrow({30.2, 30.7}, {30.9, 30.1});
    drawCurrentOnce();
    view->addNewShape();
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_TRUE(view->arrayShapes[0].m_path->isEmpty());
    view->unDo();
    EXPECT_FALSE(view->isHaveDrawed());
}

TEST_F(ShapeTest, UndoRemovesTheLastOnly)
{
    rectangle(1, {10, 10, 20, 20});
    view->addNewShape();
    rectangle(2, {30, 30, 20, 20});
    view->addNewShape();
    view->currShape.m_eType = 11; // not a shape type: committed, draws nothing
    view->addNewShape();
    ASSERT_EQ(view->getShapesCount(), 3);
    view->unDo();
    ASSERT_EQ(view->getShapesCount(), 2);
    EXPECT_EQ(view->arrayShapes.last().m_eType, 2);
    view->unDo();
    view->unDo();
    EXPECT_FALSE(view->isHaveDrawed());
    view->unDo(); // empty: nothing happens
    EXPECT_EQ(view->getShapesCount(), 0);
}

// --- Pixels -----------------------------------------------------------------

TEST_F(ShapeTest, RectangleAndEllipseOutlinesAreSharpAtEveryScale)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        view->reset();
        view->currShape.m_penSize = 2;
        view->currShape.m_penColor = kRed;
        rectangle(1, {40, 30, 60, 50});
        drawCurrentOnce();
        view->addNewShape();
        const QImage image = paintHistory(scale);
        // The left edge x = 40 is 2 points wide: [39, 41), so 2 * scale
        // pixels of pure red, with the ground right beside them.
        const int y = qRound((H - 55) * scale);
        const int first = qRound(39 * scale), last = qRound(41 * scale) - 1;
        for (int x = first; x <= last; ++x)
            EXPECT_EQ(image.pixelColor(x, y), kRed) << x;
        EXPECT_EQ(image.pixelColor(first - 1, y), kGround);
        EXPECT_EQ(image.pixelColor(last + 1, y), kGround);
        // Nothing inside.
        EXPECT_EQ(pixelAt(image, {70.5, 55.5}, H), kGround);

        view->reset();
        rectangle(2, {40, 30, 60, 50});
        const QImage ellipse = paintCurrent(scale);
        EXPECT_TRUE(near(pixelAt(ellipse, {40.5, 55}, H), kRed, 2)); // left end of the axis
        EXPECT_TRUE(near(pixelAt(ellipse, {70, 79.5}, H), kRed, 2)); // top
        EXPECT_EQ(pixelAt(ellipse, {70.5, 55.5}, H), kGround);
        EXPECT_EQ(pixelAt(ellipse, {41.5, 31.5}, H), kGround); // the rectangle's corner
    }
}

TEST_F(ShapeTest, CommittedShapesKeepTheirPathCurrentOnesFollowTheirGeometry)
{
    view->currShape.m_penColor = kRed;
    rectangle(1, {40, 30, 60, 50});
    // The current rectangle is rebuilt from m_rect at every draw.
    EXPECT_EQ(pixelAt(paintCurrent(1), {40, 55.5}, H), kRed);
    view->currShape.m_rect = QRectF(20, 30, 60, 50);
    EXPECT_EQ(pixelAt(paintCurrent(1), {40, 55.5}, H), kGround);
    EXPECT_EQ(pixelAt(paintCurrent(1), {20, 55.5}, H), kRed);
    view->addNewShape();
    // Committed: drawn from the stored path whatever its geometry says.
    view->arrayShapes[0].m_rect = QRectF(100, 100, 10, 10);
    EXPECT_EQ(pixelAt(paintHistory(1), {20, 55.5}, H), kRed);
    EXPECT_EQ(pixelAt(paintHistory(1), {100, 105.5}, H), kGround);
}

TEST_F(ShapeTest, ArrowIsFilledNeverStroked)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        view->reset();
        view->currShape.m_penSize = 2;
        view->currShape.m_penColor = kRed;
        arrow({20, 70}, {120, 70});
        const QImage image = paintCurrent(scale);
        EXPECT_EQ(pixelAt(image, {110, 70.5}, H), kRed);  // in the head
        EXPECT_EQ(pixelAt(image, {101, 77.5}, H), kRed);  // near a corner of the base (100, 80)
        EXPECT_EQ(pixelAt(image, {60, 70.5}, H), kRed);   // the shaft
        EXPECT_EQ(pixelAt(image, {60, 76.5}, H), kGround); // beside it
        EXPECT_EQ(pixelAt(image, {121.5, 70.5}, H), kGround); // past the tip: no stroke
    }
}

TEST_F(ShapeTest, BrushStrokesInPenSizeAndColour)
{
    view->currShape.m_penSize = 6;
    view->currShape.m_penColor = QColor(0, 200, 0);
    stroke(4, {{20, 60}, {180, 60}});
    const QImage image = paintCurrent(2);
    // [57, 63): 12 pixels at scale 2.
    for (qreal y : {57.25, 62.75})
        EXPECT_EQ(pixelAt(image, {100, y}, H), QColor(0, 200, 0)) << y;
    EXPECT_EQ(pixelAt(image, {100, 56.75}, H), kGround);
    EXPECT_EQ(pixelAt(image, {100, 63.25}, H), kGround);
    // Butt caps: nothing before the first point.
    EXPECT_EQ(pixelAt(image, {19.25, 60}, H), kGround);
}

TEST_F(ShapeTest, HighlighterIsOneHalfTransparentStroke)
{
    for (int penSize : {1, 2, 6}) {
        SCOPED_TRACE(penSize);
        view->reset();
        view->currShape.m_penSize = penSize;
        view->currShape.m_penColor = QColor(255, 255, 0);
        // A stroke that crosses itself at (100, 75).
        stroke(5, {{40, 75}, {160, 75}, {100, 20}, {100, 130}});
        const QImage image = paintCurrent(1);
        const QColor half = blend(QColor::fromRgbF(1, 1, 0, 0.5), kGround);
        EXPECT_TRUE(near(pixelAt(image, {60.5, 75.5}, H), half));
        // Where it crosses itself: no darker than anywhere else.
        EXPECT_EQ(pixelAt(image, {100.5, 75.5}, H), pixelAt(image, {60.5, 75.5}, H));
        // Its width from the table: the last whole pixel inside
        // [75 - w/2, 75 + w/2] is covered, the first whole one past it not.
        const double top = 75 + highlighterLineWidth(penSize) / 2.0;
        EXPECT_TRUE(near(pixelAt(image, {60.5, std::floor(top) - 0.5}, H), half));
        EXPECT_EQ(pixelAt(image, {60.5, std::ceil(top) + 0.5}, H), kGround);
    }
}

TEST_F(ShapeTest, MosaicShowsThePixelatedScreenAnchoredAtTheOrigin)
{
    const QImage screen = patternImage(int(W), int(H), 1);
    view->mosaicImage = generateMosaic(screen, int(W), int(H), 4);
    view->mosaicColor = QBrush(view->mosaicImage);
    for (qreal scale : {1.0, 2.0}) {
        for (int penSize : {1, 2, 6}) {
            SCOPED_TRACE(QString::asprintf("scale %g, pen %d", scale, penSize).toStdString());
            view->reset();
            view->currShape.m_penSize = penSize;
            stroke(6, {{30, 70}, {170, 70}});
            view->addNewShape();
            const QImage image = paintHistory(scale);
            const int half = truncInt(GetMosaicDrawSizeByPenSize(penSize)) / 2;
            for (const QPointF p : {QPointF(31.5, 70.5), QPointF(97.5, 70.5 + half - 1), QPointF(150.5, 70.5 - half)})
                EXPECT_EQ(pixelAt(image, p, H), pixelAt(view->mosaicImage, p, H)) << p.x() << "," << p.y();
            EXPECT_EQ(pixelAt(image, {97.5, 70.5 + half + 1}, H), kGround);
        }
    }
    // Without a pattern the stroke takes the pen colour.
    view->mosaicColor = QBrush();
    view->currShape.m_penColor = kRed;
    view->currShape.m_penSize = 2;
    stroke(6, {{30, 70}, {170, 70}});
    EXPECT_EQ(pixelAt(paintCurrent(1), {97.5, 70.5}, H), kRed);
}

TEST_F(ShapeTest, TextStartsAtTheTopLeftAndNeverWraps)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    view->currShape.m_eType = 7;
    view->currShape.m_textString = {QStringLiteral("HHHH HHHH HHHH HHHH\nH"), font, QColor(0, 0, 255)};
    // A rectangle only 30 points wide but drawn unbounded: the box's layout.
    view->currShape.m_rect = QRectF(20, 60, kUnboundedTextWidth, 40);
    view->addNewShape();
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = paintHistory(scale);
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != kGround)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        // In points, y-down: the rectangle's top is at 150 - 100 = 50.
        const QRectF inPoints(ink.x() / scale, ink.y() / scale, ink.width() / scale, ink.height() / scale);
        EXPECT_NEAR(inPoints.left(), 20, 3);
        EXPECT_GE(inPoints.top(), 50);
        EXPECT_LT(inPoints.top(), 50 + QFontMetricsF(font).ascent());
        // One line of text and then one more: two lines high, and the first
        // line runs far past 30 points.
        EXPECT_GT(inPoints.width(), 100);
        EXPECT_LT(inPoints.height(), 2 * QFontMetricsF(font).lineSpacing());
        EXPECT_GT(inPoints.height(), QFontMetricsF(font).lineSpacing());
        // In the text's own colour.
        bool ownColour = false;
        for (int y = ink.top(); y <= ink.bottom() && !ownColour; ++y)
            for (int x = ink.left(); x <= ink.right() && !ownColour; ++x)
                ownColour = image.pixelColor(x, y) == QColor(0, 0, 255);
        EXPECT_TRUE(ownColour);
    }
}

// The capture keeps the mosaic at block resolution; every shape painted
// with it shows what the whole picture showed, up to the screen's last row
// and column, which keep their own pixels: a short stroke (painted by Qt)
// and a long one (painted through its coverage), both reaching the right
// and bottom edges.
TEST_F(ShapeTest, MosaicFromBlocksPaintsAsTheWholePicture)
{
    const QImage screen = patternImage(int(W), int(H), 1);
    const QBrush whole(generateMosaic(screen, int(W), int(H), 4));
    const QBrush blocks(generateMosaicPattern(screen, int(W), int(H), 4));
    ASSERT_LT(blocks.textureImage().sizeInBytes() * 8, whole.textureImage().sizeInBytes());
    // The narrowest mosaic: the whole picture is expanded only near it.
    view->currShape.m_penSize = 1;
    // y-up points: y 0 is the bottom row.
    stroke(6, {{150, 10}, {190, 5}, {199.5, 0.5}});
    view->addNewShape();
    view->addBrushPoint({100, 140});
    for (int i = 0; i <= kStrokePieceThreshold + 10; ++i) {
        view->currShape.m_eType = 6;
        view->addBrushPoint({100 + i * 100.0 / (kStrokePieceThreshold + 10), 140 - i * (i % 2 ? 1.7 : 1.9)});
    }
    view->addNewShape();
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        view->mosaicColor = whole;
        const QImage expected = paintHistory(scale);
        view->mosaicColor = blocks;
        const QImage image = paintHistory(scale);
        ASSERT_NE(expected, ground(scale)) << "the shapes paint";
        int differ = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != expected.pixel(x, y) && differ++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(ShapeTest, HistoryModes)
{
    const QImage screen = patternImage(int(W), int(H), 1);
    view->mosaicImage = generateMosaic(screen, int(W), int(H), 4);
    view->mosaicColor = QBrush(view->mosaicImage);
    view->currShape.m_penSize = 6;
    view->currShape.m_penColor = kRed;
    // A rectangle, then a mosaic over its left edge.
    rectangle(1, {40, 30, 60, 50});
    drawCurrentOnce();
    view->addNewShape();
    stroke(6, {{20, 55}, {60, 55}});
    view->addNewShape();
    const QPointF edge(40.5, 55.5), mosaicOnly(25.5, 55.5), rectOnly(70.5, 30.5);
    const QColor mosaic = pixelAt(view->mosaicImage, edge, H);

    struct Mode { int mode; QColor edge; bool mosaic, rect; };
    const Mode table[] = {
        {0, mosaic, true, true}, {5, mosaic, true, true}, {-1, mosaic, true, true},
        {1, mosaic, true, false}, {2, kRed, false, true},
        {3, kRed, true, true}, // mosaics beneath the others
    };
    for (const Mode& m : table) {
        SCOPED_TRACE(m.mode);
        const QImage image = paintHistory(1, m.mode);
        EXPECT_EQ(pixelAt(image, edge, H), m.edge);
        EXPECT_EQ(pixelAt(image, mosaicOnly, H) != kGround, m.mosaic);
        EXPECT_EQ(pixelAt(image, rectOnly, H) == kRed, m.rect);
    }
    // After an undo the rectangle shows again where the mosaic covered it.
    view->unDo();
    EXPECT_EQ(pixelAt(paintHistory(1), edge, H), kRed);
}

TEST_F(ShapeTest, NothingDrawsForNoneUnknownTypesOrTheTextState)
{
    view->currShape.m_penColor = kRed;
    rectangle(1, {40, 30, 60, 50});
    view->captureState = 5; // the open text box shows the text
    EXPECT_EQ(pixelAt(paintCurrent(1), {40, 55.5}, H), kGround);
    view->captureState = 11;
    EXPECT_EQ(pixelAt(paintCurrent(1), {40, 55.5}, H), kRed);
    for (int type : {8, 0, 9, -3}) {
        view->currShape.m_eType = type;
        const QImage image = paintCurrent(1);
        EXPECT_EQ(image, ground(1)) << type;
    }
}


// --- Baked into the working image -------------------------------------------

class BakeTest : public EditorTest {};

TEST_F(BakeTest, ShapesArePaintedAtTheScreensFullResolution)
{
    constexpr qreal sw = 400, sh = 300;
    fake.screenList = {ScreenInfo{QRectF(0, 0, sw, sh), 2.0}};
    view->setScreenRect(QRectF(0, 0, sw, sh));
    const QImage screen = patternImage(int(sw * 2), int(sh * 2), 2);
    freeze(*view, screen);
    view->setDrawImageRect(QRectF(50, 50, 300, 200));
    view->currShape.m_penSize = 2;
    view->currShape.m_penColor = kRed;
    view->currShape.m_eType = 1;
    view->currShape.m_rect = QRectF(100, 80, 120, 90);
    render(*view, 2); // the frame that builds the rectangle's path
    view->addNewShape();
    window->generateCurrentImage(false);
    EXPECT_TRUE(view->isDrawCurrent);
    const QImage& baked = view->currentImage;
    ASSERT_EQ(baked.size(), QSize(800, 600));
    EXPECT_EQ(baked.devicePixelRatio(), 2.0);
    // The left edge x = 100, 2 points wide: pixels 198 to 201 pure red, the
    // screen untouched on either side.
    const int row = (300 - 120) * 2;
    for (int x = 198; x <= 201; ++x)
        EXPECT_EQ(baked.pixelColor(x, row), kRed) << x;
    EXPECT_EQ(baked.pixelColor(197, row), screen.pixelColor(197, row));
    EXPECT_EQ(baked.pixelColor(202, row), screen.pixelColor(202, row));
    // The frozen screenshot stays as it was.
    EXPECT_EQ(view->originImage.pixelColor(199, row), screen.pixelColor(199, row));
    // The frame now shows the baked image, the same pixels.
    const QImage frame = render(*view, 2);
    EXPECT_EQ(frame.pixelColor(199, row), kRed);
    EXPECT_EQ(frame.pixelColor(202, row), screen.pixelColor(202, row));

    // Undo bakes again without it.
    window->onUndo();
    EXPECT_EQ(view->currentImage.pixelColor(199, row), screen.pixelColor(199, row));
}

class LiveTest : public EditorTest {
protected:
    void grab(qreal scale)
    {
        fake.screenList = {ScreenInfo{QRectF(0, 0, 400, 300), scale}};
        view->setScreenRect(QRectF(0, 0, 400, 300));
        view->reset();
        freeze(*view, patternImage(int(400 * scale), int(300 * scale), scale));
        view->mosaicImage = generateMosaic(view->originImage, 400, 300, 4);
        view->mosaicColor = QBrush(view->mosaicImage);
        view->setDrawImageRect(QRectF(20, 20, 360, 260));
        view->captureState = kStateBrush;
        window->generateCurrentImage(false);
    }
    // The drag events of a freehand stroke.
    void drag(int type, const std::vector<QPointF>& points)
    {
        view->addBrushPoint(points.front()); // the press, while nothing is in progress
        for (const QPointF& p : points) {
            view->currShape.m_eType = type;
            view->addBrushPoint(p);
        }
    }
    void bigPen(const QColor& colour)
    {
        view->currShape.m_penSize = kPenBig;
        view->currShape.m_penColor = colour;
    }
    void release()
    {
        view->addNewShape();
        window->generateCurrentImage(false);
    }
    // The working image painted whole again: two undos in a row repaint
    // it from the screenshot (the first only puts back what lay beneath).
    QImage regenerated()
    {
        for (int i = 0; i < 2; ++i) {
            view->currShape.m_eType = kShapeRectangle;
            view->currShape.m_rect = QRectF(1, 1, 2, 2);
            release();
        }
        window->onUndo();
        window->onUndo();
        return view->currentImage;
    }
};

TEST_F(LiveTest, StrokeDrawnLiveIsTheStrokeCommittedAndRepainted)
{
    for (qreal scale : {1.0, 2.0}) {
        for (int type : {kShapeBrush, kShapeHighlighter, kShapeMosaic}) {
            SCOPED_TRACE(QString::asprintf("scale %g, type %d", scale, type).toStdString());
            grab(scale);
            view->currShape.m_penSize = kPenBig;
            view->currShape.m_penColor = QColor(0, 90, 255);
            // Something committed beneath it first.
            view->currShape.m_eType = kShapeEllipse;
            view->currShape.m_rect = QRectF(120, 90, 160, 120);
            render(*view, scale);
            release();

            const std::vector<QPointF> points = scribble(300, {200, 150}, 90);
            drag(type, points);
            const QImage frame = render(*view, scale);
            release();
            const QImage committed = view->currentImage;
            // The frame showed what the working image now holds.
            for (const QPointF& p : points)
                EXPECT_EQ(pixelAt(frame, p, 300), pixelAt(committed, p, 300));
            // And painting it whole again gives the same pixels.
            EXPECT_TRUE(regenerated() == committed);
        }
    }
}

TEST_F(LiveTest, StrokeDrawnPastTheRegionShowsThereUntilReleased)
{
    grab(1);
    bigPen(QColor(255, 0, 0));
    std::vector<QPointF> points;
    for (int k = 0; k < 100; ++k)
        points.emplace_back(200 + k * 1.9, 150 + (k % 2)); // on past x = 380
    drag(kShapeBrush, points);
    const QPointF outside(384.5, 150.5), inside(300.5, 150.5);
    QImage frame = render(*view, 1);
    EXPECT_EQ(pixelAt(frame, outside, 300), QColor(255, 0, 0)) << "over the dimmed screen";
    EXPECT_EQ(pixelAt(frame, inside, 300), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(frame, {384.5, 170.5}, 300), pixelAt(view->darkImage.toImage(), {384.5, 170.5}, 300));
    // Only the outside dimmed: the strips cover it.
    view->backDrawType = 0;
    frame = render(*view, 1);
    EXPECT_EQ(pixelAt(frame, outside, 300), pixelAt(view->darkImage.toImage(), outside, 300));
    EXPECT_EQ(pixelAt(frame, inside, 300), QColor(255, 0, 0));
    view->backDrawType = 1;
    // Committed, it lives in the working image, which shows only inside.
    release();
    frame = render(*view, 1);
    EXPECT_EQ(pixelAt(frame, outside, 300), pixelAt(view->darkImage.toImage(), outside, 300));
    EXPECT_EQ(pixelAt(frame, inside, 300), QColor(255, 0, 0));
}

TEST_F(LiveTest, UndoOfTheLastShapeBringsBackWhatLayBeneathIt)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        grab(scale);
        bigPen(QColor(200, 30, 90));
        view->currShape.m_eType = kShapeEllipse;
        view->currShape.m_rect = QRectF(60, 60, 200, 150);
        render(*view, scale);
        release();
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(30);
        const auto shapes = std::vector<std::function<void()>>{
            [&] {
                view->currShape.m_eType = kShapeRectangle;
                view->currShape.m_rect = QRectF(100, 100, 150, 80);
            },
            [&] {
                view->currShape.m_eType = kShapeArrow;
                view->currShape.m_startPoint = QPointF(50, 250);
                view->currShape.m_endPoint = QPointF(350, 40);
            },
            [&] { drag(kShapeBrush, scribble(40, {200, 150}, 80)); },      // painted whole at the bake
            [&] { drag(kShapeHighlighter, scribble(300, {200, 150}, 100)); }, // handed over from the live stroke
            [&] { drag(kShapeMosaic, scribble(90, {150, 150}, 100)); },
            [&] {
                view->currShape.m_eType = kShapeText;
                view->currShape.m_textString = {QStringLiteral("Wide text\n你好 jjj ÅÉ"), font, QColor(0, 0, 0)};
                view->currShape.m_rect = QRectF(30, 100, kUnboundedTextWidth, 40);
            },
        };
        for (size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(i);
            const QImage before = view->currentImage.copy();
            shapes[i]();
            render(*view, scale);
            release();
            EXPECT_FALSE(view->currentImage == before);
            window->onUndo();
            EXPECT_TRUE(view->currentImage == before);
            EXPECT_TRUE(regenerated() == before) << "as a whole repaint";
        }
    }
}

TEST_F(LiveTest, LongHighlighterIsNoDarkerWhereItCrossesItself)
{
    grab(1);
    bigPen(QColor(255, 255, 0));
    // Back and forth over the same line, 200 points.
    std::vector<QPointF> points;
    for (int k = 0; k < 200; ++k)
        points.emplace_back(k % 2 ? 300.0 : 100.0, 150.0 + (k % 5) * 0.001);
    for (bool live : {true, false}) {
        SCOPED_TRACE(live);
        view->reset();
        window->generateCurrentImage(false);
        drag(kShapeHighlighter, points);
        if (live) {
            const QImage frame = render(*view, 1);
            EXPECT_TRUE(near(pixelAt(frame, {200.5, 150.5}, 300),
                             blend(QColor::fromRgbF(1, 1, 0, 0.5), pixelAt(view->originImage, {200.5, 150.5}, 300))));
        } else {
            release();
            const QImage whole = regenerated();
            EXPECT_TRUE(near(pixelAt(whole, {200.5, 150.5}, 300),
                             blend(QColor::fromRgbF(1, 1, 0, 0.5), pixelAt(view->originImage, {200.5, 150.5}, 300))));
        }
    }
}

TEST_F(LiveTest, StrokeAcrossTilesAndOffTheScreenShowsWhatItsCommitAndUndoGive)
{
    // Zig-zags from past the screen's bottom left to past its top right,
    // across many tile edges (64 device pixels) at either scale; a short
    // one is painted whole when baked, a long one handed over.
    const QRectF inside(24, 24, 352, 252); // within the region, clear of its border
    for (qreal scale : {1.0, 2.0}) {
        for (int type : {kShapeBrush, kShapeHighlighter, kShapeMosaic}) {
            for (int n : {40, 130}) {
                SCOPED_TRACE(QString::asprintf("scale %g, type %d, %d points", scale, type, n).toStdString());
                grab(scale);
                bigPen(QColor(0, 160, 90));
                view->currShape.m_eType = kShapeRectangle;
                view->currShape.m_rect = QRectF(60, 40, 250, 200);
                render(*view, scale);
                release();
                const QImage before = view->currentImage.copy();

                std::vector<QPointF> points;
                for (int k = 0; k < n; ++k) {
                    const qreal t = k / qreal(n - 1);
                    points.emplace_back(-30 + 460 * t + (k % 2) * 9, -25 + 350 * t - (k % 3) * 11);
                }
                drag(type, points);
                const QImage live = render(*view, scale);
                release();
                const QImage committed = render(*view, scale);
                const QRect device(QPointF(inside.x() * scale, (300 - inside.bottom()) * scale).toPoint(),
                                   (inside.size() * scale).toSize());
                // (A short stroke is committed as one path, whose joins the
                // rasterizer may shade a little unlike the live pieces.)
                if (n >= kStrokePieceThreshold) {
                    EXPECT_TRUE(live.copy(device) == committed.copy(device)) << "the frame while drawn";
                }
                const QImage stroked = view->currentImage.copy();
                EXPECT_FALSE(stroked == before);
                window->onUndo();
                EXPECT_TRUE(view->currentImage == before) << "undone";
                // Drawn again, it is what painting the list whole gives.
                drag(type, points);
                release();
                EXPECT_TRUE(view->currentImage == stroked);
                QImage whole;
                WorkingImage fresh(view->originImage, whole);
                fresh.bakeAll(view->arrayShapes, view->mosaicColor);
                EXPECT_TRUE(whole == stroked) << "as a whole repaint";
            }
        }
    }
}

TEST_F(LiveTest, ShapesBakedOneByOneEqualTheWholeRepaint)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        grab(scale);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(18);
        for (int i = 0; i < 8; ++i) {
            DrawShape& cur = view->currShape;
            cur.m_penSize = i % 2 ? kPenSmall : kPenBig;
            cur.m_penColor = QColor::fromHsv(i * 40, 255, 220);
            const QPointF at(60 + i * 35, 60 + i * 20);
            switch (i % 5) {
            case 0:
                cur.m_eType = kShapeRectangle;
                cur.m_rect = QRectF(at, QSizeF(80, 50));
                break;
            case 1:
                cur.m_eType = kShapeArrow;
                cur.m_startPoint = at;
                cur.m_endPoint = at + QPointF(90, 40);
                break;
            case 2:
                drag(kShapeMosaic, scribble(80, at + QPointF(40, 30), 40));
                break;
            case 3:
                drag(kShapeHighlighter, scribble(20, at, 30));
                break;
            default:
                cur.m_eType = kShapeText;
                cur.m_textString = {QStringLiteral("Text %1\n你好").arg(i), font, cur.m_penColor};
                cur.m_rect = QRectF(at.x(), at.y(), kUnboundedTextWidth, 40);
                break;
            }
            render(*view, scale); // the frames that build the current paths
            release();
        }
        const QImage oneByOne = view->currentImage;
        EXPECT_TRUE(regenerated() == oneByOne);
    }
}

} // namespace

} // namespace zc::test
