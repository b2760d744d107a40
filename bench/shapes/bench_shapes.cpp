// Drawing with shapes on a 3840 x 2160 screen, each figure a ratio to F, one
// copy of the 4K frame (a 33 MB memcpy) timed right before it, pair by pair,
// so that a drift of the machine's speed cancels out. Medians.
//   frame: drawRect while a freehand stroke of 2,000 points is drawn over a
//          region that holds 100 committed shapes (goal <= 1.5 F);
//   release: the stroke (or a rectangle) committed and the working image
//          regenerated with the committed shapes (goal <= 4 F);
//   undo: of the stroke just released, and the working image repainted
//          whole from the screenshot and 101 (or 100) shapes, as a second
//          undo in a row does.
//   QT_QPA_PLATFORM=offscreen bench_shapes [rounds]
#include "BenchCommon.h"
#include "canvas/CaptureView.h"
#include "editor/CaptureWindow.h"
#include "editor/MosaicImage.h"
#include "platform/FakePlatform.h"
#include "platform/Painting.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPixelsW = 3840, kPixelsH = 2160;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using Yardstick = FrameCopy;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 100 committed shapes across the region, of every type.
void commitShapes(zc::CaptureView& view, const QRectF& region)
{
    zc::DrawShape& cur = view.currShape;
    const auto at = [&](int i, qreal fx, qreal fy) {
        return QPointF(region.x() + std::fmod(fx * (i + 1) * 37, region.width() - 320) + 20,
                       region.y() + std::fmod(fy * (i + 1) * 53, region.height() - 320) + 20);
    };
    QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 100; ++i) {
        const QPointF p = at(i, 1.3, 0.7);
        cur.m_penSize = (i % 3 == 0) ? 1 : (i % 3 == 1 ? 2 : 6);
        cur.m_penColor = QColor::fromHsv((i * 47) % 360, 255, 230);
        const int kind = i % 10;
        if (kind <= 1) { // rectangles and ellipses
            cur.m_eType = kind + 1;
            cur.m_rect = QRectF(p, QSizeF(120 + i, 80 + i));
        } else if (kind <= 3) { // arrows
            cur.m_eType = 3;
            cur.m_startPoint = p;
            cur.m_endPoint = p + QPointF(150 + i, 60 - i);
        } else if (kind <= 7) { // brush, highlighter, mosaic strokes of 60 points
            cur.m_eType = kind == 4 || kind == 5 ? 4 : (kind == 6 ? 5 : 6);
            for (int k = 0; k < 60; ++k)
                view.addBrushPoint(p + QPointF(k * 4, 40 * std::sin(k * 0.3)));
        } else { // text
            cur.m_eType = 7;
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(16 + i % 3 * 4);
            cur.m_textString = {QStringLiteral("Annotation %1\nsecond line").arg(i), font, cur.m_penColor};
            cur.m_rect = QRectF(p.x() + 5, p.y(), 3.4028234663852886e38, 50);
        }
        {
            zc::GraphicsContext g(&scratch, 8); // builds the current path
            view.drawCurrent();
        }
        view.addNewShape();
    }
}

// A freehand stroke of n points zig-zagging over the region.
void beginStroke(zc::CaptureView& view, const QRectF& region, int type, int n)
{
    view.currShape.m_eType = type;
    view.currShape.m_penSize = 2;
    view.currShape.m_penColor = QColor(255, 0, 0);
    for (int k = 0; k < n; ++k) {
        const qreal t = qreal(k) / n;
        view.addBrushPoint(QPointF(region.x() + 10 + t * (region.width() - 20),
                                   region.y() + region.height() / 2 + (region.height() / 2 - 20) * std::sin(k * 0.05)));
    }
}

struct Figure {
    double medianMs, medianF, ratio;
};

Figure measure(Yardstick& f, int rounds, const std::function<void()>& setUp, const std::function<void()>& op)
{
    std::vector<double> t, yard, ratio;
    for (int i = 0; i < rounds + 3; ++i) {
        setUp();
        const double y = f.time();
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        if (i < 3)
            continue; // warm-up
        t.push_back(ms(t0, t1));
        yard.push_back(y);
        ratio.push_back(ms(t0, t1) / y);
    }
    return {median(t), median(yard), median(ratio)};
}

