// The mouse and key state machine of the capture window: its transitions,
// the move clamp and the resize rounding, the text box, the keys, the
// cursor, the hit tests and the save panel's gating; and the hand-over from
// Qt's events.
#include "EditorFixture.h"

#include "editor/NSCostomSavePanel.h"
#include "platform/KeyCodes.h"
#include "platform/ViewFrames.h"
#include "shell/CommandServer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>

#include <functional>

namespace zc::test {

namespace {

// The screen and the window in most tests are 400 x 300. Points and rectangles below are in window
// coordinates with y growing upward, so a rectangle's QRectF top, its smallest y, is its lower
// edge on the screen.
constexpr qreal W = 400, H = 300;
// Spans x 100 to 220 and y 80 to 170. Its handles therefore sit at x 100, 160 and 220 and at y 80,
// 125 and 170, which is where the points of the cursor table come from.
const QRectF kRegion(100, 80, 120, 90);
// Inside kRegion and away from its handles. It also lies on y = 120, the top edge of kBar, which
// the bar hit test excludes, so this point stays off the bar even when the bar is shown.
const QPointF kInside(150, 120);
const QPointF kOutside(20, 20);
const QPointF kRightHandle(220, 125); // handle 5 of kRegion
const QRectF kBar(140, 100, 40, 20);  // a toolbar placed over the region
// Inside both kBar and kRegion, so a press here shows that the bar takes precedence over the
// region under it.
const QPointF kOnBar(150, 110);

namespace K = VirtualKey;

// The kinds of input that send() can deliver. Press and Double reach the same handler and differ
// just in click count.
enum class Ev { Press, Double, Drag, Release, Right, Move, Key };

// Drives the window's handlers directly with hand-made NSEvents. A usual test calls proposing() or
// chosen() to put the window in a known state, send() to deliver events, and then reads the fields
// of window, view and fake.
class InputTest : public EditorTest {
public:
    // The gestures of the transition table reach these.
    using EditorTest::view;
    using EditorTest::window;

protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use the window and the view.
        EditorTest::SetUp();
        // Set again for each test, since the server mode is a global and one test further down
        // turns it on.
        g_bServerMode = false; // a finish or a cancel ends the (fake) process
        screen(W, H);
        view->currShape.m_penSize = 2;
        view->currShape.m_penColor = QColor::fromRgbF(1, 0, 0, 1);
    }
    void TearDown() override
    {
        // The box is a child of the window, and Qt deletes children together with their parent. It
        // is deleted here, ahead of the base's teardown, so that it cannot be deleted twice. A
        // test that deletes the box itself must set textBox to null.
        delete textBox;
        delete label;
        EditorTest::TearDown();
    }

    // A grab of a screen of that size, with the window covering it.
    void screen(qreal w, qreal h)
    {
        // The fake screen list is replaced before reset(), and the frame is taken from rectScreen
        // after it. Called again in the middle of a test, this gives a new starting point on a
        // screen of the given size, but the collected log lines remain.
        fake.screenList = {ScreenInfo{QRectF(0, 0, w, h), 1.0}};
        fake.mouse = QPointF(20, 20);
        window->reset();
        window->setFrame(window->rectScreen, false);
        freeze(*view, patternImage(int(w), int(h), 1));
        view->captureState = 1;
    }
    // The region chosen and drawn once (the hit tests read the last frame),
    // then the state.
    void chosen(const QRectF& region = kRegion, int state = 2)
    {
        // Keeps the region without drawing anything. The view gets its rectangle separately in the
        // next line, and some tests use keepRegion() alone to make the kept region and the drawn
        // one differ.
        window->myView->keepRegion(region);
        view->setDrawImageRect(region);
        view->setDrawDragPoints(true);
        // The frame is rendered in state 2 with the drag points on, whatever state the caller
        // asked for, so that the region and its handles are in the last frame. The requested state
        // is set once that is done.
        view->captureState = 2;
        render(*view, 1);
        view->captureState = state;
        // The cursor code shows the arrow while the whole part of either recorded coordinate is 0.
        // (1, 1) counts as a recorded position, so cursor tests get past that check.
        window->currentLocation = QPointF(1, 1);
    }
    // The proposal drawn once, choosing.
    void proposing(const QRectF& proposal)
    {
        chosen(proposal, 1);
        // Back to no recorded position, as it is before the pointer has moved. It has to follow
        // chosen(), which sets (1, 1).
        window->currentLocation = QPointF();
    }
    void barShown()
    {
        window->setToolbarShow(true);
        // Assigned after the show call, so that the hit tests use kBar wherever that call may have
        // put the toolbar.
        window->m_toolbarRect = kBar;
    }
    QTextEdit* makeTextBox()
    {
        // Owned by the window as its parent and also remembered in textBox for TearDown(). The
        // window and the view must both point at the same box, because typing starts in one and
        // the text ends up as a shape in the other.
        textBox = new QTextEdit(window);
        textBox->hide();
        window->textView = textBox;
        view->textView = textBox;
        return textBox;
    }

    static NSEvent at(const QPointF& p, int clicks = 1)
    {
        NSEvent e;
        e.locationInWindow = p;
        e.clickCount = clicks;
        return e;
    }
    static NSEvent key(int code, quint32 flags = 0)
    {
        NSEvent e;
        e.keyCode = code;
        e.modifierFlags = flags;
        return e;
    }
    void send(Ev ev, const QPointF& p, int code = -1, quint32 flags = 0)
    {
        // The point is ignored for Ev::Key, and code and flags are ignored for the mouse events. A
        // move carries a click count of 0.
        switch (ev) {
        case Ev::Press: window->mouseDown(at(p, 1)); break;
        case Ev::Double: window->mouseDown(at(p, 2)); break;
        case Ev::Drag: window->mouseDragged(at(p)); break;
        case Ev::Release: window->mouseUp(at(p)); break;
        case Ev::Right: window->rightMouseUp(at(p)); break;
        case Ev::Move: window->mouseMoved(at(p, 0)); break;
        case Ev::Key: window->keyDown(key(code, flags)); break;
        }
    }
    // The exit status the action ends the process with; 0 when it doesn't.
    static int exitOf(const std::function<void()>& action)
    {
        // The fake process ends by throwing ProcessExit, which unwinds out of the handler and lets
        // the test go on. In these tests status 1 means finished and 2 means cancelled. Another
        // kind of exception is not caught here.
        try {
            action();
        } catch (const ProcessExit& e) {
            return e.status;
        }
        return 0;
    }
    // Counts entries equal to the whole line, not lines that contain it. The log grows during a
    // test unless the test clears it, so expected counts may include earlier steps.
    int logCount(const QString& line) const { return int(fake.logLines.count(line)); }

    // Which of the window's cursors is set: "arrow", or the cursor's name.
    std::string cursorName() const { return test::cursorName(*window); }

    // Null until makeTextBox() or a test sets it; deleting a null pointer in TearDown() does
    // nothing.
    QTextEdit* textBox = nullptr;
    QLabel* label = nullptr;
};

// One transition: start in state, run before, deliver ev, then compare either the exit status or
// the next state.
struct Row {
    const char* name;
    int state;
    std::function<void(InputTest&)> before; // may be empty
    Ev ev;
    QPointF p;
    int key;
    quint32 flags;
    // Not compared when exit is set, so the rows that end the process simply have 0 here.
    int next;   // state afterwards (when the process goes on)
    int exit;   // exit status the event ends the process with, 0 none
};

// Gestures leading up to a row's event.
void press(InputTest& t, const QPointF& p) { t.window->mouseDown(NSEvent{p, 1}); }
// Sends one drag step. A press has to come first, as the press sets the anchor that the drag is
// measured from.
void drag(InputTest& t, const QPointF& p) { t.window->mouseDragged(NSEvent{p, 1}); }

} // namespace

class InputTransitions : public InputTest, public ::testing::WithParamInterface<Row> {
public:
    using InputTest::exitOf;
};

// Runs once for each row of kRows. State 1 is prepared with proposing(), which leaves no recorded
// pointer position; the other states use chosen().
TEST_P(InputTransitions, row)
{
    const Row& r = GetParam();
    if (r.state == 1)
        proposing(kRegion);
    else
        chosen(kRegion, r.state);
    // An empty std::function throws when called, so rows with {} in this place are skipped here.
    if (r.before)
        r.before(*this);
    const int status = exitOf([&] { send(r.ev, r.p, r.key, r.flags); });
    EXPECT_EQ(status, r.exit);
    // Once the event has ended the process there is no meaningful state left to compare.
    if (r.exit == 0) {
        EXPECT_EQ(view->captureState, r.next);
    }
}

