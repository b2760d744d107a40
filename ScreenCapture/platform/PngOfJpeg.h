#pragma once
// The PNG the clipboard offers beside its JPEG: the JPEG's decoded pixels
// (libjpeg's accurate integer IDCT, as QImage decodes it), losslessly, made
// fast. A JPEG cut into strips joined by restart markers at row boundaries
// (what JpegEncoder writes) is decoded strip by strip in parallel; each strip
// is filtered and deflated (zlib's fastest level, runs only) on its own, the streams
// joined into one. A strip's first row uses the Sub filter and every other
// row Up, so no strip needs another's pixels.
//
// Any other baseline or progressive JPEG is decoded in one piece and then
// encoded in parallel strips all the same. Failure (not a JPEG, libjpeg's
// error, no memory) gives an empty QByteArray.
#include <QByteArray>

namespace zc {

QByteArray pngOfJpeg(const QByteArray& jpeg);

} // namespace zc
