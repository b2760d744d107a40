// The clipboard's PNG made from the finished JPEG, in one process: for
// each picture, its JPEG as the capture writes it (quality 100, strips),
// then the PNG made from it, timed: the wall time and the processor time
// of all threads, medians of the rounds, and both sizes. The first
// PNG is checked against Qt's decoding of the JPEG, pixel for pixel.
//
//   bench_png_of_jpeg [--rounds N] PICTURE.png...
#include "platform/JpegEncoder.h"
#include "platform/PngOfJpeg.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 10, first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) {
        rounds = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const QImage picture(QString::fromLocal8Bit(argv[i]));
        if (picture.isNull()) {
            std::fprintf(stderr, "%s: no picture\n", argv[i]);
            return 2;
        }
        const QByteArray jpeg = zc::encodeJpeg(picture, 100);
        std::vector<double> wall, cpu;
        QByteArray png;
        for (int r = 0; r < rounds + 1; ++r) {
            const double w0 = wallMs(), c0 = cpuMs();
            png = zc::pngOfJpeg(jpeg);
            const double c1 = cpuMs(), w1 = wallMs();
            if (r == 0) { // warm-up, and the check
                QImage fromPng, fromJpeg;
                const bool same = fromPng.loadFromData(png, "PNG") && fromJpeg.loadFromData(jpeg, "JPEG")
                    && fromPng.convertToFormat(QImage::Format_RGB888) == fromJpeg.convertToFormat(QImage::Format_RGB888);
                if (!same) {
                    std::fprintf(stderr, "%s: the PNG does not hold the JPEG's pixels\n", argv[i]);
                    status = 1;
                }
                continue;
            }
            wall.push_back(w1 - w0);
            cpu.push_back(c1 - c0);
        }
        std::printf("%s %dx%d: JPEG %.2f MB, PNG %.2f MB; PNG made in %.1f ms, %.1f ms of processor time\n", argv[i],
                    picture.width(), picture.height(), jpeg.size() / 1e6, png.size() / 1e6, median(wall), median(cpu));
    }
    return status;
}
