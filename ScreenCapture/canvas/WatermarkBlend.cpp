// The watermark picture drawn over an image, source-over, at every corner of
// a grid of copies, without drawing the copies one by one.
//
// Copies of one picture placed at regular steps, each drawn over the ones
// before it: along one axis, a position lies under a run of consecutive
// copies, and what shows there is the picture's pixels j, j + step, j +
// 2 step, ... (the latest copy's first) laid over each other. Those pixels
// form a chain; since source-over is associative, the layers of any run of
// at most `count` chain elements are one suffix and one prefix of two
// neighbouring blocks of `count` elements, composed beforehand for every
// element. The grid is drawn column by column, each column from the bottom
// up, so a pixel shows its columns laid over each other, each column being
// its rows laid over each other: first the rows are composed for every
// picture column, then the columns for every point row of the result.
// Everything is done in points (one picture pixel a point) and each pixel of
// the target takes the point it lies in, so the work is bounded by the
// target's area and the picture's, whatever the steps.
#include "canvas/Watermark.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <vector>

namespace zc::watermark {

namespace {

// Premultiplied RGBA at 16 bits a channel, alpha in the top bits: layers
// are composed at this precision and rounded to 8 bits once.
using Wide = quint64;

Wide widen(QRgb p)
{
    return (Wide(qAlpha(p)) * 257) << 48 | (Wide(qRed(p)) * 257) << 32 | (Wide(qGreen(p)) * 257) << 16
        | Wide(qBlue(p)) * 257;
}

QRgb narrow(Wide w)
{
    const auto c = [w](int shift) { return (quint32((w >> shift) & 0xffff) * 255 + 32767) / 65535; };
    return qRgba(int(c(32)), int(c(16)), int(c(0)), int(c(48)));
}

// `top` laid over `bottom`, both premultiplied.
Wide over(Wide top, Wide bottom)
{
    const quint32 keep = 65535 - quint32(top >> 48);
    if (keep == 0)
        return top;
    Wide out = top;
    for (int shift = 0; shift < 64; shift += 16) {
        quint32 c = quint32((bottom >> shift) & 0xffff) * keep + 32768;
        c = (c + (c >> 16)) >> 16; // c / 65535, rounded
        out += Wide(c) << shift;
    }
    return out;
}

// 8-bit premultiplied `src` over `dst`, rounded as the painter does (exact
// for an opaque or a transparent `src` too).
inline QRgb blendOver(QRgb src, QRgb dst)
{
    const quint32 keep = 255 - qAlpha(src);
    quint32 rb = (dst & 0xff00ff) * keep;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 ag = ((dst >> 8) & 0xff00ff) * keep;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return src + (rb | ag);
}

// `n` pixels of `src` laid over `dst`, four at a time where SSE2 is there,
// with the same rounding.
void blendSpan(QRgb* dst, const QRgb* src, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    // Each 16-bit lane: (v * keep + (v * keep >> 8) + 0x80) >> 8.
    const auto times = [&](__m128i v, __m128i keep) {
        v = _mm_mullo_epi16(v, keep);
        v = _mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), half);
        return _mm_srli_epi16(v, 8);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i keep = _mm_sub_epi16(full, _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
        const __m128i rb = times(_mm_and_si128(d, lowBytes), keep);
        const __m128i ag = _mm_slli_epi16(times(_mm_srli_epi16(d, 8), keep), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi32(s, _mm_or_si128(rb, ag)));
    }
#endif
    for (; x < n; ++x)
        dst[x] = blendOver(src[x], dst[x]);
}

// What lies under one position of an axis.
enum class Under : quint8 {
    None,   // no copy
    Single, // one copy: picture position `top`
    Prefix, // the prefix composed up to `bottom`
    Suffix, // the suffix composed from `top`
    Both,   // the suffix from `top` over the prefix up to `bottom`
};

struct Place {
    Under under = Under::None;
    int top = 0;    // picture position of the latest copy
    int bottom = 0; // picture position of the earliest copy
};

// A stretch of positions: none, or single copies whose picture positions
// rise by one with the position (a plain stretch of the picture), or layers.
struct Stretch {
    int from = 0, length = 0;
    Under kind = Under::None; // None, Single, or Both standing for any layering
    int picture = 0;          // for Single: the picture position at `from`
};

// One axis of the grid: copies of a picture line of `n` points at
// t0 + k * step for k in [0, count), each over the ones before, seen from
// the positions [lo, lo + size).
class Axis {
public:
    Axis(int n, qint64 t0, int step, int count, qint64 lo, int size) : m_n(n), m_step(step), m_count(count)
    {
        m_places.resize(size_t(size));
        for (int i = 0; i < size; ++i) {
            const qint64 d = lo + i - t0;
            if (d < 0)
                continue;
            const qint64 kTop = std::min<qint64>(count - 1, d / step);
            const qint64 kBottom = d < n ? 0 : (d - n) / step + 1;
            if (kBottom > kTop)
                continue;
            Place& p = m_places[size_t(i)];
            p.top = int(d - kTop * step);
            p.bottom = int(d - kBottom * step);
            if (p.top == p.bottom) {
                p.under = Under::Single;
            } else {
                m_layered = true;
                const bool sameBlock = blockOf(p.top) == blockOf(p.bottom);
                p.under = !sameBlock ? Under::Both : startsBlock(p.top) ? Under::Prefix : Under::Suffix;
            }
        }
        if (m_layered) {
            // Where each block of `count` chain elements starts and ends.
            m_edges.resize(size_t(n));
            for (int j = 0; j < n; ++j) {
                const qint64 inBlock = j / step % count;
                m_edges[size_t(j)] = quint8((inBlock == 0 ? kStarts : 0)
                                            | (inBlock == count - 1 || j + qint64(step) >= n ? kEnds : 0));
            }
        }
        for (int i = 0; i < size; ++i) {
            const Place& p = m_places[size_t(i)];
            const Under kind = p.under == Under::Single || p.under == Under::None ? p.under : Under::Both;
            Stretch* last = m_stretches.empty() ? nullptr : &m_stretches.back();
            const bool continues = last && last->kind == kind
                && (kind != Under::Single || p.top == last->picture + last->length);
            if (continues)
                ++last->length;
            else
                m_stretches.push_back(Stretch{i, 1, kind, p.top});
        }
    }

