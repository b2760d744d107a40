#pragma once
// The stroke of a freehand path as one paint operation: the coverage of the
// whole stroke is formed first and the brush painted through it once, so
// that a half-transparent stroke is no darker where it crosses itself.
//
// The platform's antialiasing rasterizer slows down sharply with the number
// of edges that one row crosses, which a scribble of a few thousand points
// makes large; so long polylines are covered segment by segment (each with
// its join to the one before), each piece rasterized on its own and the
// pieces joined by their greatest coverage.
#include "canvas/MosaicPattern.h"
#include "platform/Painting.h"

#include <QBrush>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace zc {

// Runs the work at once on a thread of the shared pool and waits for it.
// Qt's span painting hands every tall fill to that pool in many small jobs,
// and many small shapes or pieces would pay the hand-over each time;
// painted from inside the pool, it paints where it stands.
void inSharedPool(const std::function<void()>& work);

// Strokes `path` at its line width with butt caps and mitred joins (miter
// limit 10 widths) in the brush (a colour, with its alpha, or a pattern of
// one texel per point anchored at the device's top left) into the context.
void paintStroke(GraphicsContext& context, const BezierPath& path, const QBrush& brush);

// Polylines with at least this many points are covered piece by piece.
inline constexpr int kStrokePieceThreshold = 64;

// The brush's premultiplied pixel at each device pixel.
class BrushPixels {
public:
    BrushPixels() = default;
    BrushPixels(const QBrush& brush, qreal deviceScale);
    bool isNull() const { return m_null; }
    QRgb at(int x, int y) const
    {
        if (m_pattern.isNull() && !m_mosaic.isValid())
            return m_colour;
        return patternAt(x, y);
    }

private:
    QRgb patternAt(int x, int y) const;
    bool m_null = true;
    QRgb m_colour = 0;
    QImage m_pattern; // premultiplied, or opaque
    MosaicReader m_mosaic; // in place of m_pattern for a packed mosaic
    QRgb m_opaque = 0; // or-ed into every texel of an opaque pattern
    int m_scale = 1;   // device pixels per texel
    qreal m_scaleF = 1;
};

// A coverage mask in device pixels (one byte a pixel), to which polyline
// strokes are added by their greatest coverage.
class StrokeCoverage {
public:
    // An empty mask over `box` (device pixels).
    void reset(const QRect& box);
    const QRect& box() const { return m_box; }
    // Adds the stroke of points[0..count) (y-up points; `toDevice` maps them
    // to device pixels; `width` in points, `scale` pixels per point) and
    // answers the device rectangle it may have changed.
    QRect add(const QPointF* points, int count, const QTransform& toDevice, qreal width, qreal scale);
    // Adds the polyline points[0..n) as coverStroke does, faster.
    void addPieces(const QPointF* points, int n, const QTransform& toDevice, qreal width, qreal scale);
    // Coverage at a device pixel inside the box, 0-255.
    uchar at(int x, int y) const { return row(y)[x - m_box.x()]; }
    const uchar* row(int y) const { return m_mask.get() + size_t(y - m_box.y()) * size_t(m_box.width()); }
    // The tiles of the box that strokes have reached, in device pixels.
    std::vector<QRect> touchedTiles() const;

private:
    void merge(const uchar* scratch, qsizetype bytesPerLine, const QRect& reach);
    static constexpr int kTile = 64;
    QRect m_box;
    struct Free {
        void operator()(uchar* p) const { std::free(p); }
    };
    // Zeroed by the allocator: a mask over a whole screen takes memory only
    // where strokes reach (a stroke over an 8K screen would otherwise hold
    // 33 MB).
    std::unique_ptr<uchar, Free> m_mask;
    std::vector<bool> m_touched; // one flag a tile, row by row
    int m_tilesAcross = 0;
    QImage m_scratch;
};

// dst = base with the brush painted over it through the coverage, inside
// `rect` (device pixels, within the coverage's box and both images), where
// the coverage is not 0; elsewhere dst keeps what it holds, which must be
// the base (coverage only grows). The images are 32-bit, premultiplied or
// opaque, of the same format; dst covers the base's pixels from its offset()
// on (a whole image, or a tile of one), and may be base itself.
void composeStroke(QImage& dst, const QImage& base, const QRect& rect, const StrokeCoverage& coverage,
                   const BrushPixels& brush);

// Covers the polyline as a stroke being drawn covers it, one point after
// the other: its first segment, then each further segment together with
// the one before it (for the join), so that a stroke painted whole and one
// painted while it was drawn are the same pixels.
void coverStroke(StrokeCoverage& coverage, const QPointF* points, int n, const QTransform& toDevice, qreal width,
                 qreal scale);

// A premultiplied pixel times coverage / 255, each channel rounded.
QRgb scalePixel(QRgb pixel, uint coverage);

// The device rectangle that a stroke of the points at the width may touch.
QRect strokeReach(const QPointF* points, int count, const QTransform& toDevice, qreal width, qreal scale);

} // namespace zc
