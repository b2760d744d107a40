// generateMosaic on full screens: 4K at scale 1 (3840 x 2160 points), 4K at
// scale 2 (1920 x 1080 points from 3840 x 2160 pixels) and 1080p. Target:
// at most 15 ms at 4K. Reports the median of the repetitions.
//   bench_mosaic --benchmark_repetitions=20
#include "editor/MosaicImage.h"

#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// A screen-like picture: flat areas with detail, as the grab delivers it
// (32-bit pixels whose padding byte is 0).
QImage screenshot(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = ((x / 64 + y / 32) % 3 == 0) ? rng.generate() & 0x00ffffffu : 0x00f0f0f0u;
    }
    return img;
}

void mosaic(benchmark::State& state)
{
    const int pw = int(state.range(0)), ph = int(state.range(1)), scale = int(state.range(2));
    QImage grab = screenshot(pw, ph);
    grab.setDevicePixelRatio(scale);
    for (auto _ : state) {
        QImage out = zc::generateMosaic(grab, pw / scale, ph / scale, 4);
        benchmark::DoNotOptimize(out.constBits());
    }
}

} // namespace

BENCHMARK(mosaic)
    ->ArgNames({"px_w", "px_h", "scale"})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
