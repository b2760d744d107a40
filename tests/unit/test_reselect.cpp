// Re-selecting committed shapes with the switch's canvas copy turned on (the
// build keeps it off): a press on a shape's outline takes it out of the list,
// a drag moves it or reshapes it by its handles, a press beside it gives it
// back, a double click re-opens a text in the box.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/KeyCodes.h"
#include "platform/ViewFrames.h"

#include <QTest>
#include <QTextEdit>

namespace zc::test {

namespace {

constexpr qreal W = 800, H = 600;
const QRectF kRegion(100, 80, 600, 400);

class ReselectTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        g_bServerMode = false;
        chooseRegionOnWhite(fake, *window, QSizeF(W, H), 1, kRegion);
        window->currentLocation = QPointF(1, 1);
        window->show();
        view->enableRedrawShape = true;
    }
    void TearDown() override
    {
        window->hide();
        dropBars(*window);
        EditorTest::TearDown();
    }

    void press(const QPointF& p, int clicks = 1)
    {
        window->mouseDown(NSEvent{p, clicks});
        render(*view, 1); // the frame lays out the picked shape's handles
    }
    void drag(const QPointF& p)
    {
        window->mouseDragged(NSEvent{p, 1});
        render(*view, 1); // the current shape's path is built for display
    }
    void release(const QPointF& p) { window->mouseUp(NSEvent{p, 1}); }
    void move(const QPointF& p) { window->mouseMoved(NSEvent{p, 0}); }
    void stroke(const QPointF& a, const QPointF& b)
    {
        press(a);
        drag(b);
        release(b);
    }
    // A red rectangle (150, 150, 100, 80), pen size 2, committed.
    void commitRectangle()
    {
        window->onRect();
        stroke({150, 150}, {250, 230});
        ASSERT_EQ(view->getShapesCount(), 1);
    }
};

TEST_F(ReselectTest, PressOnTheOutlinePicksTheShapeDragMovesItPressBesideGivesItBack)
{
    commitRectangle();
    window->onBrush();
    // Inside the rectangle but off its outline: a brush stroke starts.
    press({200, 190});
    EXPECT_FALSE(view->isSelectOldShape);
    release({200, 190});

    // On the left edge: taken out of the list, its tool chosen again.
    press({151, 190});
    EXPECT_TRUE(view->isSelectOldShape && view->isReDrawingShape && view->drawTracker && view->isDrawCurrent);
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_EQ(view->captureState, kStateRectangle);
    EXPECT_EQ(view->currShape.m_rect, QRectF(150, 150, 100, 80));
    EXPECT_EQ(view->m_nDragIndex, 8);
    EXPECT_EQ(window->ptRightbottom, QPointF(250, 230));

    drag({171, 200});
    drag({181, 215});
    release({181, 215});
    // Moved, still picked, nothing committed; its outline where it is now.
    EXPECT_EQ(view->currShape.m_rect, QRectF(180, 175, 100, 80));
    EXPECT_TRUE(view->isSelectOldShape);
    EXPECT_FALSE(view->isReDrawingShape);
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_TRUE(view->currShape.strokePath.contains(QPointF(180, 200)));
    EXPECT_FALSE(view->currShape.strokePath.contains(QPointF(151, 190)));

    // A press beside it commits it where it was moved to.
    press({500, 400});
    EXPECT_FALSE(view->isSelectOldShape || view->drawTracker);
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_rect, QRectF(180, 175, 100, 80));
    EXPECT_EQ(view->arrayShapes[0].m_eType, kShapeRectangle);
    EXPECT_TRUE(window->undoButton->isEnabled());
}

TEST_F(ReselectTest, TheBuildsSwitchLeavesCommittedShapesAlone)
{
    commitRectangle();
    view->enableRedrawShape = false;
    press({151, 190});
    drag({171, 200});
    release({171, 200});
    EXPECT_FALSE(view->isSelectOldShape);
    ASSERT_EQ(view->getShapesCount(), 2); // a second rectangle was drawn
    EXPECT_EQ(view->arrayShapes[0].m_rect, QRectF(150, 150, 100, 80));
}

TEST_F(ReselectTest, HandlesReshapeARectangleByItsCornersInWholePoints)
{
    struct Case {
        QPointF handle, to;
        int index;
        QRectF rect;
    };
    const Case cases[] = {
        {{150, 150}, {140.5, 145.2}, 0, {141, 145, 109, 85}},
        {{250, 230}, {270.4, 240.6}, 4, {150, 150, 120, 91}},
        {{250, 190}, {300, 100}, 5, {150, 150, 150, 80}},
        {{200, 150}, {200, 260}, 7, {150, 230, 100, 30}}, // turned over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        view->reset();
        commitRectangle();
        press({151, 190}); // picks
        release({151, 190});
        press(c.handle);
        EXPECT_EQ(view->m_nDragIndex, c.index);
        drag(c.to);
        release(c.to);
        EXPECT_EQ(view->currShape.m_rect, c.rect);
        press({600, 450});
        ASSERT_EQ(view->getShapesCount(), 1);
        EXPECT_EQ(view->arrayShapes[0].m_rect, c.rect);
        view->captureState = kStateChosen;
    }
}

