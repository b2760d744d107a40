#pragma once
#include <QImage>

namespace zc {

// The pixelated picture of the mosaic tool: the screenshot drawn scaled into
// W x H pixels (one pixel per point), then every block x block cell takes the
// colour of its top-left pixel. The last row and the last column are left as
// drawn. The result is opaque, W x H, device pixel ratio 1; a null image when
// W or H is not positive.
QImage generateMosaic(const QImage& screenshot, int W, int H, int block);

// The same picture kept at block resolution (canvas/MosaicPattern): what
// the capture holds and paints mosaic shapes with.
QImage generateMosaicPattern(const QImage& screenshot, int W, int H, int block);

} // namespace zc
