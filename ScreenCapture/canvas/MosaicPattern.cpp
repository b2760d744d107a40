/*
 * Packs a pixelated picture into one small image and gives its pixels back on demand. The packer
 * writes three runs of texels (blocks, last row, last column) and a text key with the geometry;
 * the reader works out the same run offsets from that key, so both sides must change together. For
 * painting, a packed brush is expanded only over the part asked for.
 */
#include "canvas/MosaicPattern.h"

#include <QTransform>

#include <algorithm>

namespace zc {

namespace {

constexpr char kKey[] = "zc-mosaic"; // "W H block"
constexpr quint32 kOpaque = 0xff000000u;

// Rounds up over the length without its last pixel, which is stored apart: length 10 with block 4
// gives (9 + 3) / 4 = 3. At least 1, since it serves as a row width and divisor.
int blocksOver(int length, int block) { return std::max(1, (length - 1 + block - 1) / block); }

} // namespace

QImage packMosaic(const QImage& points, int block)
{
    const int W = points.width(), H = points.height();
    if (W <= 0 || H <= 0)
        return QImage();
    const int B = std::max(block, 1);
    // For 10 x 7 and block 4: across 3, down 2, rows 2 + 4 + 3 = 9, the last row starting at texel
    // 6 and the last column at 18.
    const int across = blocksOver(W, B), down = (H - 1 + B - 1) / B;
    // Rows: the blocks, then the last row and the last column laid out in
    // rows of `across` texels.
    const int rows = down + (W + across - 1) / across + (H + across - 1) / across;
    QImage packed(across, rows, QImage::Format_RGB32);
    packed.fill(0);
    QRgb* t = reinterpret_cast<QRgb*>(packed.bits()); // 32-bit rows are never padded
    auto src = [&](int x, int y) { return reinterpret_cast<const QRgb*>(points.constScanLine(y))[x] | kOpaque; };
    // With a width of 1 the last column answers for these cells, so they stay 0.
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx)
            t[by * across + bx] = W > 1 ? src(bx * B, by * B) : 0;
    qsizetype at = qsizetype(down) * across;
    for (int x = 0; x < W; ++x)
        t[at + x] = src(x, H - 1);
    at += qsizetype((W + across - 1) / across) * across;
    for (int y = 0; y < H; ++y)
        t[at + y] = src(W - 1, y);
    packed.setText(kKey, QStringLiteral("%1 %2 %3").arg(W).arg(H).arg(B));
    return packed;
}

MosaicReader::MosaicReader(const QImage& packed)
{
    const QStringList geometry = packed.text(kKey).split(u' ');
    // An early return leaves m_texels null, which is what makes the reader invalid.
    if (geometry.size() != 3 || packed.format() != QImage::Format_RGB32)
        return;
    m_w = geometry[0].toInt();
    m_h = geometry[1].toInt();
    m_block = std::max(geometry[2].toInt(), 1);
    m_across = blocksOver(m_w, m_block);
    if (m_w <= 0 || m_h <= 0 || packed.width() != m_across)
        return;
    m_packed = packed;
    m_lastRow = qsizetype((m_h - 1 + m_block - 1) / m_block) * m_across;
    m_lastColumn = m_lastRow + qsizetype((m_w + m_across - 1) / m_across) * m_across;
    m_texels = reinterpret_cast<const QRgb*>(m_packed.constBits());
}

QImage MosaicReader::expand(const QRect& rect) const
{
    // Clipping keeps at() within its range.
    const QRect r = rect & QRect(0, 0, m_w, m_h);
    if (!isValid() || r.isEmpty())
        return QImage();
    QImage out(r.size(), QImage::Format_RGB32);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y - r.top()));
        for (int x = r.left(); x <= r.right(); ++x)
            d[x - r.left()] = at(x, y);
    }
    return out;
}

QBrush expandedPattern(const QBrush& brush, const QRectF& yDown)
{
    if (brush.style() != Qt::TexturePattern)
        return brush;
    const MosaicReader mosaic(brush.textureImage());
    if (!mosaic.isValid())
        return brush;
    const QRect part = yDown.toAlignedRect() & QRect(QPoint(0, 0), mosaic.size());
    QImage texture = mosaic.expand(part);
    if (texture.isNull()) // nothing of the picture is painted
        texture = mosaic.expand(QRect(0, 0, 1, 1));
    QBrush expanded(texture);
    // Moves the texture's origin to the part's corner, so blocks stay aligned with the picture.
    expanded.setTransform(QTransform::fromTranslate(part.x(), part.y()));
    return expanded;
}

} // namespace zc