TEST_F(ReselectTest, ArrowReshapedByItsTipAndDroppedByDelete)
{
    window->onArrow();
    stroke({150, 150}, {300, 250});
    ASSERT_EQ(view->getShapesCount(), 1);
    window->onRect();
    press({270, 230}); // on the shaft
    ASSERT_TRUE(view->isSelectOldShape);
    EXPECT_EQ(view->captureState, kStateArrow);
    release({270, 230});
    press({300, 250});
    EXPECT_EQ(view->m_nDragIndex, 1);
    drag({320, 200});
    release({320, 200});
    EXPECT_EQ(view->currShape.m_startPoint, QPointF(150, 150));
    EXPECT_EQ(view->currShape.m_endPoint, QPointF(320, 200));
    // Its hit path follows the new tip.
    EXPECT_TRUE(view->currShape.m_path->containsPoint(QPointF(300, 194)));

    NSEvent del;
    del.keyCode = VirtualKey::Delete;
    window->keyDown(del);
    EXPECT_FALSE(view->isSelectOldShape);
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_FALSE(view->isHaveDrawed());
}

TEST_F(ReselectTest, DoubleClickReopensATextInTheBoxAndItsCommitPutsItBack)
{
    auto* box = qobject_cast<QTextEdit*>(window->textView);
    ASSERT_NE(box, nullptr);
    window->onText();
    press({200, 300});
    ASSERT_FALSE(box->isHidden());
    QTest::keyClicks(box, QStringLiteral("Hi"));
    window->appendText();
    ASSERT_EQ(view->getShapesCount(), 1);
    const QRectF committed = view->arrayShapes[0].m_textrect;
    EXPECT_EQ(committed, QRectF(205, 280, 60, 30));

    window->onRect();
    press({215, 305});
    ASSERT_TRUE(view->isSelectOldShape);
    EXPECT_EQ(view->captureState, kStateText);
    EXPECT_EQ(window->txtSizeButton->title(), QStringLiteral("16pt"));
    // Measured afresh with its top edge kept and no width limit.
    const DrawShape& picked = view->currShape;
    EXPECT_EQ(picked.m_textrect.y() + picked.m_textrect.height(), 310);
    EXPECT_EQ(picked.m_rect.width(), kUnboundedTextWidth);
    const QRectF pickedRect = picked.m_rect;
    release({215, 305});

    press({215, 305}, 2);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Hi"));
    // Where the text stood (at least the box's first height, its top kept).
    const QRectF frame = viewFrame(box);
    EXPECT_EQ(frame.x(), pickedRect.x() - 5);
    EXPECT_EQ(frame.y() + frame.height(), pickedRect.y() + pickedRect.height());
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_EQ(view->currShape.m_eType, kShapeNone);
    EXPECT_FALSE(view->isSelectOldShape || view->isReDrawingShape || view->isDrawCurrent);

    QTest::keyClicks(box, QStringLiteral("!"));
    window->appendText();
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_textString.string, QStringLiteral("Hi!"));
    EXPECT_EQ(view->arrayShapes[0].m_textrect.x(), 205);
}

TEST_F(ReselectTest, FinishPutsAPickedShapeBackIntoThePicture)
{
    commitRectangle();
    press({151, 190});
    drag({171, 190});
    release({171, 190});
    ASSERT_EQ(view->getShapesCount(), 0);
    g_bServerMode = true; // the report returns instead of ending the process
    window->onOK();
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_rect, QRectF(170, 150, 100, 80));
    EXPECT_FALSE(view->isSelectOldShape);
    EXPECT_FALSE(fake.clipboardWrites.isEmpty());
}

TEST_F(ReselectTest, CursorShowsThePickedShapesHandlesAndBody)
{
    commitRectangle();
    press({151, 190});
    release({151, 190});
    struct Case {
        QPointF at;
        const char* cursor;
    };
    const Case rectangle[] = {
        {{150, 150}, "leftBottom"}, {{150, 190}, "leftRight"}, {{250, 230}, "leftBottom"},
        {{200, 230}, "topBottom"},  {{220, 151}, "move"},      {{200, 190}, "cross"},
    };
    for (const Case& c : rectangle) {
        move(c.at);
        EXPECT_EQ(cursorName(*window), c.cursor) << c.at.x() << ", " << c.at.y();
    }

    // An arrow's two ends keep the arrow cursor; its shaft moves it.
    press({600, 450});
    window->onArrow();
    stroke({300, 300}, {450, 400});
    press({420, 380});
    release({420, 380});
    ASSERT_EQ(view->currShape.m_eType, kShapeArrow);
    const Case arrow[] = {{{300, 300}, "arrow"}, {{450, 400}, "arrow"}, {{375, 350}, "move"}};
    for (const Case& c : arrow) {
        move(c.at);
        EXPECT_EQ(cursorName(*window), c.cursor) << c.at.x() << ", " << c.at.y();
    }
}

} // namespace

} // namespace zc::test
