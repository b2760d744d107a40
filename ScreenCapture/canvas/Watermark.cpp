#include "canvas/Watermark.h"

#include "platform/Geometry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zc::watermark {

WholeRegion wholeRegion(const QRectF& region)
{
    WholeRegion r;
    r.L = truncInt(region.x());
    r.B = truncInt(region.y());
    r.W = truncInt(region.width());
    r.H = truncInt(region.height());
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
    const qreal dpr = picture.devicePixelRatio();
    return QSize(truncInt(picture.width() / dpr), truncInt(picture.height() / dpr));
}

// The part (0, 0, mw, mh) of the picture (y-up points, so its lower left
// part) at `scale` pixels per point, premultiplied: what a copy writes.
static QImage pictureAtScale(const QImage& picture, QSize points, qreal scale)
{
    const qreal dpr = picture.devicePixelRatio();
    const QRect part(0, picture.height() - qRound(points.height() * dpr), qRound(points.width() * dpr),
                     qRound(points.height() * dpr));
    QImage p = part == picture.rect() ? picture : picture.copy(part);
    const QSize pixels(qRound(points.width() * scale), qRound(points.height() * scale));
    if (p.size() != pixels)
        p = p.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return p.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// One stretch of a target row taken from a picture column onward.
struct Run {
    int dst, src, len;
};

// The visible stretches of copies placed at `starts` (ascending device
// coordinates), each `size` long, when every later copy covers the earlier
// ones; clipped to [0, limit).
static std::vector<Run> visibleRuns(const std::vector<qint64>& starts, int size, int limit)
{
    std::vector<Run> runs;
    for (size_t i = 0; i < starts.size(); ++i) {
        qint64 a = starts[i];
        qint64 b = a + size;
        if (i + 1 < starts.size())
            b = std::min(b, starts[i + 1]);
        const qint64 lo = std::max<qint64>(a, 0), hi = std::min<qint64>(b, limit);
        if (lo < hi)
            runs.push_back(Run{int(lo), int(lo - a), int(hi - lo)});
    }
    return runs;
}

void copyPictureGrid(QImage& target, const QImage& picture, const TileGrid& grid)
{
    const QSize points = picturePointSize(picture);
    if (target.isNull() || grid.isEmpty() || points.isEmpty())
        return;
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied) {
        const qreal dpr = target.devicePixelRatio();
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(dpr);
    }
    const qreal s = target.devicePixelRatio();
    QImage pic = pictureAtScale(picture, points, s);
    if (target.format() == QImage::Format_RGB32) {
        // An opaque target keeps no alpha: a transparent pixel leaves its
        // premultiplied colour, as Source mode does.
        for (int y = 0; y < pic.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(pic.scanLine(y));
            for (int x = 0; x < pic.width(); ++x)
                line[x] |= 0xff000000u;
        }
    }
    const int pw = pic.width(), ph = pic.height();
    const qreal heightPoints = target.height() / s;

    // Columns that stay entirely left or right of the target change nothing.
    std::vector<qint64> xs;
    for (int c = 0; c < grid.columns; ++c) {
        const qint64 x = std::llround((qint64(grid.x0) + qint64(c) * grid.stepX) * s);
        if (x >= target.width())
            break;
        if (x + pw > 0)
            xs.push_back(x);
    }
    // Rows in device order: a higher row in points is drawn later and lies
    // further up, so going down the device the later copy comes first.
    std::vector<qint64> tops;
    for (int r = grid.rows - 1; r >= 0; --r) {
        const qint64 y = qint64(grid.y0) + qint64(r) * grid.stepY;
        const qint64 top = std::llround((heightPoints - y) * s) - ph;
        if (top >= target.height())
            break;
        tops.push_back(top);
    }
    // Going down the device the later (higher) copy comes first in `tops`
    // and covers the upper part of the next one.
    std::vector<Run> rowRuns;
    for (size_t i = 0; i < tops.size(); ++i) {
        qint64 a = tops[i];
        if (i > 0)
            a = std::max(a, tops[i - 1] + ph);
        const qint64 lo = std::max<qint64>(a, 0), hi = std::min<qint64>(tops[i] + ph, target.height());
        if (lo < hi)
            rowRuns.push_back(Run{int(lo), int(lo - tops[i]), int(hi - lo)});
    }
    const std::vector<Run> colRuns = visibleRuns(xs, pw, target.width());
    if (colRuns.empty() || rowRuns.empty())
        return;

    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const Run& rr : rowRuns) {
        for (int k = 0; k < rr.len; ++k) {
            const QRgb* src = reinterpret_cast<const QRgb*>(pic.constScanLine(rr.src + k));
            QRgb* dst = reinterpret_cast<QRgb*>(bits + (rr.dst + k) * stride);
            for (const Run& cr : colRuns)
                std::memcpy(dst + cr.dst, src + cr.src, size_t(cr.len) * sizeof(QRgb));
        }
    }
}

static bool completePicture(QImageReader& reader, QImage& out)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return false;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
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
        const int n = std::max(1, stepsBelow(qint64(r.B) + off, qint64(r.T) + 60, s.nVerticalInterval));
        for (int i = 0; i < n; ++i)
            out.append(QPoint(cx, r.B + off + i * s.nVerticalInterval));
        break;
    }
    case 4: {
        if (s.nVerticalInterval <= 0 || s.nHorizonInterval <= 0)
            break;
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
