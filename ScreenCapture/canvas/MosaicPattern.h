#pragma once
// The mosaic picture of a W x H screen (points) kept at block resolution:
// one texel per block, plus the screen's last row and last column, which
// keep their own pixels. It is about 1/(block*block) of the whole picture
// and answers every pixel the whole one would.
//
// It travels as a texture brush (the shapes' drawing passes brushes down);
// the image carries its geometry in a text key, so any code that reads a
// brush's texture can tell it from a whole picture.
#include <QBrush>
#include <QImage>
#include <QRect>
#include <QRectF>

namespace zc {

// Packs the mosaic of `points` (W x H, 32-bit, one pixel per point): every
// block x block cell takes its top-left pixel's colour, the last row and
// the last column are left as they are; opaque.
QImage packMosaic(const QImage& points, int block);

// Reads a packed mosaic; invalid for any other image.
class MosaicReader {
public:
    MosaicReader() = default;
    explicit MosaicReader(const QImage& packed);
    bool isValid() const { return m_texels != nullptr; }
    QSize size() const { return {m_w, m_h}; }
    // The whole picture's pixel at (x, y), 0 <= x < W, 0 <= y < H.
    QRgb at(int x, int y) const
    {
        if (y >= m_h - 1)
            return m_texels[m_lastRow + x];
        if (x >= m_w - 1)
            return m_texels[m_lastColumn + y];
        return m_texels[(y / m_block) * m_across + x / m_block];
    }
    // The whole picture's pixels inside `rect` (points, within the picture).
    QImage expand(const QRect& rect) const;

private:
    QImage m_packed; // keeps the texels alive
    const QRgb* m_texels = nullptr;
    int m_w = 0, m_h = 0, m_block = 1, m_across = 1;
    qsizetype m_lastRow = 0, m_lastColumn = 0;
};

// For Qt's own painting, which reads a texture as it is: a packed mosaic's
// brush becomes its whole picture over `yDown` (points, widened to whole
// pixels and cut to the picture), anchored where that part lies. Any other
// brush is returned as it is.
QBrush expandedPattern(const QBrush& brush, const QRectF& yDown);

} // namespace zc
