#pragma once
// JPEG encoding of a screen image. Large images are cut into horizontal
// strips on MCU boundaries that are encoded in parallel and joined with
// restart markers into one baseline JPEG: the bytes are the same as a
// single-threaded encoding with that restart interval.
#include <QByteArray>
#include <QImage>

namespace zc {

// `quality` 1 to 100; `strips` 0 picks a count from the size and the cores.
QByteArray encodeJpeg(const QImage& image, int quality, int strips = 0);

// The single-threaded encoding with a restart marker every `restartRows`
// MCU rows (0: none), for comparison.
QByteArray encodeJpegSerial(const QImage& image, int quality, int restartRows);

} // namespace zc
