// The capture window's set-up: the one instance, its cursors, the tool
// visibility, the host colours and the reset before a grab.
#include "EditorFixture.h"

#include "platform/MainThread.h"
#include "platform/NamedImages.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

namespace zc::test {

using CaptureWindowTest = EditorTest;

// The lookups for an unknown key and for an empty one come before the map checks below, so a
// lookup that inserted its key would raise the map's size and fail the test. The later steps build
// on each other: the request changes the state left by construction, and the single-key changes
// follow the request.
TEST_F(CaptureWindowTest, ToolVisibility)
{
    struct Case { const char* key; bool shown; };
    // As the window's construction leaves them.
    const Case atConstruction[] = {
        {"rectangle", true}, {"circle", true},   {"arrow", true},   {"brush", true},      {"glitter", false},
        {"mosaic", false},   {"text", true},     {"barsplit1", true}, {"undo", true},    {"save", true},
        {"exit", true},      {"finish", true},   {"rectsize", true}, {"finish_text", false}, {"barsplit2", true},
        {"extbtn1", false},  {"extbtn2", false}, {"extbtn3", false}, {"barsplitext", false}, {"extbtn4", false},
        {"extbtn5", false},  {"extbtn6", false}, {"no such key", false}, {"", false},
    };
    for (const Case& c : atConstruction)
        EXPECT_EQ(IsToolEnabled(QString::fromUtf8(c.key)), c.shown) << c.key;
    EXPECT_EQ(g_toolKeys.size(), 22);
    // This key is listed in the table above as not shown, yet it has no entry in the map. An
    // absent key therefore reads as hidden, the same as an entry that holds a value other than 1.
    EXPECT_EQ(ToolVisibilityMap.count("finish_text"), 0u);
    EXPECT_EQ(ToolVisibilityMap.size(), 21u);

    // A request shows the highlighter and the mosaic.
    window->setCaptureParam(Request());
    // Both tools were hidden in the table above, so a default-made request is enough to turn them
    // on.
    EXPECT_TRUE(IsToolEnabled(QStringLiteral("glitter")));
    EXPECT_TRUE(IsToolEnabled(QStringLiteral("mosaic")));

    // Only exactly 1 counts as shown; keys compare as UTF-8 bytes.
    const std::pair<int, bool> values[] = {{1, true}, {2, false}, {0, false}, {-1, false}};
    for (const auto& [value, shown] : values) {
        SetToolEnabled(QStringLiteral("text"), value);
        EXPECT_EQ(IsToolEnabled(QStringLiteral("text")), shown) << value;
    }
    // A key the table above doesn't have can still be set, and it then reads back as shown. The
    // non-ASCII name takes several bytes per character in UTF-8.
    SetToolEnabled(QStringLiteral("中文"), 1);
    EXPECT_TRUE(IsToolEnabled(QStringLiteral("中文")));
    EXPECT_FALSE(IsToolEnabled(QStringLiteral("Text")));
}

// The host packs red in the lowest byte, then green, then blue: 0x563412 gives red 0x12, green
// 0x34 and blue 0x56. The top byte is ignored, so 0x7F, 0x80 and 0xFF there all give the same
// opaque colour. The last two make the int negative, so its sign must not leak into the channels;
// -1 comes out as plain white.
TEST_F(CaptureWindowTest, HostColours)
{
    struct Case { int value; QColor expected; };
    const Case cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x00FF00, QColor(0, 255, 0)},
        {0x563412, QColor(0x12, 0x34, 0x56)},
        {0x7F563412, QColor(0x12, 0x34, 0x56)},
        {int(0x80563412u), QColor(0x12, 0x34, 0x56)},
        {int(0xFF563412u), QColor(0x12, 0x34, 0x56)},
        {-1, QColor(255, 255, 255)},
        {0, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QColor colour = CaptureWindow::int2NSColor(c.value);
        // QColor's equality also compares how the colour is stored, so both sides are brought to
        // the same RGB form first.
        EXPECT_EQ(colour.toRgb(), c.expected.toRgb()) << std::hex << c.value;
        EXPECT_EQ(colour.alphaF(), 1.0f);
    }
}

