#pragma once
// The PNG the clipboard offers beside its JPEG: the JPEG's decoded pixels
// (libjpeg's accurate integer IDCT, as QImage decodes it), losslessly, made
// fast. A JPEG cut into strips joined by restart markers at row boundaries
// (what JpegEncoder writes) is decoded strip by strip in parallel; each strip
// is filtered and deflated (RowDeflater) on its own, the streams joined into
// one, each strip's part in an IDAT chunk of its own. A strip's first row
// uses the Sub filter and every other row Up, so no strip needs another's
// pixels.
//
// Any other baseline or progressive JPEG is decoded in one piece and then
// encoded in parallel strips all the same. Failure (not a JPEG, libjpeg's
// error, no memory) gives an empty QByteArray.
#include <QByteArray>

#include <cstddef>
#include <functional>
#include <memory>

namespace zc {

QByteArray pngOfJpeg(const QByteArray& jpeg);

// The same PNG made on a thread of its own, its bytes readable from the
// front while the rest is made: the strips' parts become readable in order,
// each once it and every part before it are done, so that a paste can send
// the first bytes long before the last strip is deflated.
class PngMaking {
public:
    enum class State { Making, Done, Failed };

    // Starts the making; `progressed` is called on the making's thread each
    // time more bytes are ready, and once more when it is done or failed.
    explicit PngMaking(QByteArray jpeg, std::function<void()> progressed = {});
    // Stops what is not yet started and waits for the rest.
    ~PngMaking();
    PngMaking(const PngMaking&) = delete;
    PngMaking& operator=(const PngMaking&) = delete;

    State state() const;
    // The bytes ready so far: the whole PNG once Done.
    size_t ready() const;
    // Copies up to `max` ready bytes from `offset` to `out`; returns how many.
    size_t read(size_t offset, char* out, size_t max) const;
    // Waits for the end: the whole PNG, or nothing when the making failed.
    QByteArray whole();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zc
