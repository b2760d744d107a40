#pragma once
// What the drawing benchmarks share: an offscreen application on the
// in-memory platform with one 3840 x 2160 screen, the count of repetitions
// from the command line, and a made-up screenshot.
#include "platform/FakePlatform.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

class BenchApp {
public:
    BenchApp(int& argc, char** argv)
        : m_offscreen(qputenv("QT_QPA_PLATFORM", "offscreen"))
        , m_app(argc, argv)
    {
        m_fake.screenList = {zc::ScreenInfo{QRectF(0, 0, 3840, 2160), 1.0}};
        m_fake.install();
    }
    // The first argument as a count, or the fallback.
    static int count(int argc, char** argv, int fallback) { return argc > 1 ? std::max(1, atoi(argv[1])) : fallback; }

private:
    bool m_offscreen; // set before the application starts
    QApplication m_app;
    zc::FakePlatform m_fake;
};

// Every pixel differs from its neighbours, so no drawing path can take a
// shortcut over flat colour.
inline QImage benchScreenshot(int w, int h, qreal scale)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff);
    }
    img.setDevicePixelRatio(scale);
    return img;
}

// F, the drawing benchmarks' yardstick: one copy of a frame of `bytes`
// (a 4K screen's by default), timed in milliseconds.
class FrameCopy {
public:
    explicit FrameCopy(size_t bytes = size_t(3840) * 2160 * 4) : m_from(bytes, 1), m_to(bytes, 2) {}
    double time()
    {
        m_from[size_t(rand()) % m_from.size()] ^= 1;
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(m_to.data(), m_from.data(), m_from.size());
        const auto t1 = std::chrono::steady_clock::now();
        if (m_to[size_t(rand()) % m_to.size()] == 7) // keep the copy
            std::puts("");
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }

private:
    std::vector<unsigned char> m_from, m_to;
};
