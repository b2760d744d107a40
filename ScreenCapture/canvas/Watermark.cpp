/*
 * Decides whether and where watermark copies go, and loads the picture for them. The whole-point
 * region from wholeRegion feeds the size tests, the tile grid and the text box corners, so all of
 * them share one rounding. For single copies pictureAnchors yields anchor numbers that
 * anchorOffset turns into offsets; the tiled kind yields none there and is laid out by tileGrid.
 * Files and base64 data pass through the same decoder and limits, and a failure comes back as a
 * null image.
 */
#include "canvas/Watermark.h"

#include "platform/Geometry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace zc::watermark {

WholeRegion wholeRegion(const QRectF& region)
{
    WholeRegion r;
    r.L = truncInt(region.x());
    r.B = truncInt(region.y());
    r.W = truncInt(region.width());
    r.H = truncInt(region.height());
    // R and T add the truncated size to the untruncated origin, while R4 and T4 add the full size.
    // With x 0.6 and width 10.6, W is 10, R is trunc(10.6) = 10 and R4 is trunc(11.2) = 11.
    r.R = truncInt(region.x() + r.W);
    r.T = truncInt(region.y() + r.H);
    r.R4 = truncInt(region.x() + region.width());
    r.T4 = truncInt(region.y() + region.height());
    return r;
}

QPoint anchorOffset(int anchor, int W, int H, int mw, int mh, int off)
{
    // In 64 bits: an offset from the request may be any int.
    qint64 dx = 0, dy = 0;
    switch (anchor) {
    case 0:
        // The centre ignores `off`. A picture 80 wide in a region 50 wide gives -15 here, which
        // the final clamp raises to 0.
        dx = (qint64(W) - mw) / 2;
        dy = (qint64(H) - mh) / 2;
        break;
    case 1:
        dx = off;
        dy = off;
        break;
    case 2:
        dx = qint64(W) - mw - off;
        dy = off;
        break;
    case 3:
        dx = off;
        dy = qint64(H) - mh - off;
        break;
    case 4:
        dx = qint64(W) - mw - off;
        dy = qint64(H) - mh - off;
        break;
    default:
        break;
    }
    // Far past any screen is as good as anywhere further.
    return QPoint(int(std::clamp<qint64>(dx, 0, kFarAway)), int(std::clamp<qint64>(dy, 0, kFarAway)));
}

QList<int> pictureAnchors(const WatermarkPictureStr& s, int W, int H)
{
    switch (s.nShowType) {
    case 1:
        return {0};
    case 2:
        return {4};
    case 3:
        // Both sides must reach their limits before the corner copies join the centre one.
        if (W >= s.nMaxWidth && H >= s.nMaxHeight)
            return {0, 1, 2, 3, 4};
        return {0};
    default:
        return {};
    }
}

// How many of start, start + step, ... lie below end.
static int stepsBelow(qint64 start, qint64 end, int step)
{
    if (step <= 0 || start >= end)
        return 0;
    // Rounds up so that a last partial step still counts: from 0 to 10 by 4 gives 13 / 4 = 3, for
    // 0, 4 and 8.
    return int((end - start + step - 1) / step);
}

TileGrid tileGrid(const WatermarkPictureStr& s, const WholeRegion& r)
{
    TileGrid g;
    if (s.nWidthInterval <= 0 || s.nHeightInterval <= 0)
        return g; // a step that never advances tiles nothing
    const qint64 off = s.nShowOffset;
    g.x0 = int(std::clamp<qint64>(qint64(r.L) + off, INT_MIN, INT_MAX));
    g.y0 = int(std::clamp<qint64>(qint64(r.B) + off, INT_MIN, INT_MAX));
    g.stepX = s.nWidthInterval;
    g.stepY = s.nHeightInterval;
    // The offset moves start and end alike, so the count depends on width and step only: 100 wide
    // by 30 gives 4 columns.
    g.columns = stepsBelow(qint64(r.L) + off, qint64(r.L) + r.W + off, g.stepX);
    g.rows = stepsBelow(qint64(r.B) + off, qint64(r.B) + r.H + off, g.stepY);
    return g;
}

QList<QPoint> gridCorners(const TileGrid& g)
{
    QList<QPoint> out;
    if (g.isEmpty())
        return out;
    out.reserve(qsizetype(g.count()));
    for (int c = 0; c < g.columns; ++c)
        for (int r = 0; r < g.rows; ++r)
            out.append(QPoint(g.x0 + c * g.stepX, g.y0 + r * g.stepY));
    return out;
}

