#pragma once
// JPEG encoding of a screen image, at full colour resolution (4:4:4: no
// chroma subsampling, since screenshots hold coloured text and one-pixel
// lines). Large images are cut into horizontal strips on MCU boundaries that
// are encoded in parallel and joined with restart markers into one baseline
// JPEG: the bytes are the same as a single-threaded encoding with that
// restart interval.
//
// Failure (an image larger than JPEG's 65,500 pixels a side, no memory, any
// other libjpeg error) gives an empty QByteArray and, when asked for, the
// reason; libjpeg's errors are caught, never an exit of the process.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace zc {

// Largest width and height libjpeg encodes.
constexpr int kJpegMaxDimension = 65500;

// `quality` 1 to 100; `strips` 0 picks a count from the size and the cores.
QByteArray encodeJpeg(const QImage& image, int quality, int strips = 0, QString* error = nullptr);

// The single-threaded encoding with a restart marker every `restartRows`
// MCU rows (0: none), for comparison.
QByteArray encodeJpegSerial(const QImage& image, int quality, int restartRows, QString* error = nullptr);

} // namespace zc