    bool layered() const { return m_layered; }
    const Place& place(int i) const { return m_places[size_t(i)]; }
    const std::vector<Stretch>& stretches() const { return m_stretches; }

    // The prefixes and suffixes of every block of the line `a` (n points).
    void compose(const Wide* a, Wide* prefix, Wide* suffix) const
    {
        const quint8* edge = m_edges.data();
        for (int j = 0; j < m_n; ++j)
            prefix[j] = edge[j] & kStarts ? a[j] : over(prefix[j - m_step], a[j]);
        for (int j = m_n - 1; j >= 0; --j)
            suffix[j] = edge[j] & kEnds ? a[j] : over(a[j], suffix[j + m_step]);
    }

    // What shows at a layered position, from the line's composed blocks.
    static Wide layers(const Place& p, const Wide* prefix, const Wide* suffix)
    {
        switch (p.under) {
        case Under::Prefix:
            return prefix[p.bottom];
        case Under::Suffix:
            return suffix[p.top];
        default:
            return over(suffix[p.top], prefix[p.bottom]);
        }
    }

private:
    qint64 blockOf(int j) const { return j / m_step / m_count; }
    bool startsBlock(int j) const { return j / m_step % m_count == 0; }

    static constexpr quint8 kStarts = 1, kEnds = 2;
    int m_n, m_step, m_count;
    bool m_layered = false;
    std::vector<Place> m_places;
    std::vector<quint8> m_edges; // per picture position: kStarts, kEnds
    std::vector<Stretch> m_stretches;
};

// The picture at one pixel a point, premultiplied: its part (0, 0, mw, mh)
// in y-up points, so its lower left part.
QImage pictureInPoints(const QImage& picture, QSize points)
{
    const qreal dpr = picture.devicePixelRatio();
    QImage p = picture;
    if (dpr != 1.0) {
        const QRect part(0, picture.height() - qRound(points.height() * dpr), qRound(points.width() * dpr),
                         qRound(points.height() * dpr));
        p = picture.copy(part).scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.setDevicePixelRatio(1.0);
    }
    // A cached picture is premultiplied already: no copy then.
    return p.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The first and last of the copies t0 + k * step (k in [0, count)) that
// reach into [0, limit) with their n points; false when none does.
bool copiesReaching(qint64 t0, int step, int count, int n, qint64 limit, int* first, int* last)
{
    // t0 + k * step + n > 0 and t0 + k * step < limit.
    const qint64 lowest = t0 + n > 0 ? 0 : (-(t0 + n)) / step + 1;
    const qint64 highest = t0 >= limit ? -1 : std::min<qint64>(count - 1, (limit - 1 - t0) / step);
    if (lowest > highest)
        return false;
    *first = int(lowest);
    *last = int(highest);
    return true;
}

} // namespace

void drawPictureGrid(QImage& target, const QImage& picture, const TileGrid& grid)
{
    const QSize points = picturePointSize(picture);
    if (target.isNull() || grid.isEmpty() || points.isEmpty() || grid.stepX <= 0 || grid.stepY <= 0)
        return;
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied) {
        const qreal dpr = target.devicePixelRatio();
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(dpr);
    }
    const qreal s = target.devicePixelRatio();
    const qreal heightPoints = target.height() / s;
    const qint64 widthLimit = qint64(std::ceil(target.width() / s));
    const qint64 heightLimit = qint64(std::ceil(heightPoints));
    const int mw = points.width(), mh = points.height();

