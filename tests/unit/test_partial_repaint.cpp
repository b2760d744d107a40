// A drag step repaints only the band that changed, and what the window then
// shows is, pixel for pixel, what a whole repaint shows: the real window,
// shown offscreen, driven through the editor's input handlers; after each
// step its backing store is read as Qt's partial repaint left it, then the
// canvas is repainted whole and the backing store read again.
#include "EditorFixture.h"
#include "EventLoop.h"

#include "canvas/EditorConstants.h"

#include <QBackingStore>
#include <QPaintEvent>

#include <cmath>
#include <functional>
#include <string>

namespace zc::test {
namespace {

constexpr int kW = 800, kH = 600;

// The area of the canvas's paint events.
struct PaintCount : QObject {
    int paints = 0;
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

class PartialRepaint : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        fake.screenList = {ScreenInfo{QRectF(0, 0, kW, kH), 1.0}};
        fake.screenImage = patternImage(kW, kH, 1.0);
        fake.mouse = QPointF(5, 5);
        window->doCapture();
        view = window->myView;
        ASSERT_TRUE(spinUntil([&] { return window->isVisible() && window->backingStore(); }));
        view->installEventFilter(&count);
        wholeRepaint();
    }

    NSEvent at(const QPointF& p) const { return NSEvent{p, 1}; }

    // What the window shows, as its backing store holds it.
    QImage shown() const
    {
        QPaintDevice* device = window->backingStore()->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return {};
        return static_cast<QImage*>(device)->copy().convertToFormat(QImage::Format_RGB32);
    }

    void wholeRepaint()
    {
        view->repaint();
        QCoreApplication::processEvents();
    }

    // One step: what it repainted is a small part of the screen and gives
    // the frame a whole repaint gives.
    void step(const char* what, int index, const std::function<void()>& act)
    {
        const int paints = count.paints;
        const double pixels = count.pixels;
        act();
        ASSERT_TRUE(spinUntil([&] { return count.paints > paints; })) << what << " step " << index << ": no repaint";
        // Whatever else the step posted (the bars, the size label).
        QCoreApplication::processEvents();
        const QImage partial = shown();
        const double share = (count.pixels - pixels) / (double(kW) * kH);
        wholeRepaint();
        const QImage whole = shown();
        ASSERT_FALSE(whole.isNull());
        ASSERT_EQ(partial.size(), whole.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < whole.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(partial.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                if (a[x] != b[x]) {
                    if (differing++ == 0)
                        first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differing, 0) << what << " step " << index << ": " << differing
                                << " pixels differ from a whole repaint, the first at (" << first.x() << ", "
                                << first.y() << ") top-left";
        // (The first step of a region choice replaces the proposal, the
        // whole screen.)
        if (index > 1 || std::string(what) != "region choice") {
            EXPECT_LT(share, 0.5) << what << " step " << index << " repainted " << share << " of the screen";
        }
    }

    void drag(const char* what, const QPointF& from, const std::function<QPointF(int)>& to, int steps)
    {
        window->mouseDown(at(from));
        for (int i = 1; i <= steps; ++i)
            step(what, i, [&] { window->mouseDragged(at(to(i))); });
        step(what, steps + 1, [&] { window->mouseUp(at(to(steps))); });
    }

    void undo(int index)
    {
        step("undo", index, [&] { window->onUndo(); });
    }

    PaintCount count;
};

// The region chosen, moved and resized at fractional points, then a
// rectangle and a brush stroke drawn over committed shapes, the stroke
// reaching out of the region; the magnifier and the size label follow
// every step of the region.
TEST_F(PartialRepaint, EveryDragStepShowsWhatAWholeRepaintShows)
{
    const QPointF a(100.3, 80.6);
    drag("region choice", a, [&](int i) { return a + QPointF(23.7 * i, 17.2 * i); }, 12);
    ASSERT_EQ(view->captureState, kStateChosen);
    const QRectF chosen = view->region();

    const QPointF inside = chosen.center();
    drag("move", inside, [&](int i) { return inside + QPointF(-3.4 * i, 2.3 * i); }, 10);
    const QRectF moved = view->region();
    ASSERT_NE(moved.topLeft(), chosen.topLeft());

    // The top right handle (y up), then the bottom left one across the
    // opposite edges.
    const QPointF corner = moved.topLeft() + QPointF(moved.width(), moved.height());
    drag("resize", corner, [&](int i) { return corner + QPointF(7.5 * i, -4.25 * i); }, 8);
    const QRectF r = view->region();
    drag("resize", r.topLeft(), [&](int i) { return r.topLeft() + QPointF(45.0 * i, 29.0 * i); }, 10);
    ASSERT_EQ(view->captureState, kStateChosen);
    const QRectF region = view->region();

    // Committed shapes beneath the new ones.
    for (int k = 0; k < 3; ++k) {
        window->onEllipse();
        const QPointF p = region.topLeft() + QPointF(20 + 40 * k, 20 + 15 * k);
        window->mouseDown(at(p));
        window->mouseDragged(at(p + QPointF(60, 40)));
        window->mouseUp(at(p + QPointF(60, 40)));
    }
    QCoreApplication::processEvents();
    wholeRepaint();

    ASSERT_EQ(view->getShapesCount(), 3);

    // Growing and shrinking.
    window->onRect();
    const QPointF r0 = region.center() - QPointF(40, 30);
    drag("rectangle", r0, [&](int i) { return r0 + QPointF(i % 2 ? 20.5 + i : 260.5 - i, (i % 3 - 1) * 7.25 * i); }, 10);
    ASSERT_EQ(view->getShapesCount(), 4);

    // Out of the region at its left and back.
    window->onBrush();
    const QPointF b0 = region.topLeft() + QPointF(30, region.height() / 2);
    drag("brush", b0, [&](int i) { return b0 + QPointF(-6.5 * i + 0.2 * i * i, 25 * std::sin(i * 0.4)); }, 30);
    ASSERT_EQ(view->getShapesCount(), 5);

    // The highlighter, whose half-transparent stroke is no darker where it
    // crosses itself.
    window->onGlitter();
    drag("highlighter", r0, [&](int i) { return r0 + QPointF(40 * std::cos(i * 0.5), 30 * std::sin(i * 0.7)); }, 20);

    // Undos in a row, down to the first shape.
    for (int i = 1; view->getShapesCount() > 1; ++i)
        undo(i);
}

} // namespace
} // namespace zc::test
