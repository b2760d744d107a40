// drawRect of a 3840 x 2160 screen with a 1000 x 600 region chosen, handles
// on, into a frame buffer of the screen's pixels: the median of 200 frames.
// Target: at most 6 ms. Also run at scale 2 (1920 x 1080 points in the same
// pixels) and with only the outside dimmed.
//   QT_QPA_PLATFORM=offscreen bench_canvas [frames]
#include "canvas/CaptureView.h"
#include "platform/FakePlatform.h"
#include "platform/Painting.h"

#include "BenchCommon.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Result {
    double median, min, p90;
};

Result run(int pixelsW, int pixelsH, qreal scale, int backDrawType, int frames)
{
    const qreal W = pixelsW / scale, H = pixelsH / scale;
    zc::CaptureView view{QRectF()};
    view.setScreenRect(QRectF(0, 0, W, H));
    view.originImage = benchScreenshot(pixelsW, pixelsH, scale);
    view.currentImage = view.originImage.copy();
    view.currentImage.setDevicePixelRatio(scale);
    view.darkImage = zc::DimmedScreen(view.originImage, 0.33f);
    view.backDrawType = backDrawType;
    view.captureState = 2;
    view.setDrawImageRect(QRectF((W - 1000) / 2, (H - 600) / 2, 1000, 600));
    view.drawDragPoints = true;

    QImage frame(pixelsW, pixelsH, QImage::Format_RGB32);
    frame.setDevicePixelRatio(scale);
    std::vector<double> ms;
    for (int i = 0; i < frames + 10; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            zc::GraphicsContext g(&frame, H);
            view.drawRect(view.rectScreen);
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (i >= 10) // warm-up frames
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms[ms.size() * 9 / 10]};
}

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    const int frames = BenchApp::count(argc, argv, 200);

    struct Case { const char* name; qreal scale; int backDrawType; };
    const Case cases[] = {
        {"3840x2160 @1, whole screen dimmed", 1, 1},
        {"3840x2160 @1, strips dimmed", 1, 0},
        {"1920x1080 @2, whole screen dimmed", 2, 1},
    };
    std::printf("drawRect, 1000 x 600 region, median of %d frames (target <= 6 ms)\n", frames);
    for (const Case& c : cases) {
        const Result r = run(3840, 2160, c.scale, c.backDrawType, frames);
        std::printf("  %-36s median %6.2f ms   min %6.2f   p90 %6.2f\n", c.name, r.median, r.min, r.p90);
    }
    return 0;
}