void report(const char* name, const Figure& r, double goal)
{
    std::printf("  %-54s %7.2f ms  F %5.2f ms  = %5.2f F  (goal <= %.1f F)%s\n", name, r.medianMs, r.medianF, r.ratio,
                goal, r.ratio <= goal ? "" : "  OVER");
}

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    const int rounds = BenchApp::count(argc, argv, 40);
    zc::FakePlatform fake;
    Yardstick yard;

    struct Case { const char* name; qreal scale; QSizeF region; int strokeType; };
    const Case cases[] = {
        {"@1, region 1000x600, brush", 1, {1000, 600}, 4},
        {"@1, region 3000x1800, brush", 1, {3000, 1800}, 4},
        {"@1, region 3000x1800, highlighter", 1, {3000, 1800}, 5},
        {"@1, region 3000x1800, mosaic", 1, {3000, 1800}, 6},
        {"@2, region 1500x900 points, brush", 2, {1500, 900}, 4},
    };
    std::printf("3840x2160 pixels, 100 committed shapes, stroke of 2,000 points, medians of %d rounds\n", rounds);
    for (const Case& c : cases) {
        const qreal W = kPixelsW / c.scale, H = kPixelsH / c.scale;
        fake.screenList = {zc::ScreenInfo{QRectF(0, 0, W, H), c.scale}};
        fake.install();
        zc::CaptureWindow* window = zc::CaptureWindow::shareInstance();
        zc::CaptureView& view = *window->myView;
        view.setScreenRect(QRectF(0, 0, W, H));
        view.reset();
        view.originImage = benchScreenshot(kPixelsW, kPixelsH, c.scale);
        view.currentImage = view.originImage;
        view.darkImage = view.originImage.copy();
        {
            zc::GraphicsContext g(&view.darkImage, H);
            g.setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
            g.fillRect(QRectF(0, 0, W, H), zc::CompositingOperation::SourceAtop);
        }
        view.mosaicImage = zc::generateMosaic(view.originImage, int(W), int(H), 4);
        view.mosaicColor = QBrush(view.mosaicImage);
        view.captureState = 7;
        const QRectF region((W - c.region.width()) / 2, (H - c.region.height()) / 2, c.region.width(),
                            c.region.height());
        view.setDrawImageRect(region);
        window->myView->keepRegion(region);
        commitShapes(view, region);
        window->generateCurrentImage(false);

        QImage frame(kPixelsW, kPixelsH, QImage::Format_RGB32);
        frame.setDevicePixelRatio(c.scale);
        const auto drawFrame = [&] {
            zc::GraphicsContext g(&frame, H);
            view.drawRect(view.rectScreen);
        };
        view.resetCurrPen();
        const Figure still = measure(yard, rounds, [] {}, drawFrame);
        beginStroke(view, region, c.strokeType, 2000);
        const Figure draw = measure(yard, rounds, [] {}, drawFrame);
        // Back to the 100 shapes, as an undo leaves it (not timed).
        const auto back = [&] {
            if (view.getShapesCount() > 100) {
                while (view.getShapesCount() > 100)
                    view.unDo();
                window->generateCurrentImage(false);
            }
            view.resetCurrPen();
        };
        const auto release = [&] {
            view.addNewShape();
            window->generateCurrentImage(false);
        };
        const Figure releaseStroke = measure(
            yard, rounds,
            [&] {
                back();
                beginStroke(view, region, c.strokeType, 2000);
            },
            release);
        const Figure releaseRect = measure(
            yard, rounds,
            [&] {
                back();
                view.currShape.m_eType = 1;
                view.currShape.m_rect = region.adjusted(40, 40, -40, -40);
                QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
                zc::GraphicsContext g(&scratch, 8);
                view.drawCurrent();
            },
            release);
        // Undo of the last shape right after its release: what lay beneath
        // it comes back.
        const Figure undoLast = measure(
            yard, rounds,
            [&] {
                back();
                beginStroke(view, region, c.strokeType, 2000);
                release();
            },
            [&] {
                view.unDo();
                window->generateCurrentImage(false);
            });
        // The whole working image painted again (a second undo in a row):
        // with 101 shapes, the stroke among them, and with the 100 alone.
        const auto wholeRepaint = [&](bool withStroke) {
            return measure(
                yard, rounds,
                [&] {
                    back();
                    if (withStroke) {
                        beginStroke(view, region, c.strokeType, 2000);
                        release();
                    }
                    for (int i = 0; i < 2; ++i) {
                        view.currShape.m_eType = 1;
                        view.currShape.m_rect = region.adjusted(i, i, -i, -i);
                        release();
                    }
                    view.unDo();
                    window->generateCurrentImage(false);
                },
                [&] {
                    view.unDo();
                    window->generateCurrentImage(false);
                });
        };
        const Figure regenerate = wholeRepaint(true);
        const Figure regenerate100 = wholeRepaint(false);
        std::printf("%s\n", c.name);
        report("frame, no shape in progress (for comparison)", still, 1.5);
        report("frame while the stroke is drawn", draw, 1.5);
        report("release of the stroke: commit, working image", releaseStroke, 4.0);
        report("release of a rectangle: commit, working image", releaseRect, 4.0);
        report("undo of the stroke just released", undoLast, 4.0);
        report("whole repaint of the working image, 101 shapes", regenerate, 4.0);
        report("whole repaint of the working image, the 100 shapes", regenerate100, 4.0);
        view.reset();
    }
    return 0;
}