// Replaces the kept proposal with an empty one after the frame was drawn, so a release has no
// usable proposal to fall back on.
const auto kThinProposal = [](InputTest& t) {
    t.window->myView->keepRegion(QRectF(30, 30, 0, 0));
};
const auto kBarShown = [](InputTest& t) {
    t.window->setToolbarShow(true);
    t.window->m_toolbarRect = kBar;
};

// As the rows use them, state 0 is idle, 1 choosing, 2 chosen, 3 moving, 4 resizing, and 5 upward
// are the drawing tools. The two thin-proposal rows differ in one thing: a click at (30, 30) stays
// in state 1, while a drag from (30, 30) to (30, 60), although it has no width, goes to state 2
// because the pointer was dragged. Return, Enter, W and an inside double click exit with 1, Escape
// and an early right release with 2.
const Row kRows[] = {
    {"move while choosing", 1, {}, Ev::Move, kInside, -1, 0, 1, 0},
    {"press while choosing", 1, {}, Ev::Press, kInside, -1, 0, 1, 0},
    {"drag while choosing", 1, [](InputTest& t) { press(t, {30, 30}); }, Ev::Drag, {90, 70}, -1, 0, 1, 0},
    {"release of a drag", 1, [](InputTest& t) { press(t, {30, 30}); drag(t, {90, 70}); },
     Ev::Release, {90, 70}, -1, 0, 2, 0},
    {"release of a click takes the proposal", 1, [](InputTest& t) { press(t, kInside); },
     Ev::Release, kInside, -1, 0, 2, 0},
    {"click with a thin proposal", 1, [](InputTest& t) { kThinProposal(t); press(t, {30, 30}); },
     Ev::Release, {30, 30}, -1, 0, 1, 0},
    {"thin drag with a thin proposal", 1,
     [](InputTest& t) { kThinProposal(t); press(t, {30, 30}); drag(t, {30, 60}); },
     Ev::Release, {30, 60}, -1, 0, 2, 0},
    {"press inside the chosen region", 2, {}, Ev::Press, kInside, -1, 0, 3, 0},
    {"press on a handle", 2, {}, Ev::Press, kRightHandle, -1, 0, 4, 0},
    {"press outside", 2, {}, Ev::Press, kOutside, -1, 0, 2, 0},
    {"drag of a move", 2, [](InputTest& t) { press(t, kInside); }, Ev::Drag, {160, 130}, -1, 0, 3, 0},
    {"drag of a resize", 2, [](InputTest& t) { press(t, kRightHandle); }, Ev::Drag, {250, 125}, -1, 0, 4, 0},
    {"release of a move", 2, [](InputTest& t) { press(t, kInside); drag(t, {160, 130}); },
     Ev::Release, {160, 130}, -1, 0, 2, 0},
    {"release of a resize", 2, [](InputTest& t) { press(t, kRightHandle); drag(t, {250, 125}); },
     Ev::Release, {250, 125}, -1, 0, 2, 0},
    {"press outside while drawing", 11, {}, Ev::Press, kOutside, -1, 0, 11, 0},
    {"press on a bar while drawing", 11, kBarShown, Ev::Press, kOnBar, -1, 0, 11, 0},
    {"press inside while drawing", 11, {}, Ev::Press, kInside, -1, 0, 11, 0},
    {"drag while drawing", 11, [](InputTest& t) { press(t, kInside); }, Ev::Drag, {180, 150}, -1, 0, 11, 0},
    {"release while drawing", 11, [](InputTest& t) { press(t, kInside); drag(t, {180, 150}); },
     Ev::Release, {180, 150}, -1, 0, 11, 0},
    {"release while idle", 0, {}, Ev::Release, kInside, -1, 0, 0, 0},
    {"release with the region chosen", 2, [](InputTest& t) { press(t, kOutside); },
     Ev::Release, kOutside, -1, 0, 2, 0},
    {"double click inside the chosen region", 2, {}, Ev::Double, kInside, -1, 0, 0, 1},
    {"double click inside while drawing", 11, {}, Ev::Double, kInside, -1, 0, 0, 1},
    {"double click inside while idle", 0, {}, Ev::Double, kInside, -1, 0, 0, 1},
    {"double click while choosing", 1, {}, Ev::Double, kInside, -1, 0, 1, 0},
    {"double click outside", 2, {}, Ev::Double, kOutside, -1, 0, 2, 0},
    {"double click on a bar", 2, kBarShown, Ev::Double, kOnBar, -1, 0, 2, 0},
    {"right release while idle", 0, {}, Ev::Right, kInside, -1, 0, 0, 2},
    {"right release while choosing", 1, {}, Ev::Right, kInside, -1, 0, 0, 2},
    {"right release with the region chosen", 2, {}, Ev::Right, kInside, -1, 0, 1, 0},
    {"right release while resizing", 4, {}, Ev::Right, kInside, -1, 0, 1, 0},
    {"right release while drawing", 8, {}, Ev::Right, kInside, -1, 0, 1, 0},
    {"Escape while idle", 0, {}, Ev::Key, kInside, K::Escape, 0, 0, 2},
    {"Escape while choosing", 1, {}, Ev::Key, kInside, K::Escape, 0, 0, 2},
    {"Escape while drawing", 7, {}, Ev::Key, kInside, K::Escape, 0, 0, 2},
    {"Return", 2, {}, Ev::Key, kInside, K::Return, 0, 0, 1},
    {"keypad Enter", 5, {}, Ev::Key, kInside, K::KeypadEnter, 0, 0, 1},
    {"W", 1, {}, Ev::Key, kInside, K::W, 0, 0, 1},
    {"Command+Z", 2, {}, Ev::Key, kInside, K::Z, CommandKeyMask, 2, 0},
    {"Z", 2, {}, Ev::Key, kInside, K::Z, 0, 2, 0},
    {"Delete", 2, {}, Ev::Key, kInside, K::Delete, 0, 2, 0},
    {"another key", 2, {}, Ev::Key, kInside, K::A, 0, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Input, InputTransitions, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // GoogleTest accepts just letters, digits and underscores in a
                             // parameter name, and the names must differ. "Command+Z" becomes
                             // "Command_Z", so a new row must still be unique after this
                             // replacement.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// --- Choosing the region -----------------------------------------------------

using InputChoosing = InputTest;

TEST_F(InputChoosing, MovesProposeTheWindowUnderThePointer)
{
    // Starts from the whole screen, so that the change to the listed window's rectangle can be
    // seen.
    proposing(QRectF(0, 0, W, H));
    // Global top-left (60, 100, 150, 100): window coordinates (60, 100, 150, 100).
    window->m_windowrctList = {QRectF(60, 100, 150, 100)};
    // The fake pointer and the event's point are moved together, so both ways of asking for the
    // position give the same answer.
    fake.mouse = QPointF(100, 150);
    send(Ev::Move, {100, 150});
    EXPECT_EQ(window->captureWindowRect(), QRectF(60, 100, 150, 100));
    EXPECT_EQ(view->drawingRect(), QRectF(60, 100, 150, 100));
    EXPECT_EQ(window->currentLocation, QPointF(100, 150));
    EXPECT_TRUE(view->m_drawImagePaint);
    EXPECT_EQ(view->m_currPoint, QPointF(100, 150));

    // x = 300 lies beyond the listed window, which ends at x = 210, so no window is under the
    // pointer.
    fake.mouse = QPointF(300, 40);
    send(Ev::Move, {300, 40});
    EXPECT_EQ(window->captureWindowRect(), QRectF(0, 0, W, H)) << "off every window: the whole screen";
}

TEST_F(InputChoosing, PressAnchorsTheDragAndLogsIt)
{
    struct Case { QPointF p; const char* line; };
    const Case cases[] = {
        {{10, 20}, "start position: {10, 20}"},
        {{10.5, 20.25}, "start position: {10.5, 20.25}"},
        {{0, 299.75}, "start position: {0, 299.75}"},
    };
    // The log is not cleared between cases. The count of 1 still holds because the three expected
    // lines differ; they also show that whole coordinates are logged without decimals.
    for (const Case& c : cases) {
        proposing(kRegion);
        // Set beforehand so that the check below proves the press cleared it. The release later
        // uses this flag to tell a drag from a plain click.
        window->m_isDraggedWhenCapturing = true;
        send(Ev::Press, c.p);
        EXPECT_EQ(window->startLocation, c.p);
        EXPECT_FALSE(window->m_isDraggedWhenCapturing);
        EXPECT_TRUE(window->dragEffective);
        EXPECT_TRUE(view->m_drawImagePaint);
        EXPECT_EQ(view->m_currPoint, c.p);
        EXPECT_EQ(logCount(QString::fromUtf8(c.line)), 1) << fake.logLines.join(u'|').toStdString();
    }
}

TEST_F(InputChoosing, DragSpansTheSelectionAndTheReleaseDecides)
{
    proposing(kRegion);
    label = new QLabel;
    // The label is optional for the window and stays owned by the test, which deletes it in
    // TearDown().
    window->textSizeShow = label;
    send(Ev::Press, {30, 40});
    send(Ev::Drag, {130.5, 90});
    EXPECT_TRUE(window->m_isDraggedWhenCapturing);
    // From (30, 40) to (130.5, 90) the selection is 100.5 x 50. The rectangle keeps the half
    // point, while the label cuts it off and shows 100.
    EXPECT_EQ(view->drawingRect(), QRectF(30, 40, 100.5, 50));
    EXPECT_TRUE(view->drawDragPoints);
    EXPECT_EQ(label->text(), QStringLiteral("100 x 50"));
    EXPECT_EQ(window->captureWindowRect(), kRegion) << "the proposal is kept until the release";

    // Dragged back past the anchor: the rectangle turns over.
    send(Ev::Drag, {10, 20});
    // The anchor is still (30, 40). Dragging to (10, 20) gives a size of -20 x -20, which is
    // turned into the rectangle at (10, 20) with a size of 20 x 20.
    EXPECT_EQ(view->drawingRect(), QRectF(10, 20, 20, 20));
    send(Ev::Release, {10, 20});
    EXPECT_EQ(view->captureState, 2);
    // The release takes the dragged rectangle over the proposal because it is wide and high
    // enough; the thin drags below show the other outcome.
    EXPECT_EQ(window->captureWindowRect(), QRectF(10, 20, 20, 20));
    EXPECT_EQ(view->drawingRect(), QRectF(10, 20, 20, 20));
}

TEST_F(InputChoosing, ClickAcceptsTheProposalAndShowsTheToolbar)
{
    proposing(kRegion);
    // Cleared because these sizes are globals that an earlier test may have filled. The values
    // checked at the end must then come from this release.
    g_nToolbarWidth = g_nToolbarHeight = g_nColorbarWidth = g_nColorbarHeight = 0;
    // Shown first so that the check below proves the release hides it.
    window->setColorbarShow(true);
    send(Ev::Press, kInside);
    send(Ev::Release, kInside);
    EXPECT_EQ(view->captureState, 2);
    EXPECT_EQ(window->captureWindowRect(), kRegion);
    EXPECT_EQ(view->drawingRect(), kRegion);
    EXPECT_TRUE(view->drawDragPoints);
    EXPECT_FALSE(view->m_drawImagePaint) << "magnifier off";
    EXPECT_TRUE(window->m_isToolbarShow);
    EXPECT_FALSE(window->m_isColorbarShow) << "the colour bar waits for a tool";
    // The first release builds the bars: the toolbar takes the width its
    // elements give it (highlighter and mosaic wait for a request here).
    ASSERT_NE(window->toolGroundView, nullptr);
    EXPECT_EQ(g_nToolbarWidth, 337);
    EXPECT_EQ(g_nToolbarHeight, 36);
    EXPECT_EQ(g_nColorbarWidth, 312);
    EXPECT_EQ(g_nColorbarHeight, 36);
}

// On release, a selection narrower or lower than about a tenth of a point is dropped in favour of
// the proposal. The last case is 100 wide but just 0.05 high, so kRegion is accepted.
TEST_F(InputChoosing, ThinDragsAcceptTheProposal)
{
    struct Case { const char* name; QPointF to; };
    const Case cases[] = {
        {"purely horizontal", {250, 120}},
        {"purely vertical", {150, 20}},
        {"back to the press point", {150, 120}},
        {"thinner than a tenth", {250, 120.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proposing(kRegion);
        send(Ev::Press, {150, 120});
        // The selection is 50 x 80 here, large enough to be accepted. The next drag makes it thin
        // again, which shows that the size at the release counts and not the largest size reached.
        send(Ev::Drag, {200, 200});
        send(Ev::Drag, c.to);
        send(Ev::Release, c.to);
        EXPECT_EQ(view->captureState, 2);
        EXPECT_EQ(window->captureWindowRect(), kRegion);
        EXPECT_EQ(view->drawingRect(), kRegion);
    }
}

TEST_F(InputChoosing, ThinProposal)
{
    // Dragged since the press: the thin proposal is taken, however thin.
    proposing(QRectF(30, 30, 0.05, 40));
    // The drag to (60, 50) has no height, so the release falls back to the proposal. Because the
    // pointer was dragged, a proposal 0.05 wide is accepted too and the toolbar appears.
    send(Ev::Press, {50, 50});
    send(Ev::Drag, {60, 50});
    send(Ev::Release, {60, 50});
    EXPECT_EQ(view->captureState, 2);
    EXPECT_EQ(window->captureWindowRect(), QRectF(30, 30, 0.05, 40));
    EXPECT_TRUE(window->m_isToolbarShow);

    // A plain click: nothing more happens.
    screen(W, H);
    proposing(QRectF(30, 30, 0.05, 40));
    send(Ev::Press, {50, 50});
    send(Ev::Release, {50, 50});
    EXPECT_EQ(view->captureState, 1);
    EXPECT_EQ(window->captureWindowRect(), QRectF(30, 30, 0.05, 40));
    EXPECT_FALSE(window->m_isToolbarShow);
}

TEST_F(InputChoosing, DoubleClickOnTheProposalFinishesWithIt)
{
    proposing(kRegion);
    send(Ev::Press, kInside);
    send(Ev::Release, kInside);
    // The double click is tested against the last drawn frame, so the accepted region is drawn
    // before the second press arrives.
    render(*view, 1);
    // The second press arrives with a click count of 2 and finishes at once, without waiting for
    // its release.
    EXPECT_EQ(exitOf([&] { send(Ev::Double, kInside); }), 1);
    EXPECT_EQ(window->m_strFinishBtnName, QStringLiteral("finish"));
    EXPECT_EQ(window->captureWindowRect(), kRegion);
    EXPECT_FALSE(fake.clipboardImage.isEmpty());
}

TEST_F(InputChoosing, DoubleClickNeedsTheRegionAsLastDrawn)
{
    // The last frame showed another region: the second press is not inside.
    chosen(QRectF(300, 200, 50, 50), 1);
    // Changes the kept region without drawing it. The click accepts kRegion, yet the last frame
    // still shows (300, 200, 50, 50), and kInside is outside that.
    window->myView->keepRegion(kRegion);
    send(Ev::Press, kInside);
    send(Ev::Release, kInside);
    ASSERT_EQ(view->captureState, 2);
    EXPECT_EQ(exitOf([&] { send(Ev::Double, kInside); }), 0);
    EXPECT_EQ(view->captureState, 2);
}

TEST_F(InputChoosing, DoubleAndTripleClickWithNothingAccepted)
{
    // With an empty proposal the click accepts nothing, so the state is still 1 when the second
    // and third presses arrive.
    proposing(QRectF(30, 30, 0, 0));
    const QString line = QStringLiteral("start position: {150, 120}");
    send(Ev::Press, kInside);
    send(Ev::Release, kInside);
    EXPECT_EQ(view->captureState, 1);
    EXPECT_EQ(exitOf([&] { send(Ev::Double, kInside); }), 0);
    send(Ev::Release, kInside);
    EXPECT_EQ(view->captureState, 1);
    EXPECT_EQ(logCount(line), 1) << "the second press does nothing";
    // The third press acts as a single press.
    window->mouseDown(at(kInside, 3));
    EXPECT_EQ(logCount(line), 2);
    EXPECT_EQ(window->startLocation, kInside);
}

// --- Moving and resizing -----------------------------------------------------

using InputRegion = InputTest;

// Moves keep the size and hold the position between 0 and the screen size less the region size,
// here 1240 and 800. The offset is taken from the press point and oldRect on each drag, so being
// held at an edge leaves no lasting shift.
TEST_F(InputRegion, MoveIsKeptOnTheScreen)
{
    // A larger screen than SetUp() gives, so the steps have room to reach both the near and the
    // far corner.
    screen(1440, 900);
    chosen(QRectF(10, 10, 200, 100));
    send(Ev::Press, {50, 50});
    ASSERT_EQ(view->captureState, 3);
    EXPECT_EQ(window->oldRect, QRectF(10, 10, 200, 100));

    struct Step { QPointF to; QRectF region; };
    // In the fourth step the offset is (1350, 830), which would put the region at (1360, 840), and
    // it is held at (1240, 800). In the last step the offset is (10.5, -1), giving (20.5, 9): a
    // move keeps fractions, unlike a resize.
    const Step steps[] = {
        {{0, 2050}, QRectF(0, 800, 200, 100)},   // by (-50, +2000): held at the corner
        {{50, 50}, QRectF(10, 10, 200, 100)},    // back by the same amount
        {{-500, -500}, QRectF(0, 0, 200, 100)},
        {{1400, 880}, QRectF(1240, 800, 200, 100)},
        {{60.5, 49}, QRectF(20.5, 9, 200, 100)}, // from the press point every time
    };
    for (const Step& s : steps) {
        send(Ev::Drag, s.to);
        EXPECT_EQ(window->captureWindowRect(), s.region) << s.to.x() << "," << s.to.y();
        EXPECT_EQ(view->drawingRect(), s.region);
        EXPECT_TRUE(view->drawDragPoints);
        EXPECT_FALSE(view->m_drawImagePaint) << "magnifier off while moving";
        EXPECT_TRUE(window->m_isToolbarShow) << "the toolbar follows";
    }
    send(Ev::Release, {60.5, 49});
    EXPECT_EQ(view->captureState, 2);
    EXPECT_EQ(window->captureWindowRect(), QRectF(20.5, 9, 200, 100));
}

// The corner names count y downward while the coordinates count it upward. So the "top" corners
// have the smaller y, 100, and the "bottom" ones have 140.
TEST_F(InputRegion, PressOnAHandleSetsTheFourCorners)
{
    chosen(QRectF(100, 100, 50, 40));
    send(Ev::Press, {150, 120}); // handle 5
    ASSERT_EQ(view->captureState, 4);
    // The right middle handle of (100, 100, 50, 40) is at x = 150 and y = 100 + 40 / 2 = 120.
    EXPECT_EQ(window->dragDirection, 5);
    EXPECT_EQ(window->ptLefttop, QPointF(100, 100));
    EXPECT_EQ(window->ptRighttop, QPointF(150, 100));
    EXPECT_EQ(window->ptLeftbottom, QPointF(100, 140));
    EXPECT_EQ(window->ptRightbottom, QPointF(150, 140));
    EXPECT_TRUE(view->m_drawImagePaint);
}

// Handles 0 to 2 go up the left side, 3 is the middle of the upper edge, 4 to 6 go down the right
// side, and 7 is the middle of the lower edge. A corner handle follows both coordinates and a
// middle handle just one: handle 1 dragged to (90, 80) moves the left edge to 90 and leaves y
// alone.
TEST_F(InputRegion, ResizeByEachHandle)
{
    const QRectF start(100, 100, 50, 50); // handles at x 100/125/150, y 100/125/150
    struct Case { int handle; QPointF press; QPointF to; QRectF region; };
    const Case cases[] = {
        {0, {100, 100}, {90, 80}, QRectF(90, 80, 60, 70)},
        {1, {100, 125}, {90, 80}, QRectF(90, 100, 60, 50)},
        {2, {100, 150}, {90, 170}, QRectF(90, 100, 60, 70)},
        {3, {125, 150}, {90, 170}, QRectF(100, 100, 50, 70)},
        {4, {150, 150}, {170, 170}, QRectF(100, 100, 70, 70)},
        {5, {150, 125}, {170, 80}, QRectF(100, 100, 70, 50)},
        {6, {150, 100}, {170, 80}, QRectF(100, 80, 70, 70)},
        {7, {125, 100}, {170, 80}, QRectF(100, 80, 50, 70)},
        // Past the opposite edge the region turns over.
        {5, {150, 125}, {80, 125}, QRectF(80, 100, 20, 50)},
        {3, {125, 150}, {125, 60}, QRectF(100, 60, 50, 40)},
        // Off the screen: the resize is not held. Rounding truncates toward
        // zero, so below zero v + 0.5 goes up: -30 gives -29.
        {0, {100, 100}, {-30, -40}, QRectF(-29, -39, 179, 189)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        // Each case starts from a fresh screen and the same region, because the previous resize
        // changed the region and the corner points.
        screen(W, H);
        chosen(start);
        send(Ev::Press, c.press);
        // Stops the test if the press hit another handle, since the expected rectangles below
        // would then mean nothing.
        ASSERT_EQ(window->dragDirection, c.handle);
        send(Ev::Drag, c.to);
        EXPECT_EQ(window->captureWindowRect(), c.region);
        EXPECT_EQ(view->drawingRect(), c.region);
        EXPECT_EQ(window->startLocation, c.to) << "follows the pointer";
        EXPECT_TRUE(view->m_drawImagePaint);
        send(Ev::Release, c.to);
        EXPECT_EQ(view->captureState, 2);
        EXPECT_EQ(window->captureWindowRect(), c.region);
    }
}

// The four points keep their names even when the drag turns the region over. With handle 4 dragged
// from (150, 150) to (90, 80), ptRighttop is at x = 90 and ptLefttop still at x = 100. Code that
// needs a proper rectangle has to normalize it and may not assume that left is smaller than right.
TEST_F(InputRegion, CornersFollowTheirHandle)
{
    // (100, 100, 50, 50); the corners are named counting y downward.
    struct Case { int handle; QPointF press; QPointF lt, rt, lb, rb; };
    const Case cases[] = {
        {0, {100, 100}, {90, 80}, {150, 80}, {90, 150}, {150, 150}},
        {1, {100, 125}, {90, 100}, {150, 100}, {90, 150}, {150, 150}},
        {2, {100, 150}, {90, 100}, {150, 100}, {90, 80}, {150, 80}},
        {3, {125, 150}, {100, 100}, {150, 100}, {100, 80}, {150, 80}},
        {4, {150, 150}, {100, 100}, {90, 100}, {100, 80}, {90, 80}},
        {5, {150, 125}, {100, 100}, {90, 100}, {100, 150}, {90, 150}},
        {6, {150, 100}, {100, 80}, {90, 80}, {100, 150}, {90, 150}},
        {7, {125, 100}, {100, 80}, {150, 80}, {100, 150}, {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        screen(W, H);
        chosen(QRectF(100, 100, 50, 50));
        send(Ev::Press, c.press);
        ASSERT_EQ(window->dragDirection, c.handle);
        // The same target for all eight handles. It is past the opposite side for the right-hand
        // handles and for the upper ones, so most cases include a turn-over.
        send(Ev::Drag, {90, 80});
        EXPECT_EQ(window->ptLefttop, c.lt);
        EXPECT_EQ(window->ptRighttop, c.rt);
        EXPECT_EQ(window->ptLeftbottom, c.lb);
        EXPECT_EQ(window->ptRightbottom, c.rb);
    }
}

TEST_F(InputRegion, ResizeRoundsToWholePoints)
{
    struct Case { qreal x; qreal left; };
    // A dragged edge becomes the whole part of v + 0.5. So 10.4 gives 10.9 and then 10, 10.5 gives
    // 11, -0.7 gives -0.2 and then 0, and -1.5 gives -1. With 149.6 the edge lands on 150, the
    // opposite side, and the region has no width.
    const Case cases[] = {{10.4, 10}, {10.5, 11}, {-0.7, 0}, {-1.5, -1}, {149.6, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        screen(W, H);
        chosen(QRectF(100, 100, 50, 50));
        send(Ev::Press, {100, 125}); // left middle
        // The y of 125.3 has no effect, because the left middle handle moves the left edge alone.
        send(Ev::Drag, {c.x, 125.3});
        EXPECT_EQ(window->captureWindowRect(), QRectF(c.left, 100, 150 - c.left, 50));
        // And the bottom edge the same way.
        screen(W, H);
        chosen(QRectF(100, 100, 50, 50));
        send(Ev::Press, {125, 100}); // bottom middle
        // The same values are used as y here; the handle at (125, 100) moves the edge with the
        // smaller y.
        send(Ev::Drag, {125.3, c.x});
        EXPECT_EQ(window->captureWindowRect(), QRectF(100, c.left, 50, 150 - c.left));
    }
}

TEST_F(InputRegion, ResizeToZeroWidth)
{
    chosen(QRectF(100, 100, 50, 50));
    send(Ev::Press, {150, 125});
    // 100.2 + 0.5 is cut to 100, which is the left edge, so the width becomes exactly 0.
    send(Ev::Drag, {100.2, 125});
    EXPECT_EQ(window->captureWindowRect(), QRectF(100, 100, 0, 50));
    EXPECT_TRUE(view->drawDragPoints) << "handles stay on while dragging";
    send(Ev::Release, {100.2, 125});
    // An empty region is still a chosen region: the release does not return to choosing.
    EXPECT_EQ(view->captureState, 2);
    EXPECT_EQ(window->captureWindowRect(), QRectF(100, 100, 0, 50));
    EXPECT_FALSE(view->drawDragPoints) << "an empty region shows no handles";
}

TEST_F(InputRegion, SizeLabel)
{
    // The label pointer is null at this point, and the call must cope with that.
    window->setToolSizeShow(QRectF(0, 0, 200.9, 100.2)); // no label yet: nothing
    label = new QLabel;
    window->textSizeShow = label;
    struct Case { QRectF r; const char* text; };
    // Sizes are cut to whole numbers and not rounded: 200.9 shows as 200 and 0.6 as 0. The
    // position of the rectangle plays no part.
    const Case cases[] = {
        {QRectF(5, 5, 200.9, 100.2), "200 x 100"},
        {QRectF(0, 0, 0.6, 1), "0 x 1"},
        {QRectF(0, 0, 1440, 900), "1440 x 900"},
    };
    for (const Case& c : cases) {
        window->setToolSizeShow(c.r);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
    }
    // The accepted region shows in it.
    proposing(QRectF(10, 10, 33.7, 44.9));
    send(Ev::Press, {20, 20});
    send(Ev::Release, {20, 20});
    EXPECT_EQ(label->text(), QStringLiteral("33 x 44"));
}

// --- Drawing states ----------------------------------------------------------

using InputDrawing = InputTest;

// While a tool is active, the press just records the start, the first drag creates the shape in
// currShape, and the release appends it to arrayShapes. After that currShape goes back to type 8,
// which means that no shape is in progress.
TEST_F(InputDrawing, PressDragAndReleaseMakeAShape)
{
    struct Case { int state; int type; };
    // Pairs each tool state with the type of shape it makes. The order is not the same in both, so
    // one cannot be computed from the other by a fixed offset.
    const Case cases[] = {{11, 1}, {10, 2}, {9, 3}, {7, 4}, {6, 5}, {8, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        screen(W, H);
        chosen(kRegion, c.state);
        send(Ev::Press, {120, 100});
        EXPECT_TRUE(window->dragEffective);
        EXPECT_EQ(window->startLocation, QPointF(120, 100));
        EXPECT_EQ(window->currentLocation, QPointF(120, 100));
        EXPECT_EQ(view->currShape.m_eType, 8) << "nothing in progress before the drag";
        // Shapes may reach outside the region.
        for (const QPointF& to : {QPointF(200, 90), QPointF(230, 70), QPointF(250, 60)})
            send(Ev::Drag, to);
        EXPECT_EQ(view->currShape.m_eType, c.type);
        EXPECT_FALSE(view->m_drawImagePaint);
        // The rectangle spans the press at (120, 100) and the last drag at (250, 60): x from 120
        // to 250 and y from 60 to 100, turned so that its size is positive.
        if (c.type <= 3) {
            EXPECT_EQ(view->currShape.m_rect, QRectF(120, 60, 130, 40));
        }
        if (c.type == 3) {
            // This type also keeps its two ends in order, because the rectangle alone does not
            // tell which end is the tail.
            EXPECT_EQ(view->currShape.m_startPoint, QPointF(120, 100));
            EXPECT_EQ(view->currShape.m_endPoint, QPointF(250, 60));
        }
        send(Ev::Release, {250, 60});
        EXPECT_EQ(view->captureState, c.state) << "the tool stays";
        EXPECT_EQ(view->arrayShapes.size(), 1);
        EXPECT_EQ(view->arrayShapes.last().m_eType, c.type);
        // Its path as the last drag left it, though no frame showed it in
        // between (the events came together).
        const BezierPath& path = *view->arrayShapes.last().m_path;
        if (c.type <= 2) {
            EXPECT_EQ(path.bounds(), QRectF(120, 60, 130, 40));
        }
        if (c.type == 3) {
            EXPECT_DOUBLE_EQ(path.bounds().left(), 120) << "the tail";
            EXPECT_DOUBLE_EQ(path.bounds().right(), 250) << "the tip";
        }
        if (c.type >= 4) {
            // Three drags were sent, so the path has three elements; the press itself adds none.
            EXPECT_EQ(path.path().elementCount(), 3) << "one point for each drag";
        }
        EXPECT_EQ(view->currShape.m_eType, 8);
        EXPECT_TRUE(view->isDrawCurrent) << "the working image was rebuilt";
    }
}

// An ignored press leaves dragEffective false, and the drag and release that follow it must then
// do nothing. Otherwise a shape would begin at an old start point.
TEST_F(InputDrawing, IgnoredPressDrawsNothing)
{
    struct Case { const char* name; int state; QPointF p; };
    // kOnBar also lies inside the region, so that case proves the toolbar is checked even where
    // drawing would be allowed.
    const Case presses[] = {
        {"outside", 11, kOutside}, {"on a handle", 11, kRightHandle}, {"on the toolbar", 11, kOnBar},
        {"outside, mosaic", 8, kOutside}, {"outside, text", 5, kOutside},
        {"outside while resizing", 4, kOutside},
    };
    for (const auto& [name, state, p] : presses) {
        SCOPED_TRACE(name);
        screen(W, H);
        chosen(kRegion, state);
        barShown();
        // A marker value that none of the presses would produce. If it is unchanged, the press
        // returned before it recorded anything.
        window->startLocation = QPointF(7, 7);
        send(Ev::Press, p);
        EXPECT_FALSE(window->dragEffective);
        EXPECT_EQ(window->startLocation, QPointF(7, 7)) << "the press stops at once";
        send(Ev::Drag, {150, 140});
        EXPECT_EQ(view->currShape.m_eType, 8);
        send(Ev::Release, {150, 140});
        EXPECT_TRUE(view->arrayShapes.isEmpty());
    }
}

TEST_F(InputDrawing, TextBoxOpensAtThePress)
{
    QTextEdit* box = makeTextBox();
    // Old text is put in so that the empty text below proves the box is cleared on opening.
    box->setPlainText(QStringLiteral("old"));
    chosen(kRegion, 5);
    send(Ev::Press, kInside);
    EXPECT_EQ(logCount(QStringLiteral("CAPTURE_STATE_TEXT")), 1);
    EXPECT_FALSE(box->isHidden());
    // With the press at (150, 120) the frame starts at y = 120 - 20 = 100 and reaches y = 130. The
    // maximum size is then 220 - 150 = 70 wide and 130 - 80 = 50 high.
    EXPECT_EQ(box->toPlainText(), QString());
    // 60 x 30 with its bottom 20 below the press and its top 10 above.
    EXPECT_EQ(viewFrame(box), QRectF(150, 100, 60, 30));
    // Up to the region's right edge (220) and down to its bottom edge (80).
    EXPECT_EQ(box->property("maxSize").toSizeF(), QSizeF(70, 50));
    EXPECT_EQ(window->startLocation, kInside);
    EXPECT_EQ(view->currShape.m_textSize, 16);
    EXPECT_EQ(box->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(box->font().pixelSize(), 16);
    EXPECT_EQ(box->textColor(), view->currShape.m_penColor);
    EXPECT_EQ(box->palette().color(QPalette::Text), view->currShape.m_penColor);

    // A second press inside commits the box and opens none.
    send(Ev::Press, {200, 150});
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(viewFrame(box), QRectF(150, 100, 60, 30));
    // The second press is a valid one and is logged as well, although it closes the box instead of
    // opening it.
    EXPECT_EQ(logCount(QStringLiteral("CAPTURE_STATE_TEXT")), 2);
}

TEST_F(InputDrawing, TextBoxNearTheRegionEdges)
{
    QTextEdit* box = makeTextBox();
    chosen(kRegion, 5);
    send(Ev::Press, {200, 90});
    // The frame covers y 70 to 100 and x 200 to 260, so it sticks out of the region on two sides.
    // The maximum size is what remains inside: 220 - 200 = 20 wide and 100 - 80 = 20 high.
    EXPECT_EQ(viewFrame(box), QRectF(200, 70, 60, 30));
    EXPECT_EQ(box->property("maxSize").toSizeF(), QSizeF(20, 20)) << "smaller than the box";
}

TEST_F(InputDrawing, TextPressOutsideOrWithoutABox)
{
    QTextEdit* box = makeTextBox();
    chosen(kRegion, 5);
    send(Ev::Press, kOutside);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(logCount(QStringLiteral("CAPTURE_STATE_TEXT")), 0) << "an ignored press stops before the log";

    // No text box made yet: the press still records the text's settings.
    window->textView = nullptr;
    // A size other than the 16 that a text press sets, so the check below shows that the press
    // wrote it.
    view->currShape.m_textSize = 30;
    send(Ev::Press, kInside);
    EXPECT_EQ(window->startLocation, kInside);
    EXPECT_EQ(view->currShape.m_textSize, 16);
}

// --- Right button ------------------------------------------------------------

using InputRight = InputTest;

// Once a region is chosen, a right release throws away the shapes, the selection flags and both
// bars and proposes the window under the pointer again. The frozen screen image and an open text
// box are left alone.
TEST_F(InputRight, ReturnsToChoosingWithANewProposal)
{
    for (int state : {2, 5, 8, 11}) {
        SCOPED_TRACE(state);
        screen(W, H);
        QTextEdit* box = makeTextBox();
        chosen(kRegion, state);
        barShown();
        window->setColorbarShow(true);
        window->m_colorbarRect = QRectF(10, 10, 50, 20);
        view->arrayShapes.append(DrawShape());
        // Switched on first, so that the checks below prove the release clears them.
        view->isSelectOldShape = view->isReDrawingShape = view->drawTracker = true;
        box->show();
        window->m_windowrctList = {QRectF(60, 100, 150, 100)};
        fake.mouse = QPointF(100, 150);
        window->currentLocation = QPointF(30, 40);

        send(Ev::Right, {100, 150});
        EXPECT_EQ(view->captureState, 1);
        // A zero position means that none is recorded, which keeps the cursor an arrow until the
        // next move.
        EXPECT_EQ(window->currentLocation, QPointF(0, 0));
        EXPECT_TRUE(view->arrayShapes.isEmpty());
        EXPECT_FALSE(view->isSelectOldShape);
        EXPECT_FALSE(view->isReDrawingShape);
        EXPECT_FALSE(view->drawTracker);
        EXPECT_EQ(window->captureWindowRect(), QRectF(60, 100, 150, 100));
        EXPECT_EQ(view->drawingRect(), QRectF(60, 100, 150, 100));
        EXPECT_FALSE(view->drawDragPoints);
        EXPECT_TRUE(view->m_drawImagePaint);
        EXPECT_FALSE(window->m_isToolbarShow);
        EXPECT_FALSE(window->m_isColorbarShow);
        EXPECT_EQ(window->m_toolbarRect, QRectF());
        EXPECT_EQ(window->m_colorbarRect, QRectF());
        EXPECT_EQ(cursorName(), "arrow");
        EXPECT_FALSE(box->isHidden()) << "an open text box stays open";
        EXPECT_FALSE(view->originImage.isNull()) << "the frozen screen stays";
        // Deleted inside the loop because the next pass makes a new box and overwrites the
        // pointer.
        delete textBox;
        textBox = nullptr;
        window->textView = nullptr;
    }
}

TEST_F(InputRight, CancelsBeforeARegionIsChosen)
{
    for (int state : {0, 1}) {
        screen(W, H);
        chosen(kRegion, state);
        EXPECT_EQ(exitOf([&] { send(Ev::Right, kInside); }), 2) << state;
        // The log is not cleared between the two passes, so the count is 1 after state 0 and 2
        // after state 1.
        EXPECT_EQ(logCount(QStringLiteral("Cancel...")), state + 1);
    }
}

TEST_F(InputRight, ArrowUntilThePointerMoves)
{
    chosen(kRegion, 2);
    // With no windows listed the new proposal does not depend on what is under the pointer.
    window->m_windowrctList.clear();
    fake.mouse = QPointF(100, 80);
    send(Ev::Right, {100, 80});
    ASSERT_EQ(view->captureState, 1);
    // The canvas still has the handles of the last frame.
    window->onSetCursor({100, 80}, at({100, 80}));
    EXPECT_EQ(cursorName(), "arrow");
    // The move records its position before it sets the cursor. The point (100, 80) is handle 0 in
    // the frame drawn earlier, so its resize cursor appears now, although nothing was drawn since
    // the right release.
    send(Ev::Move, {100, 80});
    EXPECT_EQ(cursorName(), "leftBottom");
}

// --- Keys --------------------------------------------------------------------

using InputKeys = InputTest;

TEST_F(InputKeys, FinishKeysOnlyWithTheTextBoxHidden)
{
    for (int code : {int(K::Return), int(K::KeypadEnter), int(K::W)}) {
        SCOPED_TRACE(code);
        screen(W, H);
        QTextEdit* box = makeTextBox();
        chosen(kRegion, 5);
        // While the box is visible these keys belong to the typing and must not finish the
        // capture. The same key is sent again with the box hidden to show that visibility alone
        // decides.
        box->show();
        EXPECT_EQ(exitOf([&] { send(Ev::Key, {}, code); }), 0);
        box->hide();
        EXPECT_EQ(exitOf([&] { send(Ev::Key, {}, code); }), 1);
        EXPECT_EQ(window->m_strFinishBtnName, QStringLiteral("finish"));
        delete textBox;
        textBox = nullptr;
        window->textView = nullptr;
    }
}

TEST_F(InputKeys, EscapeWhileTypingCommitsTheTextTheNextCancels)
{
    QTextEdit* box = makeTextBox();
    chosen(kRegion, 5);
    send(Ev::Press, kInside);
    ASSERT_FALSE(box->isHidden());
    box->insertPlainText(QStringLiteral("kept"));
    EXPECT_EQ(exitOf([&] { send(Ev::Key, {}, K::Escape); }), 0) << "not cancelled";
    // The first Escape hides the box and turns its text into a shape. With the box hidden, the
    // second one takes the normal path and cancels with status 2.
    EXPECT_TRUE(box->isHidden());
    ASSERT_EQ(view->arrayShapes.size(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_textString.string, QStringLiteral("kept"));
    EXPECT_EQ(exitOf([&] { send(Ev::Key, {}, K::Escape); }), 2);
}

// Undo does not depend on the state and does not change it. With two shapes, plain Z and Shift+Z
// leave both, and Command+Z removes one.
TEST_F(InputKeys, CommandZUndoesInEveryState)
{
    for (int state = 0; state <= 11; ++state) {
        SCOPED_TRACE(state);
        chosen(kRegion, state);
        view->arrayShapes = {DrawShape(), DrawShape()};
        // Cleared in each pass so that the counts of 0 and 1 refer to the current state alone.
        fake.logLines.clear();
        send(Ev::Key, {}, K::Z);
        send(Ev::Key, {}, K::Z, ShiftKeyMask);
        EXPECT_EQ(logCount(QStringLiteral("onUndo")), 0) << "Z without Command does nothing";
        EXPECT_EQ(view->arrayShapes.size(), 2);
        send(Ev::Key, {}, K::Z, CommandKeyMask);
        EXPECT_EQ(logCount(QStringLiteral("onUndo")), 1);
        EXPECT_EQ(view->arrayShapes.size(), 1);
        EXPECT_EQ(view->captureState, state);
    }
}

TEST_F(InputKeys, WhatIsPassedOn)
{
    // Through Qt: a key that is passed on leaves the event unaccepted.
    struct Case { const char* name; int state; Qt::Key qtKey; Qt::KeyboardModifiers mods; quint32 scan; quint32 sym; bool accepted; };
    // Control+Z on the Qt side arrives as Command+Z. Z and Delete are accepted even when they do
    // nothing, and Shift is accepted just in the mosaic state, where it sets the cursor.
    const Case cases[] = {
        {"Z swallowed", 2, Qt::Key_Z, Qt::NoModifier, 52, 0x7a, true},
        {"Control+Z undoes", 2, Qt::Key_Z, Qt::ControlModifier, 52, 0x7a, true},
        {"Delete swallowed", 2, Qt::Key_Backspace, Qt::NoModifier, 22, 0xff08, true},
        {"Shift in the mosaic state", 8, Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, true},
        {"right Shift in the mosaic state", 8, Qt::Key_Shift, Qt::ShiftModifier, 62, 0xffe2, true},
        {"Shift elsewhere", 2, Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, false},
        {"Control", 2, Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, false},
        {"A", 2, Qt::Key_A, Qt::NoModifier, 38, 0x61, false},
        {"an arrow key", 2, Qt::Key_Left, Qt::NoModifier, 113, 0xff51, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen(kRegion, c.state);
        // A Qt event starts out accepted, so a false value afterwards means that the window
        // ignored it on purpose.
        QKeyEvent press(QEvent::KeyPress, c.qtKey, c.mods, c.scan, c.sym, 0);
        QCoreApplication::sendEvent(window, &press);
        EXPECT_EQ(press.isAccepted(), c.accepted);
        // Key ups always go on.
        QKeyEvent release(QEvent::KeyRelease, c.qtKey, c.mods, c.scan, c.sym, 0);
        QCoreApplication::sendEvent(window, &release);
        EXPECT_FALSE(release.isAccepted());
    }
}

TEST_F(InputKeys, AutoRepeatCountsAsKeyDowns)
{
    chosen(kRegion, 2);
    // One real press and two repeats give three undo calls; holding the key keeps undoing.
    for (bool repeat : {false, true, true}) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, 52, 0x7a, 0, QString(), repeat);
        QCoreApplication::sendEvent(window, &e);
    }
    EXPECT_EQ(logCount(QStringLiteral("onUndo")), 3);
}

TEST_F(InputKeys, ShiftInTheMosaicStateSetsTheCursorAtThePointer)
{
    chosen(kRegion, 8);
    view->currShape.m_penSize = 6;
    // A key event has no pointer position of its own in Qt, so the cursor is chosen from the fake
    // pointer. The window's origin is at (0, 0), which makes screen and window coordinates equal
    // here.
    fake.mouse = kInside; // the window covers the screen at (0, 0)
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, 0);
    QCoreApplication::sendEvent(window, &down);
    EXPECT_EQ(cursorName(), "mosaicBig");
    // Back to the arrow, so that the next check proves the key up sets the cursor again by itself.
    window->unsetCursor();
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 62, 0xffe2, 0);
    QCoreApplication::sendEvent(window, &up);
    EXPECT_EQ(cursorName(), "mosaicBig");

    // Drawing a straight line: Shift is passed on and the cursor stays.
    window->unsetCursor();
    view->currShape.m_isDrawLineFlag = true;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, 0);
    QCoreApplication::sendEvent(window, &again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_EQ(cursorName(), "arrow");
    // Outside the mosaic state likewise.
    view->currShape.m_isDrawLineFlag = false;
    view->captureState = 7;
    // Calls the handler directly with a Shift release in state 7; outside state 8 it must leave
    // the cursor alone.
    window->keyUp(key(K::Shift));
    EXPECT_EQ(cursorName(), "arrow");
}

// --- Cursor and hit tests ----------------------------------------------------

using InputCursor = InputTest;

TEST_F(InputCursor, ByPlaceAndState)
{
    struct Case { int state; QPointF p; const char* cursor; };
    // Handles give resize cursors in states 1, 2 and 4, and there they win over the inside of the
    // region. With a tool active, a handle gives the arrow, in line with presses on a handle being
    // ignored then. Away from the handles, the inside gives "move" in states 0 and 2 to 4, and
    // "cross" in the listed tool states.
    const Case cases[] = {
        {2, {100, 80}, "leftBottom"},  {2, {220, 170}, "leftBottom"}, // handles 0 and 4
        {2, {100, 125}, "leftRight"},  {2, {220, 125}, "leftRight"},
        {2, {100, 170}, "leftTop"},    {2, {220, 80}, "leftTop"},
        {2, {160, 170}, "topBottom"},  {2, {160, 80}, "topBottom"},
        {1, {100, 80}, "leftBottom"},  {4, {160, 80}, "topBottom"},
        {9, {100, 80}, "arrow"},       {11, {220, 125}, "arrow"}, {5, {160, 170}, "arrow"},
        {0, kInside, "move"},          {2, kInside, "move"}, {3, kInside, "move"}, {4, kInside, "move"},
        {1, kInside, "arrow"},
        {5, kInside, "cross"},         {6, kInside, "cross"}, {7, kInside, "cross"},
        {9, kInside, "cross"},         {10, kInside, "cross"}, {11, kInside, "cross"},
        {2, kOutside, "arrow"},        {11, kOutside, "arrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " at " << c.p.x() << "," << c.p.y());
        chosen(kRegion, c.state);
        // Clears the cursor of the previous case, which could otherwise pass for the result of
        // this one.
        window->unsetCursor();
        window->onSetCursor(c.p, at(c.p));
        EXPECT_EQ(cursorName(), c.cursor);
    }
}

TEST_F(InputCursor, ArrowWithoutARecordedPosition)
{
    chosen(kRegion, 2);
    // The check uses the whole part of each coordinate, and one zero is enough: 0.9 and -0.5 both
    // cut to 0. Without it, kInside in state 2 would give "move".
    for (QPointF at_ : {QPointF(0, 0), QPointF(0.9, 50), QPointF(50, -0.5)}) {
        window->currentLocation = at_;
        window->onSetCursor(kInside, at(kInside));
        EXPECT_EQ(cursorName(), "arrow");
    }
}

TEST_F(InputCursor, MosaicFollowsThePenSize)
{
    chosen(kRegion, 8);
    struct Case { int pen; bool line; const char* cursor; };
    // The order matters, because the cursor is not reset between cases. Size 3 has no cursor of
    // its own and shows "mosaicBig" just because size 6 came before it. When straight lines are
    // drawn the pen size is not used and the cross appears.
    const Case cases[] = {
        {1, false, "mosaicSmall"}, {2, false, "mosaicMiddle"}, {6, false, "mosaicBig"},
        {3, false, "mosaicBig"}, // any other size leaves the cursor as it was
        {1, true, "cross"},
    };
    for (const Case& c : cases) {
        view->currShape.m_penSize = c.pen;
        view->currShape.m_isDrawLineFlag = c.line;
        window->onSetCursor(kInside, at(kInside));
        EXPECT_EQ(cursorName(), c.cursor) << c.pen;
    }
    view->currShape.m_isDrawLineFlag = false;
    barShown();
    window->onSetCursor(kOnBar, at(kOnBar));
    EXPECT_EQ(cursorName(), "arrow") << "over the toolbar";
    // The toolbar is hidden before the colour bar takes the same rectangle, so the arrow below can
    // come from the colour bar alone.
    window->setToolbarShow(false);
    window->setColorbarShow(true);
    window->m_colorbarRect = kBar;
    window->onSetCursor(kOnBar, at(kOnBar));
    EXPECT_EQ(cursorName(), "arrow") << "over the colour bar";
}

TEST_F(InputCursor, MovesSetTheCursorAndTheMagnifierPoint)
{
    chosen(kRegion, 2);
    // Replaced by the move, whose position is nonzero in both coordinates, so the handle cursor
    // can appear.
    window->currentLocation = QPointF(5, 5);
    send(Ev::Move, {100, 125});
    EXPECT_EQ(cursorName(), "leftRight");
    EXPECT_EQ(view->m_currPoint, QPointF(100, 125));
    EXPECT_EQ(window->captureWindowRect(), kRegion) << "only choosing follows the pointer";
}

TEST_F(InputCursor, HitTests)
{
    struct Case { bool shown; QRectF rect; QPointF p; bool in; };
    // kBar covers x from 140 up to but not including 180, and y from 100 up to but not including
    // 120. With half-open edges a point on a shared border belongs to one of two adjoining
    // rectangles.
    const Case cases[] = {
        {true, kBar, kOnBar, true},
        {true, kBar, {140, 100}, true},   // left and bottom edges belong to it
        {true, kBar, {180, 110}, false},  // the right edge does not
        {true, kBar, {150, 120}, false},  // nor the top edge
        {false, kBar, kOnBar, false},     // hidden
        {true, QRectF(), {0, 0}, false},
    };
    for (const Case& c : cases) {
        window->setToolbarShow(false);
        window->setColorbarShow(false);
        // The flag and the rectangle are written directly, so that each combination in the table
        // reaches the hit test as given, including shown with an empty rectangle.
        window->m_isToolbarShow = c.shown;
        window->m_toolbarRect = c.rect;
        EXPECT_EQ(window->isInFirsttoolbar(c.p), c.in);
        // isIntoolbar() answers for either bar, while the other two answer for one each; the
        // second half swaps the bars to show it.
        EXPECT_EQ(window->isIntoolbar(c.p), c.in);
        EXPECT_FALSE(window->isInSubtoolbar(c.p));
        window->setToolbarShow(false);
        window->m_isColorbarShow = c.shown;
        window->m_colorbarRect = c.rect;
        EXPECT_EQ(window->isInSubtoolbar(c.p), c.in);
        EXPECT_EQ(window->isIntoolbar(c.p), c.in);
        EXPECT_FALSE(window->isInFirsttoolbar(c.p));
    }
}

TEST_F(InputCursor, InsideTheSavePanel)
{
    chosen(kRegion, 2);
    EXPECT_FALSE(window->isInSaveDialog(kInside)) << "no panel";
    NSCostomSavePanel panel;
    panel.resize(40, 30);
    setWindowFrame(&panel, QRectF(140, 100, 40, 30));
    // Near the panel's top left, which its minimum size does not move.
    const QRectF frame = panel.frameRect();
    // Five points in from the left and five down from the top; y grows upward, so the top is y
    // plus height.
    const QPointF in(frame.x() + 5, frame.y() + frame.height() - 5);
    // The point must also be inside the region. Otherwise the arrow below could simply mean that
    // the pointer is outside it, and would prove nothing about the panel.
    ASSERT_TRUE(kRegion.contains(in));
    window->m_savePanel = &panel;
    EXPECT_TRUE(window->isInSaveDialog(in));
    EXPECT_FALSE(window->isInSaveDialog(kRegion.topLeft() + QPointF(2, 2)));
    window->onSetCursor(in, at(in));
    EXPECT_EQ(cursorName(), "arrow");
    window->onSetCursor({110, 85}, at({110, 85}));
    EXPECT_EQ(cursorName(), "move");
    // The panel is a local object that ends with this function, so the window's pointer to it is
    // cleared first.
    window->m_savePanel = nullptr;
}

// --- While the save panel is open ------------------------------------------------

using InputSavePanel = InputTest;

TEST_F(InputSavePanel, OnlyMovesAndKeyUpsRun)
{
    // A bare QObject is enough, because the events are held back by the mere presence of a panel
    // and not by its type or position.
    QObject panel;
    const struct { const char* name; int state; Ev ev; QPointF p; int key; quint32 flags; } dropped[] = {
        {"press", 1, Ev::Press, kInside, -1, 0},
        {"press on a handle", 2, Ev::Press, kRightHandle, -1, 0},
        {"double click", 2, Ev::Double, kInside, -1, 0},
        {"drag of a move", 3, Ev::Drag, {160, 130}, -1, 0},
        {"drag while choosing", 1, Ev::Drag, {160, 130}, -1, 0},
        {"release", 1, Ev::Release, kInside, -1, 0},
        {"right release", 1, Ev::Right, kInside, -1, 0},
        {"right release, chosen", 2, Ev::Right, kInside, -1, 0},
        {"Escape", 2, Ev::Key, kInside, K::Escape, 0},
        {"Return", 2, Ev::Key, kInside, K::Return, 0},
        {"Command+Z", 2, Ev::Key, kInside, K::Z, CommandKeyMask},
    };
    for (const auto& c : dropped) {
        SCOPED_TRACE(c.name);
        chosen(kRegion, c.state);
        // Set after chosen(), so that the region is prepared and drawn as usual before the panel
        // blocks input.
        window->m_savePanel = &panel;
        window->startLocation = QPointF(7, 7);
        fake.logLines.clear();
        EXPECT_EQ(exitOf([&] { send(c.ev, c.p, c.key, c.flags); }), 0);
        EXPECT_EQ(view->captureState, c.state);
        EXPECT_EQ(window->captureWindowRect(), kRegion);
        EXPECT_EQ(window->startLocation, QPointF(7, 7));
        // An empty log shows that the handlers stopped before the start position, the undo or the
        // cancel was logged.
        EXPECT_TRUE(fake.logLines.isEmpty());
        window->m_savePanel = nullptr;
    }

    // A key is swallowed, not passed on.
    chosen(kRegion, 2);
    window->m_savePanel = &panel;
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0);
    QCoreApplication::sendEvent(window, &a);
    // Without a panel the same key in state 2 is passed on and left unaccepted, as the table in
    // WhatIsPassedOn shows.
    EXPECT_TRUE(a.isAccepted());

    // Moves still propose and set the cursor.
    proposing(QRectF(0, 0, W, H));
    window->m_savePanel = &panel;
    window->m_windowrctList = {QRectF(60, 100, 150, 100)};
    fake.mouse = QPointF(100, 150);
    send(Ev::Move, {100, 150});
    EXPECT_EQ(window->captureWindowRect(), QRectF(60, 100, 150, 100));
    EXPECT_EQ(window->currentLocation, QPointF(100, 150));
    EXPECT_EQ(cursorName(), "arrow");

    // Key ups still set the mosaic cursor.
    chosen(kRegion, 8);
    window->m_savePanel = &panel;
    view->currShape.m_penSize = 1;
    NSEvent shiftUp = key(K::Shift);
    // A direct key up carries its own point, which is where the cursor is chosen for; pen size 1
    // gives the small cursor.
    shiftUp.locationInWindow = kInside;
    window->keyUp(shiftUp);
    EXPECT_EQ(cursorName(), "mosaicSmall");
    window->m_savePanel = nullptr;
}

// --- Qt's events ---------------------------------------------------------------

using InputQtEvents = InputTest;

namespace {

// A Qt mouse event at a y-up window point of the 400 x 300 window.
void qtMouse(QWidget* w, QEvent::Type type, const QPointF& p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Qt counts y downward from the top of the widget, so (150, 120) is sent as (150, 180). The
    // window has to turn it back, and the expected values in the tests are in y-up points again.
    const QPointF local(p.x(), H - p.y());
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(InputQtEvents, PositionsAndButtonsBecomeTheDesktopEvents)
{
    // The conversion in qtMouse() uses H, so it matches the window's own conversion just while the
    // window is exactly that high.
    ASSERT_EQ(window->height(), int(H));
    proposing(kRegion);
    qtMouse(window, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(logCount(QStringLiteral("start position: {150, 120}")), 1) << "y turned upward";
    // During a move Qt gives no button as the cause, and the held buttons come in the last
    // argument. That argument is what separates a drag from a plain move.
    qtMouse(window, QEvent::MouseMove, {190, 160}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view->drawingRect(), QRectF(150, 120, 40, 40)) << "a move with the left button is a drag";
    qtMouse(window, QEvent::MouseButtonRelease, {190, 160}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->captureState, 2);
    EXPECT_EQ(window->captureWindowRect(), QRectF(150, 120, 40, 40));

    // A move without a button: the cursor follows.
    render(*view, 1);
    qtMouse(window, QEvent::MouseMove, {170, 140}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(cursorName(), "move");
    EXPECT_EQ(view->m_currPoint, QPointF(170, 140));

    // The right button: a press does nothing, its release returns to choosing.
    qtMouse(window, QEvent::MouseButtonPress, {170, 140}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view->captureState, 2);
    qtMouse(window, QEvent::MouseButtonRelease, {170, 140}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(view->captureState, 1);
}

TEST_F(InputQtEvents, SecondPressOfADoubleClickFinishes)
{
    g_bServerMode = true; // the result is handed over instead of ending the process
    chosen(kRegion, 2);
    qtMouse(window, QEvent::MouseButtonPress, kInside, Qt::LeftButton, Qt::LeftButton);
    // This first press and release inside the region start and end a move of no distance, so the
    // state is 2 again when the double click comes.
    qtMouse(window, QEvent::MouseButtonRelease, kInside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->captureState, 2);
    EXPECT_TRUE(g_dicCaptureResult.isEmpty());
    // Qt reports the second press as its own event type; the window must treat it as a press with
    // a click count of 2. In server mode the finish then fills the result with Type 1, the same
    // number as the exit status used otherwise.
    qtMouse(window, QEvent::MouseButtonDblClick, kInside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(g_dicCaptureResult.value(QStringLiteral("Type")).toInt(), 1);
    EXPECT_EQ(window->m_strFinishBtnName, QStringLiteral("finish"));
    // Global, so it is put back for the tests that follow; the server mode itself is reset by
    // SetUp().
    g_nResultType = 0;
}

} // namespace zc::test