    // Only the copies that reach into the target matter; they form a grid
    // of their own.
    int c0, c1, r0, r1;
    if (!copiesReaching(grid.x0, grid.stepX, grid.columns, mw, widthLimit, &c0, &c1)
        || !copiesReaching(grid.y0, grid.stepY, grid.rows, mh, heightLimit, &r0, &r1))
        return;
    const qint64 x0 = grid.x0 + qint64(c0) * grid.stepX, y0 = grid.y0 + qint64(r0) * grid.stepY;
    const int columns = c1 - c0 + 1, rows = r1 - r0 + 1;
    // The points they cover inside the target, y-up.
    const qint64 left = std::max<qint64>(0, x0), right = std::min(widthLimit, x0 + qint64(c1 - c0) * grid.stepX + mw);
    const qint64 bottom = std::max<qint64>(0, y0), top = std::min(heightLimit, y0 + qint64(r1 - r0) * grid.stepY + mh);
    const int width = int(right - left), height = int(top - bottom);
    const Axis across(mw, x0, grid.stepX, columns, left, width);
    const Axis up(mh, y0, grid.stepY, rows, bottom, height);

    const QImage pic = pictureInPoints(picture, points);
    // The picture's row of y-up picture row v.
    const auto pictureRow = [&](int v) { return reinterpret_cast<const QRgb*>(pic.constScanLine(mh - 1 - v)); };

