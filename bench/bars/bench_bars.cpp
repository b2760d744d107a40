// The first region choice of the process on a 3840 x 2160 screen: from the
// release that accepts the region until both bars are built, placed and
// painted (the release builds the bars and shows the toolbar; the first
// tool shows the colour bar). The bars are built once per process, so each
// run measures once; bench/bars/run.mjs runs it repeatedly.
//
// Yardstick F: one memcpy of the 4K frame (3840 x 2160 x 4 bytes), measured
// in the same process just before and just after; the figure is T / F.
// ZC_BENCH_PHASES=1 also prints the release, the tool and the paint apart.
//   QT_QPA_PLATFORM=offscreen bench_bars
#include "BenchCommon.h"
#include "canvas/CaptureView.h"
#include "editor/CaptureWindow.h"


#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The median of five copies of the frame.
double frameCopy(std::vector<char>& from, std::vector<char>& to)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        const auto t1 = Clock::now();
        t.push_back(ms(t0, t1));
        // Keep the copy from being optimised away.
        from[size_t(i) * 4096] = to[size_t(i) * 8192];
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

zc::NSEvent at(const QPointF& p)
{
    zc::NSEvent e;
    e.locationInWindow = p;
    e.clickCount = 1;
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    constexpr int W = 3840, H = 2160;

    zc::CaptureWindow* window = zc::CaptureWindow::shareInstance();
    zc::CaptureView* view = window->myView;
    window->reset();
    window->setFrame(window->rectScreen, false);
    const QImage shot = benchScreenshot(W, H, 1);
    view->originImage = shot;
    view->currentImage = shot.copy();
    view->darkImage = zc::DimmedScreen(shot, 0.33f);
    view->colorImage = shot;
    zc::SetToolEnabled(QStringLiteral("glitter"), 1);
    zc::SetToolEnabled(QStringLiteral("mosaic"), 1);
    view->captureState = 1;
    window->show();
    // The first frame, and what the window does once it has shown.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    std::vector<char> a(size_t(W) * H * 4, 1), b(size_t(W) * H * 4, 2);
    frameCopy(a, b); // warm the pages

    // The drag that chooses the region, painted as the user sees it (with
    // the magnifier and the size label), before the release.
    const QPointF from(1200, 700), to(2600, 1500);
    window->mouseDown(at(from));
    window->repaint();
    window->mouseDragged(at(to));
    window->repaint();

    const double f1 = frameCopy(a, b);
    const auto t0 = Clock::now();
    window->mouseUp(at(to));
    const auto tUp = Clock::now();
    window->onRect();
    const auto tTool = Clock::now();
    // Both bars painted with all their elements (the canvas's own frame
    // after the release is the canvas benchmark's figure).
    QImage toolbar(window->toolGroundView->size(), QImage::Format_ARGB32_Premultiplied);
    toolbar.fill(Qt::transparent);
    window->toolGroundView->render(&toolbar, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage colorbar(window->colorGroundView->size(), QImage::Format_ARGB32_Premultiplied);
    colorbar.fill(Qt::transparent);
    window->colorGroundView->render(&colorbar, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto t1 = Clock::now();
    if (qEnvironmentVariableIsSet("ZC_BENCH_PHASES"))
        std::printf("release %.3f  tool %.3f  paint %.3f\n", ms(t0, tUp), ms(tUp, tTool), ms(tTool, t1));
    const double f2 = frameCopy(a, b);

    const double F = (f1 + f2) / 2;
    const double T = ms(t0, t1);
    const bool built = window->toolGroundView && window->colorGroundView && window->m_isToolbarShow &&
                       window->m_isColorbarShow;
    std::printf("bars %.3f ms  F %.3f ms  ratio %.2f  built %d\n", T, F, T / F, built ? 1 : 0);
    return built ? 0 : 1;
}
