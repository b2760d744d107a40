// The frames a user waits for, through the editor's own input handlers and
// Qt's repaint of the shown window (offscreen), each a ratio to F, one copy
// of that screen's frame (a memcpy of W x H x 4 bytes) timed right before
// it, pair by pair:
//   - one frame after a drag step: choosing a large region, moving it,
//     resizing it by a corner, and drawing a rectangle and a brush stroke
//     over 100 committed shapes (goal <= 0.5 F);
//   - a whole repaint of the working image with 100 committed shapes: a
//     second undo in a row, and a right click that drops them (goal <= 2 F).
// Each figure is one handler call and the repaint it asked for. Only the
// editor's entry points are used (mouseDown, mouseDragged, mouseUp,
// rightMouseUp, the tool actions, onUndo), so the same source measures any
// build of the editor.
//
//   bench_frames [--size WxH] [--steps N (30)]
// prints one line per measure:
//   <measure> <median ratio> <min ratio> <max ratio> <median ms> <median F ms> <share of the screen painted>
#include "BenchCommon.h"
#include "editor/CaptureWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The area the canvas paints, counted from its paint events.
struct PaintedArea : QObject {
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += double(r.width()) * r.height();
        return false;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class Bench {
public:
    Bench(zc::FakePlatform& fake, int w, int h) : m_fake(fake), m_w(w), m_h(h), m_yard(size_t(w) * h * 4) {}

    zc::CaptureWindow* window = nullptr;

    // A fresh interactive capture of the screen, its window shown.
    void capture()
    {
        m_fake.mouse = QPointF(5, 5);
        window = zc::CaptureWindow::shareInstance();
        window->doCapture();
        settle();
        if (!m_filterOn) {
            window->myView->installEventFilter(&m_area);
            m_filterOn = true;
        }
    }

    // Whatever Qt has posted (the repaint of what was marked) is done.
    // The window asks for its repaint through the platform's update timer,
    // set to fire at once (QT_QPA_UPDATE_IDLE_TIME=0): one pass of the
    // event loop paints.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    zc::NSEvent at(const QPointF& p) const { return zc::NSEvent{p, 1}; }

    // The step and the repaint it asked for, in F.
    void timed(const std::function<void()>& step)
    {
        const double f = m_yard.time();
        const double before = m_area.pixels;
        const auto t0 = Clock::now();
        step();
        settle();
        const auto t1 = Clock::now();
        m_t.push_back(ms(t0, t1));
        m_f.push_back(f);
        m_share.push_back((m_area.pixels - before) / (double(m_w) * m_h));
    }

    void report(const char* name)
    {
        std::vector<double> ratio;
        for (size_t i = 0; i < m_t.size(); ++i)
            ratio.push_back(m_t[i] / m_f[i]);
        std::printf("%s %.3f %.3f %.3f %.3f %.3f %.3f\n", name, median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()),
                    median(m_t), median(m_f), median(m_share));
        std::fflush(stdout);
        m_t.clear();
        m_f.clear();
        m_share.clear();
    }

    // The region chosen by a drag between two points (y-up window points).
    void choose(const QPointF& a, const QPointF& b)
    {
        window->mouseDown(at(a));
        window->mouseDragged(at((a + b) / 2));
        window->mouseDragged(at(b));
        window->mouseUp(at(b));
        settle();
    }

    void drag(const QPointF& from, const QPointF& to, int steps)
    {
        window->mouseDown(at(from));
        for (int i = 1; i <= steps; ++i)
            window->mouseDragged(at(from + (to - from) * (qreal(i) / steps)));
        window->mouseUp(at(to));
        settle();
    }

    // 100 shapes of every kind a drag draws, all over the region.
    void drawShapes(const QRectF& region, int count)
    {
        const std::function<void()> tools[] = {[&] { window->onRect(); },  [&] { window->onEllipse(); },
                                              [&] { window->onArrow(); }, [&] { window->onBrush(); },
                                              [&] { window->onGlitter(); }, [&] { window->onMosaic(); }};
        for (int i = 0; i < count; ++i) {
            tools[i % 6]();
            const QPointF p(region.x() + std::fmod(37.0 * (i + 1) * 1.3, region.width() - 400) + 20,
                            region.y() + std::fmod(53.0 * (i + 1) * 0.7, region.height() - 300) + 20);
            const bool freehand = i % 6 >= 3;
            window->mouseDown(at(p));
            const int steps = freehand ? 60 : 4;
            for (int k = 1; k <= steps; ++k) {
                const qreal t = qreal(k) / steps;
                window->mouseDragged(at(p + QPointF(t * (150 + i), freehand ? 40 * std::sin(k * 0.3) : t * (80 + i))));
            }
            window->mouseUp(at(p + QPointF(150 + i, 80 + i)));
        }
        settle();
    }

private:
    zc::FakePlatform& m_fake;
    int m_w, m_h;
    FrameCopy m_yard;
    PaintedArea m_area;
    bool m_filterOn = false;
    std::vector<double> m_t, m_f, m_share;
};

} // namespace