    // Rows first: where rows of copies lie over each other, every picture
    // column's layers for every point row (y-up row index from `bottom`).
    std::vector<QRgb> columnsOfRows;
    if (up.layered()) {
        columnsOfRows.assign(size_t(mw) * size_t(height), 0);
        // Only the picture columns that some copy shows inside the target.
        const int uFrom = int(std::max<qint64>(0, left - (x0 + qint64(columns - 1) * grid.stepX)));
        const int uTo = int(std::min<qint64>(mw, right - x0));
        // 64 columns at a time, so that the picture is read by whole cache
        // lines rather than one pixel a row (a 8192-wide picture tiled at
        // one-point steps: 19 s one column at a time, 3.4 s so).
        constexpr int kColumns = 64;
        const size_t pictureRows = size_t(mh);
        std::vector<Wide> lines(kColumns * pictureRows), prefix(pictureRows), suffix(pictureRows);
        for (int u0 = uFrom; u0 < uTo; u0 += kColumns) {
            const int n = std::min(kColumns, uTo - u0);
            for (int v = 0; v < mh; ++v) {
                const QRgb* from = pictureRow(v) + u0;
                for (int k = 0; k < n; ++k)
                    lines[size_t(k) * size_t(mh) + size_t(v)] = widen(from[k]);
            }
            for (int k = 0; k < n; ++k) {
                const int u = u0 + k;
                up.compose(lines.data() + size_t(k) * size_t(mh), prefix.data(), suffix.data());
                for (int i = 0; i < height; ++i) {
                    const Place& p = up.place(i);
                    QRgb& out = columnsOfRows[size_t(i) * size_t(mw) + size_t(u)];
                    if (p.under == Under::Single)
                        out = pictureRow(p.top)[u];
                    else if (p.under != Under::None)
                        out = narrow(Axis::layers(p, prefix.data(), suffix.data()));
                }
            }
        }
    }
    // The picture's pixels seen at point row i, by picture column; none
    // where no copy lies.
    const auto sourceRow = [&](int i) -> const QRgb* {
        const Place& p = up.place(i);
        if (p.under == Under::None)
            return nullptr;
        if (!up.layered())
            return pictureRow(p.top);
        return columnsOfRows.data() + size_t(i) * size_t(mw);
    };

    // Then the columns, one point row at a time, each laid over the pixels
    // of the target that lie in it.
    std::vector<QRgb> row(static_cast<size_t>(width));
    std::vector<Wide> line, prefix, suffix;
    if (across.layered()) {
        line.resize(size_t(mw));
        prefix.resize(size_t(mw));
        suffix.resize(size_t(mw));
    }
    const auto makeRow = [&](const QRgb* src) {
        if (across.layered()) {
            for (int u = 0; u < mw; ++u)
                line[size_t(u)] = widen(src[u]);
            across.compose(line.data(), prefix.data(), suffix.data());
        }
        for (const Stretch& st : across.stretches()) {
            if (st.kind == Under::Single) {
                std::memcpy(row.data() + st.from, src + st.picture, size_t(st.length) * sizeof(QRgb));
            } else if (st.kind != Under::None) {
                for (int k = st.from; k < st.from + st.length; ++k)
                    row[size_t(k)] = narrow(Axis::layers(across.place(k), prefix.data(), suffix.data()));
            }
        }
    };
    // Each target pixel takes the point its centre lies in.
    std::vector<int> pointOfColumn(size_t(target.width()), -1);
    for (int x = 0; x < target.width(); ++x) {
        const qint64 X = qint64(std::floor((x + 0.5) / s));
        if (X >= left && X < right)
            pointOfColumn[size_t(x)] = int(X - left);
    }
    // The target's runs of columns under stretches with copies.
    struct Run { int from, to; };
    std::vector<Run> runs;
    for (int x = 0; x < target.width(); ++x) {
        const int k = pointOfColumn[size_t(x)];
        const bool covered = k >= 0 && across.place(k).under != Under::None;
        if (!covered)
            continue;
        if (!runs.empty() && runs.back().to == x)
            ++runs.back().to;
        else
            runs.push_back(Run{x, x + 1});
    }
    // The point row spread over the target's columns (at one pixel a point,
    // the point row itself).
    std::vector<QRgb> spread;
    if (s != 1.0)
        spread.resize(size_t(target.width()));
    int made = -1;
    for (int y = 0; y < target.height(); ++y) {
        const qint64 Y = qint64(std::floor(heightPoints - (y + 0.5) / s));
        if (Y < bottom || Y >= top)
            continue;
        const int i = int(Y - bottom);
        const QRgb* src = sourceRow(i);
        if (!src)
            continue;
        if (made != i) {
            makeRow(src);
            if (s != 1.0)
                for (const Run& r : runs)
                    for (int x = r.from; x < r.to; ++x)
                        spread[size_t(x)] = row[size_t(pointOfColumn[size_t(x)])];
            made = i;
        }
        QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (const Run& r : runs) {
            const QRgb* from = s == 1.0 ? row.data() + (r.from - left) : spread.data() + r.from;
            blendSpan(dst + r.from, from, r.to - r.from);
        }
    }
}

} // namespace zc::watermark