QSize picturePointSize(const QImage& picture)
{
    if (picture.isNull())
        return QSize();
    // 101 pixels at a ratio of 2 make 50 points.
    const qreal dpr = picture.devicePixelRatio();
    return QSize(truncInt(picture.width() / dpr), truncInt(picture.height() / dpr));
}

static bool completePicture(QImageReader& reader, QImage& out)
{
    // Checked before any pixels are decoded, so an oversized picture costs no large allocation. A
    // format that cannot report its size up front is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    // This setting is static in Qt: it holds for every QImageReader in the process, not just this
    // one.
    reader.setAllocationLimit(kMaxPictureMiB);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    // Kept as it is drawn: premultiplied (in place for 32-bit pictures).
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    out = image;
    return true;
}

static QImage pictureFromBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image;
    return completePicture(reader, image) ? image : QImage();
}

QImage loadPicture(const QString& source, bool base64)
{
    if (source.isEmpty())
        return QImage();
    if (base64) {
        // Four characters of base64 hold three bytes.
        if (qint64(source.size()) > kMaxPictureBytes / 3 * 4 + 4)
            return QImage();
        // Aborting makes one illegal character fail the whole source, where the default would skip
        // it and decode the rest.
        const auto decoded
            = QByteArray::fromBase64Encoding(source.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return QImage();
        return pictureFromBytes(*decoded);
    }
    // Only plain files: a device or a pipe could hand out bytes forever.
    const QFileInfo info(source);
    if (!info.isFile() || info.size() > kMaxPictureBytes)
        return QImage();
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    // Asking for one byte past the limit reveals a file that grew after the size check, while
    // still bounding the memory used.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (bytes.size() > kMaxPictureBytes)
        return QImage();
    return pictureFromBytes(bytes);
}

QList<QPoint> textBoxCorners(const WatermarkTextStr& s, const WholeRegion& r)
{
    const int tw = s.nTextWidth, th = s.nTextHeight, off = s.nOffset;
    const int cx = r.L + half(r.W - tw);
    QList<QPoint> out;
    switch (s.nShowType) {
    case 1:
        out.append(QPoint(cx, r.B + half(r.H - th)));
        break;
    case 2:
        out.append(QPoint(r.R - tw - off, r.T - th - off));
        break;
    case 3: {
        if (s.nVerticalInterval <= 0)
            break;
        // With B 0, off 10, T 100 and an interval of 50, the boxes start at 10, 60 and 110; 160 is
        // not below 160. The minimum of 1 keeps a box even when the offset lies beyond the end.
        const int n = std::max(1, stepsBelow(qint64(r.B) + off, qint64(r.T) + 60, s.nVerticalInterval));
        for (int i = 0; i < n; ++i)
            out.append(QPoint(cx, r.B + off + i * s.nVerticalInterval));
        break;
    }
    case 4: {
        if (s.nVerticalInterval <= 0 || s.nHorizonInterval <= 0)
            break;
        // Unlike the column above, the grid has no minimum: an offset past either end leaves it
        // empty.
        const int cols = stepsBelow(qint64(r.L) + off, qint64(r.R4) + 60, s.nHorizonInterval);
        const int rows = stepsBelow(qint64(r.B) + off, qint64(r.T4) + 60, s.nVerticalInterval);
        for (int c = 0; c < cols; ++c)
            for (int k = 0; k < rows; ++k)
                out.append(QPoint(r.L + off + c * s.nHorizonInterval, r.B + off + k * s.nVerticalInterval));
        break;
    }
    default:
        break;
    }
    return out;
}

QFont textFont(const QString& family, int size)
{
    QFont font(family);
    // Sizes are in points of the drawing, which is what the painter's
    // logical pixels are.
    font.setPixelSize(std::max(1, size));
    return font;
}

bool textWanted(const WatermarkTextStr& s, const WholeRegion& r)
{
    return !s.strText.isEmpty() && r.W >= s.nMinWidth && r.H >= s.nMinHeight;
}

bool pictureWanted(const WatermarkPictureStr& s, const WholeRegion& r)
{
    return !s.strWatermarkFilepath.isEmpty() && r.W >= s.nMinWidth && r.H >= s.nMinHeight;
}

} // namespace zc::watermark