TEST_F(CaptureWindowTest, OneInstanceMadeOnce)
{
    CaptureWindow* first = CaptureWindow::shareInstance();
    CaptureView* canvas = first->myView;
    // Copies of the two globals taken before the next call show whether asking again repeats the
    // set-up or replaces them.
    const auto picture = g_pWatermarkPicture;
    const auto text = g_pWatermarkText;
    EXPECT_EQ(CaptureWindow::shareInstance(), first);
    EXPECT_EQ(first->myView, canvas);
    EXPECT_EQ(g_pWatermarkPicture, picture);
    EXPECT_EQ(g_pWatermarkText, text);
    EXPECT_EQ(canvas->parentWidget(), first);
    EXPECT_TRUE(first->canBecomeKeyWindow());
    EXPECT_TRUE(first->hasMouseTracking());
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(first->thread(), QCoreApplication::instance()->thread());

    // Asked from other threads: the same window, handed over by the main thread.
    std::vector<CaptureWindow*> seen(4, nullptr);
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own element of a vector that is sized beforehand, so no
            // lock is needed. The index is captured by value because the loop goes on changing it,
            // and the joins below make the results visible to this thread.
            seen[i] = CaptureWindow::shareInstance();
            ++done;
        });
    // The workers' calls depend on the main thread, so it must keep processing events here; going
    // straight to the joins could leave both sides waiting for each other. The sleeps alone allow
    // at least a second, 10000 rounds of 100 microseconds.
    for (int spins = 0; done < int(seen.size()) && spins < 10000; ++spins) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    for (std::thread& t : threads)
        t.join();
    for (CaptureWindow* w : seen)
        EXPECT_EQ(w, first);
}

TEST(MainThreadOnce, ConcurrentFirstCallsRunTheWorkOnceOnTheMainThread)
{
    MainThreadOnce once;
    std::atomic<int> runs{0};
    std::atomic<bool> onMain{false};
    std::atomic<int> returned{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto work = [&] {
        ++runs;
        onMain = isMainThread();
    };
    // The eight workers spin until the flag is raised, so that their first calls fall as close
    // together as possible and compete with the ninth call, made by this thread.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            once.call(work);
            // Every caller returns after the work has run.
            EXPECT_EQ(runs.load(), 1);
            // Only workers count themselves, and only after their check, so a total of 8 means
            // that each of them came back from the call. This thread's own call isn't in the
            // total.
            ++returned;
        });
    go = true;
    once.call(work);
    for (int spins = 0; returned < 8 && spins < 10000; ++spins) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(onMain.load());
    EXPECT_EQ(returned.load(), 8);
}

