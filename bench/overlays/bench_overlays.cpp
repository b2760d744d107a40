// The overlays and the watermarks at 3840 x 2160, as ratios to F, one copy
// of the 4K frame (a 33 MB memcpy) measured in the same run, F and the
// measured work alternating so that a drift of the machine cancels out.
//   A: the size label and the magnifier drawn into one frame (goal <= 0.1 F);
//   B: a tiled 64 x 64 picture at steps 100 and the default text watermark
//      over the whole 4K region, drawn into the working image (goal <= 2 F).
// Also shown: B with the working image's first copy of the shared screenshot
// (what the first drawing into it costs in a real finish), and scale 2.
//   QT_QPA_PLATFORM=offscreen bench_overlays [rounds]
#include "canvas/CaptureView.h"
#include "canvas/EditorConstants.h"
#include "canvas/Records.h"
#include "platform/FakePlatform.h"
#include "platform/Painting.h"

#include "BenchCommon.h"

#include <QApplication>
#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msOf(const std::function<void()>& fn)
{
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString pictureBase64()
{
    QImage pic(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pic.setPixel(x, y, qRgba(x * 4, y * 4, 128, (x + y) % 2 ? 255 : 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pic.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

struct Figures {
    double f, a, b, bCopy, ratioA, ratioB, ratioBCopy;
};

Figures run(qreal scale, int rounds)
{
    const int pw = 3840, ph = 2160;
    const qreal W = pw / scale, H = ph / scale;
    zc::CaptureView view{QRectF()};
    view.setScreenRect(QRectF(0, 0, W, H));
    view.m_screenScale = scale;
    const QImage shot = benchScreenshot(pw, ph, scale);
    view.originImage = shot;
    view.colorImage = shot;
    view.currentImage = shot.copy();
    view.currentImage.setDevicePixelRatio(scale);
    view.captureState = zc::kStateChoosing;
    view.setDrawImageRect(QRectF(W / 4, H / 4, W / 2, H / 2));
    view.setImagePaint(QPointF(W / 2, H / 2), true);

    zc::g_pWatermarkPicture = std::make_shared<zc::WatermarkPictureStr>();
    zc::g_pWatermarkPicture->initDefaultValue();
    zc::g_pWatermarkPicture->nShowType = 4;
    zc::g_pWatermarkPicture->nWidthInterval = 100;
    zc::g_pWatermarkPicture->nHeightInterval = 100;
    zc::g_pWatermarkPicture->strWatermarkFilepath = pictureBase64();
    zc::g_pWatermarkText = std::make_shared<zc::WatermarkTextStr>();
    zc::g_pWatermarkText->initDefaultValue();
    zc::g_pWatermarkText->strText = QStringLiteral("ZaveloCapture watermark 截图");
    const QRectF whole(0, 0, W, H);

    QImage frame(pw, ph, QImage::Format_RGB32);
    frame.setDevicePixelRatio(scale);
    frame.fill(Qt::gray);
    std::vector<char> from(size_t(pw) * ph * 4, 1), to(size_t(pw) * ph * 4);

    const auto copyFrame = [&] { std::memcpy(to.data(), from.data(), from.size()); };
    const auto overlays = [&] {
        zc::GraphicsContext g(&frame, H);
        view.DrawSizeBox();
        view.drawImagePaint();
    };
    const auto watermarks = [&] {
        view.drawWatermark(whole, true);
        view.drawWaterText(whole);
    };
    const auto watermarksOnShared = [&] {
        view.currentImage = shot; // shared, as right after the grab
        watermarks();
    };
    // Warm-up: caches, the picture's decoding, fonts.
    for (int i = 0; i < 3; ++i) {
        copyFrame();
        overlays();
        watermarks();
    }
    std::vector<double> f, a, b, bc, ra, rb, rbc;
    for (int i = 0; i < rounds; ++i) {
        const double f1 = msOf(copyFrame);
        const double ai = msOf(overlays);
        const double f2 = msOf(copyFrame);
        const double bi = msOf(watermarks);
        const double f3 = msOf(copyFrame);
        const double ci = msOf(watermarksOnShared);
        view.currentImage.detach();
        f.insert(f.end(), {f1, f2, f3});
        a.push_back(ai);
        b.push_back(bi);
        bc.push_back(ci);
        ra.push_back(ai / f1);
        rb.push_back(bi / f2);
        rbc.push_back(ci / f3);
    }
    return {median(f), median(a), median(b), median(bc), median(ra), median(rb), median(rbc)};
}

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    const int rounds = BenchApp::count(argc, argv, 60);
    std::printf("overlays and watermarks at 3840 x 2160 pixels, medians of %d rounds\n", rounds);
    for (qreal scale : {1.0, 2.0}) {
        const Figures r = run(scale, rounds);
        std::printf("scale %.0f: F (memcpy of the frame) %.2f ms\n", scale, r.f);
        std::printf("  A size label + magnifier, one frame        %7.3f ms  = %.3f F  (goal <= 0.1 F)\n", r.a, r.ratioA);
        std::printf("  B tiled 64x64 picture, steps 100 + text    %7.3f ms  = %.3f F  (goal <= 2 F)\n", r.b, r.ratioB);
        std::printf("  B with the first copy of the shared image  %7.3f ms  = %.3f F\n", r.bCopy, r.ratioBCopy);
    }
    return 0;
}