int main(int argc, char** argv)
{
    int w = 3840, h = 2160, steps = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (std::strcmp(argv[i], "--steps") == 0)
            steps = std::max(3, std::atoi(argv[i + 1]));
    }
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    int qtArgc = 1;
    BenchApp app(qtArgc, argv);
    zc::FakePlatform fake;
    fake.screenList = {zc::ScreenInfo{QRectF(0, 0, w, h), 1.0}};
    fake.screenImage = benchScreenshot(w, h, 1.0);
    fake.install();

    Bench b(fake, w, h);
    b.capture();
    zc::CaptureWindow& window = *b.window;

    // A large region: from 5% to 85% of the screen, grown step by step.
    const QPointF a(w * 0.05, h * 0.05), z(w * 0.85, h * 0.85);
    window.mouseDown(b.at(a));
    for (int i = 1; i <= steps; ++i)
        b.timed([&] { window.mouseDragged(b.at(a + (z - a) * (0.5 + 0.5 * qreal(i) / steps))); });
    window.mouseUp(b.at(z));
    Bench::settle();
    b.report("drag-choose");

    // Moving it, a few points a step (never as far as the screen's edge,
    // where the region would stop).
    const QPointF inside = (a + z) / 2;
    const QPointF step = QPointF(-a.x(), -a.y()) / (2.0 * steps);
    window.mouseDown(b.at(inside));
    for (int i = 1; i <= steps; ++i)
        b.timed([&] { window.mouseDragged(b.at(inside + step * i)); });
    const QPointF moved = step * steps;
    window.mouseUp(b.at(inside + moved));
    Bench::settle();
    b.report("drag-move");

    // Resizing it by its top right corner (the region's far corner, y up).
    const QPointF corner = z + moved;
    window.mouseDown(b.at(corner));
    for (int i = 1; i <= steps; ++i)
        b.timed([&] { window.mouseDragged(b.at(corner + QPointF(2.0 * i, 1.0 * i))); });
    const QPointF resized = corner + QPointF(2.0 * steps, 1.0 * steps);
    window.mouseUp(b.at(resized));
    Bench::settle();
    b.report("drag-resize");

    const QRectF region(QPointF(a + moved), QPointF(resized));
    b.drawShapes(region, 100);

    // A rectangle drawn over the 100 shapes.
    window.onRect();
    const QPointF r0 = region.center() - QPointF(300, 200);
    window.mouseDown(b.at(r0));
    for (int i = 1; i <= steps; ++i)
        b.timed([&] { window.mouseDragged(b.at(r0 + QPointF(8.0 * i, 5.0 * i))); });
    window.mouseUp(b.at(r0 + QPointF(8.0 * steps, 5.0 * steps)));
    Bench::settle();
    b.report("drag-rectangle-100");
    window.onUndo();
    Bench::settle();

    // A brush stroke over them.
    window.onBrush();
    window.mouseDown(b.at(r0));
    for (int i = 1; i <= steps * 4; ++i)
        b.timed([&] { window.mouseDragged(b.at(r0 + QPointF(3.0 * i, 60 * std::sin(i * 0.1)))); });
    window.mouseUp(b.at(r0 + QPointF(3.0 * steps * 4, 0)));
    Bench::settle();
    b.report("drag-brush-100");
    window.onUndo();
    Bench::settle();

    // A second undo in a row: two more shapes, then two undos, the second
    // timed; the 100 are left.
    const int rounds = std::max(3, steps / 6);
    for (int i = 0; i < rounds; ++i) {
        window.onRect();
        b.drag(r0, r0 + QPointF(200, 100), 3);
        window.onBrush();
        b.drag(r0 + QPointF(0, 50), r0 + QPointF(400, 120), 30);
        window.onUndo();
        Bench::settle();
        b.timed([&] { window.onUndo(); });
    }
    b.report("repaint-second-undo-100");

    // A right click: the shapes and the region dropped, the region chosen
    // and the 100 shapes drawn again for the next round (not timed).
    for (int i = 0; i < 3; ++i) {
        b.timed([&] { window.rightMouseUp(b.at(inside)); });
        b.choose(a + moved, resized);
        b.drawShapes(region, 100);
    }
    b.report("repaint-right-click-100");
    return 0;
}