TEST_F(CaptureWindowTest, CursorsFromNamedImages)
{
    struct Case { const QCursor* cursor; const char* image; QPoint hotSpot; QSize size; };
    // Each hot spot is the centre of its image in logical units: 24 by 10 gives 12, 5.
    const Case cases[] = {
        {&window->cursorCross, "cursor_cross", {11, 11}, {22, 22}},
        {&window->cursorMove, "cursor_move", {12, 12}, {24, 24}},
        {&window->cursorLeftRight, "cursor_leftright", {12, 5}, {24, 10}},
        {&window->cursorTopBottom, "cursor_top_bottom", {5, 12}, {10, 24}},
        {&window->cursorLeftTop, "cursor_lefttop_rightbottom", {9, 9}, {18, 18}},
        {&window->cursorLeftBottom, "cursor_leftbottom_righttop", {9, 9}, {18, 18}},
        {&window->cursorMosaicSmall, "cursor_mosaic_small", {6, 6}, {12, 12}},
        {&window->cursorMosaicMiddle, "cursor_mosaic_middle", {10, 10}, {20, 20}},
        {&window->cursorMosaicBig, "cursor_mosaic_big", {15, 15}, {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(c.cursor->shape(), Qt::BitmapCursor);
        EXPECT_EQ(c.cursor->hotSpot(), c.hotSpot);
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = imageNamed(QString::fromLatin1(c.image), scale);
            // At scale 2 the 22 by 22 cross has 44 by 44 pixels and a device pixel ratio of 2, so
            // it covers the same logical area as at scale 1.
            EXPECT_EQ(image.size(), c.size * scale);
            EXPECT_EQ(image.devicePixelRatio(), scale);
        }
    }
    EXPECT_TRUE(imageNamed(QStringLiteral("no_such_image")).isNull());
    // A missing image yields the plain arrow instead of an empty bitmap cursor, and the hot spot
    // asked for doesn't change that.
    EXPECT_EQ(cursorNamed(QStringLiteral("no_such_image"), QPointF(3, 3)).shape(), Qt::ArrowCursor);
}

TEST_F(CaptureWindowTest, ResetWithThePointerOnASecondScreen)
{
    // The second screen starts where the first ends, at x = 1440, so the pointer at 2500, 700 lies
    // on it. The two differ in height and in scale, which lets the checks tell them apart.
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}, ScreenInfo{QRectF(1440, 0, 1920, 1080), 2.0}};
    fake.mouse = QPointF(2500, 700);

    // What a capture leaves behind.
    freeze(*view, patternImage(8, 8, 1));
    view->mosaicImage = patternImage(8, 8, 1);
    view->mosaicColor = QBrush(view->mosaicImage);
    view->captureState = 7;
    view->isDrawCurrent = true;
    view->arrayShapes.append(DrawShape());
    view->currShape.m_eType = 1;
    QWidget toolbar(window), colourbar(window), text(window);
    window->toolGroundView = &toolbar;
    window->colorGroundView = &colourbar;
    window->textView = &text;
    window->setToolbarShow(true);
    window->setColorbarShow(true);
    // A new child widget starts out hidden, so without this the check after the reset would pass
    // even if nothing had hidden it.
    text.show();
    window->m_toolbarRect = QRectF(1, 2, 3, 4);
    window->m_colorbarRect = QRectF(5, 6, 7, 8);
    window->m_toolbarStatus = window->m_subtoolbarStatus = 1;
    window->m_isToolbarMoved = window->m_isSubToolbarMoved = true;

    window->reset();

    EXPECT_EQ(window->rectScreen, QRectF(1440, 0, 1920, 1080));
    // The first screen's height less that of the pointer's screen: 900 - 1080 = -180.
    EXPECT_EQ(window->screenHeightDiff, -180.f);
    EXPECT_EQ(view->m_screenScale, 2.0);
    // The canvas keeps the screen's size but starts at its own origin, while the window's
    // rectangle above keeps the desktop position 1440, 0.
    EXPECT_EQ(view->rectScreen, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(view->frame(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(view->captureState, 0);
    for (const QImage* image : {&view->originImage, &view->currentImage, &view->mosaicImage})
        EXPECT_TRUE(image->isNull());
    EXPECT_TRUE(view->darkImage.isNull());
    EXPECT_EQ(view->mosaicColor.style(), Qt::NoBrush);
    EXPECT_TRUE(view->arrayShapes.isEmpty());
    EXPECT_EQ(view->currShape.m_eType, 8);
    EXPECT_FALSE(view->isDrawCurrent);
    EXPECT_FALSE(window->m_isToolbarShow || window->m_isColorbarShow);
    // isHidden() is used because a child of a window that isn't showing is invisible anyway; only
    // an explicit hide makes this true.
    EXPECT_TRUE(toolbar.isHidden() && colourbar.isHidden() && text.isHidden());
    EXPECT_EQ(window->m_toolbarRect, QRectF());
    EXPECT_EQ(window->m_colorbarRect, QRectF());
    EXPECT_EQ(window->m_toolbarStatus + window->m_subtoolbarStatus, 0);
    EXPECT_FALSE(window->m_isToolbarMoved || window->m_isSubToolbarMoved);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(window->autoFillBackground());

    // The canvas keeps its place at the window's bottom left when the window
    // takes the new screen's height.
    window->setFrame(window->rectScreen, false);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window->size(), QSize(1920, 1080));

    // Back on the primary screen.
    fake.mouse = QPointF(700, 450);
    // A second reset must replace the values of the other screen, not add to them: the difference
    // returns to 900 - 900 = 0 and the scale to 1.
    window->reset();
    EXPECT_EQ(window->rectScreen, QRectF(0, 0, 1440, 900));
    EXPECT_EQ(window->screenHeightDiff, 0.f);
    EXPECT_EQ(view->m_screenScale, 1.0);

    // The three bars are locals of this test while the window outlives them, so its pointers are
    // cleared before they are destroyed.
    window->toolGroundView = window->colorGroundView = window->textView = nullptr;
}

} // namespace zc::test
