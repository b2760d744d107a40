/*
 * Strokes a path by building an 8-bit coverage mask and then painting the brush through it once.
 * paintStroke() leaves short or curved paths to the context and sends long polylines through
 * coverStroke(), then composes straight into a suitable image or draws a temporary layer. A stroke
 * in progress uses the same mask through StrokeCoverage::add() and composeStroke(), one piece at a
 * time. strokeReach() bounds the pixels that a piece is cleared, rasterized and merged over, so it
 * must never be smaller than what the pen paints. A mask needs reset() before strokes are added.
 */
#include "canvas/ShapeStroke.h"

#include <QPen>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

namespace zc {

namespace {

// Shared by add() and addPieces(), so both rasterize with the same caps and joins. The cap of 5
// widths in strokeReach() relies on the miter limit set here.
QPen strokePen(const QBrush& brush, qreal width)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts the miter from the join point: half of 10 line widths.
    pen.setMiterLimit(5);
    return pen;
}

// The points of a path made of one move and then lines; none for any other.
std::vector<QPointF> polyline(const QPainterPath& path)
{
    std::vector<QPointF> points;
    const int n = path.elementCount();
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Rejects a path whose first element is not a move, and any later move or curve. The empty
        // result, which an empty path also gives, sends paintStroke() to the context's own
        // stroking.
        if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo()))
            return {};
        points.emplace_back(e.x, e.y);
    }
    return points;
}

// Each premultiplied channel times a / 255, rounded.
inline uint mul255(uint c, uint a)
{
    // Divides by 255 with shifts: 200 * 128 gives t = 25728, then (25728 + 100) >> 8 = 100, and
    // 255 * 255 gives exactly 255.
    const uint t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

QRgb scalePixel(QRgb p, uint a)
{
    // Alpha is scaled along with the colours, so the pixel stays premultiplied.
    return qRgba(int(mul255(uint(qRed(p)), a)), int(mul255(uint(qGreen(p)), a)), int(mul255(uint(qBlue(p)), a)),
                 int(mul255(uint(qAlpha(p)), a)));
}

namespace {

// Premultiplied source over premultiplied destination.
inline QRgb over(QRgb s, QRgb d)
{
    // No channel can exceed 255 while both pixels are premultiplied: the source is at most its
    // alpha and the destination adds at most ia. Black at alpha 128 over opaque white gives 0 +
    // 127 in each colour and 128 + 127 = 255 in alpha.
    const uint ia = 255 - uint(qAlpha(s));
    return qRgba(int(uint(qRed(s)) + mul255(uint(qRed(d)), ia)), int(uint(qGreen(s)) + mul255(uint(qGreen(d)), ia)),
                 int(uint(qBlue(s)) + mul255(uint(qBlue(d)), ia)), int(uint(qAlpha(s)) + mul255(uint(qAlpha(d)), ia)));
}

} // namespace

void inSharedPool(const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Work already on a pool thread runs in place: waiting there for another pool thread could
    // block for good once all of them were waiting.
    if (!pool || pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        work();
        done.release();
    });
    // The lambda refers to work and done on this stack frame, so the function must not return
    // before the release.
    done.acquire();
}

BrushPixels::BrushPixels(const QBrush& brush, qreal deviceScale)
    : m_scale(int(std::lround(deviceScale)))
    , m_scaleF(deviceScale)
{
    // A packed mosaic is tried first and then read through m_mosaic. Other textures are held as
    // 32-bit pixels, and a brush of another style is reduced to its colour. The object stays null
    // when the texture yields no image.
    if (brush.style() == Qt::TexturePattern)
        m_mosaic = MosaicReader(brush.textureImage());
    if (m_mosaic.isValid()) {
        m_null = false;
    } else if (brush.style() == Qt::TexturePattern) {
        m_pattern = brush.textureImage();
        if (m_pattern.format() == QImage::Format_RGB32)
            m_opaque = 0xff000000u;
        else if (m_pattern.format() != QImage::Format_ARGB32_Premultiplied)
            m_pattern = m_pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_null = m_pattern.isNull();
    } else {
        // Premultiplied here because scalePixel() and over() expect it.
        m_colour = qPremultiply(brush.color().rgba());
        m_null = false;
    }
}

QRgb BrushPixels::patternAt(int x, int y) const
{
    int tx, ty;
    if (m_scale >= 1 && qreal(m_scale) == m_scaleF) {
        // Rounds down for negative pixels too, where plain division would round towards zero: at
        // scale 2, x = -1 gives texel -1 and x = -3 gives -2. Without this the texels beside the
        // origin would be doubled in width.
        tx = x >= 0 ? x / m_scale : -((-x + m_scale - 1) / m_scale);
        ty = y >= 0 ? y / m_scale : -((-y + m_scale - 1) / m_scale);
    } else {
        // A fractional scale needs real division: at 1.5, pixel 4 falls in texel 2.
        tx = int(std::floor(x / m_scaleF));
        ty = int(std::floor(y / m_scaleF));
    }
    const bool packed = m_mosaic.isValid();
    const int w = packed ? m_mosaic.size().width() : m_pattern.width();
    const int h = packed ? m_mosaic.size().height() : m_pattern.height();
    // Wraps the texel so the pattern repeats in both directions; with w = 8, -1 becomes 7. The
    // test spares the divisions for texels already in range.
    if (tx < 0 || tx >= w)
        tx = ((tx % w) + w) % w;
    if (ty < 0 || ty >= h)
        ty = ((ty % h) + h) % h;
    if (packed)
        return m_mosaic.at(tx, ty);
    // The fourth byte of an RGB32 pixel is not dependable as alpha, so m_opaque forces it to 255;
    // for other patterns it is 0 and changes nothing.
    return reinterpret_cast<const QRgb*>(m_pattern.constScanLine(ty))[tx] | m_opaque;
}

// Bounds the points, then widens the box by the furthest the pen can reach from them. The result
// is not clipped, and it is empty when there are no points.
QRect strokeReach(const QPointF* points, int count, const QTransform& toDevice, qreal width, qreal scale)
{
    if (count <= 0)
        return {};
    qreal x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x());
        x1 = std::max(x1, points[i].x());
        y0 = std::min(y0, points[i].y());
        y1 = std::max(y1, points[i].y());
    }
    // Half the width beside each segment; a miter reaches (w/2)/cos(t/2)
    // from its join for a turn t, and at most 5 widths; a pixel more for
    // the antialiased edge.
    qreal reach = width / 2;
    for (int i = 1; i + 1 < count; ++i) {
        const QPointF a = points[i] - points[i - 1], b = points[i + 1] - points[i];
        const qreal la = std::hypot(a.x(), a.y()), lb = std::hypot(b.x(), b.y());
        // A repeated point leaves a segment without direction, so the turn is unknown and the
        // largest possible reach is taken. Nothing later can exceed it, hence the break.
        if (la == 0 || lb == 0) {
            reach = 5 * width;
            break;
        }
        // Half-angle formula: a right-angle turn has cosine 0, giving 0.707, so a width of 4
        // reaches 2 / 0.707 = 2.83. The max keeps a rounding error on a full reversal from
        // reaching the square root as a negative number.
        const qreal halfTurnCos = std::sqrt(std::max<qreal>(0, (1 + QPointF::dotProduct(a, b) / (la * lb)) / 2));
        // At a cosine of 0.1 or less the miter would reach 5 widths or more, so the limit is used,
        // which also avoids dividing by zero.
        reach = std::max(reach, halfTurnCos * 5 <= 0.5 ? 5 * width : width / 2 / halfTurnCos);
    }
    // The reach is in points and the margin in device pixels: width 4 at scale 2 with no sharp
    // turn gives 2 * 2 + 2 = 6 on each side. The margin also gives a perfectly horizontal or
    // vertical line a rectangle with area.
    const qreal m = reach * scale + 2;
    return toDevice.mapRect(QRectF(x0, y0, x1 - x0, y1 - y0)).adjusted(-m, -m, m, m).toAlignedRect();
}

void StrokeCoverage::reset(const QRect& box)
{
    m_box = box;
    const size_t bytes = size_t(std::max(0, box.width())) * size_t(std::max(0, box.height()));
    // At least one byte is requested, so a null pointer means that the allocation failed and not
    // that the box was empty.
    m_mask.reset(static_cast<uchar*>(std::calloc(std::max<size_t>(bytes, 1), 1)));
    if (!m_mask)
        throw std::bad_alloc();
    m_tilesAcross = (std::max(0, box.width()) + kTile - 1) / kTile;
    const int down = (std::max(0, box.height()) + kTile - 1) / kTile;
    m_touched.assign(size_t(m_tilesAcross) * size_t(down), false);
}

std::vector<QRect> StrokeCoverage::touchedTiles() const
{
    std::vector<QRect> tiles;
    for (size_t i = 0; i < m_touched.size(); ++i) {
        if (!m_touched[i])
            continue;
        const int tx = int(i % size_t(m_tilesAcross)), ty = int(i / size_t(m_tilesAcross));
        // Tiles are counted from the box's corner, not the device's, and cut at its edge: in a box
        // covering x 100 to 199, the second tile runs from 164 to 199.
        tiles.push_back(QRect(m_box.x() + tx * kTile, m_box.y() + ty * kTile, kTile, kTile) & m_box);
    }
    return tiles;
}

// Joins one rasterized piece to the mask. The scratch pointer must stand at the pixel for reach's
// top left, and reach must be non-empty and inside the box, since nothing is checked here.
void StrokeCoverage::merge(const uchar* scratch, qsizetype bytesPerLine, const QRect& reach)
{
    const int tx0 = (reach.left() - m_box.x()) / kTile, tx1 = (reach.right() - m_box.x()) / kTile;
    const int ty0 = (reach.top() - m_box.y()) / kTile, ty1 = (reach.bottom() - m_box.y()) / kTile;
    // Tiles are marked by the piece's rectangle, so a marked tile may still hold no coverage;
    // those who read the tiles test each pixel as well.
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            m_touched[size_t(ty) * size_t(m_tilesAcross) + size_t(tx)] = true;
    for (int y = 0; y < reach.height(); ++y) {
        const uchar* s = scratch + y * bytesPerLine;
        uchar* d = m_mask.get() + size_t(reach.y() + y - m_box.y()) * size_t(m_box.width())
            + size_t(reach.x() - m_box.x());
        // The greater value is kept, not the sum, so two pieces that each cover a pixel by 128
        // leave it at 128.
        for (int x = 0; x < reach.width(); ++x)
            d[x] = std::max(d[x], s[x]);
    }
}

// Each piece rasterized on its own into a cleared scratch rectangle, then
// merged by the greater coverage.
QRect StrokeCoverage::add(const QPointF* points, int count, const QTransform& toDevice, qreal width, qreal scale)
{
    const QRect reach = strokeReach(points, count, toDevice, width, scale) & m_box;
    if (reach.isEmpty() || count < 2)
        return {};
    // The scratch grows in either direction but does not shrink, so later pieces of similar size
    // need no allocation.
    if (m_scratch.width() < reach.width() || m_scratch.height() < reach.height())
        m_scratch = QImage(std::max(m_scratch.width(), reach.width()), std::max(m_scratch.height(), reach.height()),
                           QImage::Format_Alpha8);
    // A view of the reach's size onto the scratch memory, with the larger image's stride; clearing
    // and painting then cost what the piece needs.
    QImage scratch(m_scratch.bits(), reach.width(), reach.height(), m_scratch.bytesPerLine(), QImage::Format_Alpha8);
    scratch.fill(0);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing);
        // Shifts device pixels so that the reach's top left becomes pixel (0, 0) of the scratch.
        p.setTransform(toDevice * QTransform::fromTranslate(-reach.x(), -reach.y()));
        QPainterPath piece(points[0]);
        for (int i = 1; i < count; ++i)
            piece.lineTo(points[i]);
        // Opaque black leaves pure coverage in the alpha channel; the brush's own alpha comes in
        // when the mask is painted through.
        p.strokePath(piece, strokePen(Qt::black, width));
    }
    merge(scratch.constBits(), scratch.bytesPerLine(), reach);
    return reach;
}

// Produces the coverage of add() called piece by piece, but sets up the image, painter and pen
// once. The scratch spans the whole box, so pieces are painted at box coordinates and merged from
// there.
void StrokeCoverage::addPieces(const QPointF* points, int n, const QTransform& toDevice, qreal width, qreal scale)
{
    if (n < 2 || m_box.isEmpty())
        return;
    // One scratch over the whole box and one painter for every piece.
    QImage scratch(m_box.size(), QImage::Format_Alpha8);
    uchar* bits = scratch.bits();
    const qsizetype bpl = scratch.bytesPerLine();
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toDevice * QTransform::fromTranslate(-m_box.x(), -m_box.y()));
    const QPen pen = strokePen(Qt::black, width);
    const auto piece = [&](const QPointF* first, int count) {
        const QRect reach = strokeReach(first, count, toDevice, width, scale) & m_box;
        if (reach.isEmpty())
            return;
        const QRect local = reach.translated(-m_box.topLeft());
        // The scratch starts uninitialized and keeps earlier pieces, so the rectangle is cleared
        // before each one. Otherwise leftovers would be merged as coverage, or thicken the
        // antialiased edges.
        for (int y = local.top(); y <= local.bottom(); ++y)
            std::memset(bits + y * bpl + local.x(), 0, size_t(local.width()));
        QPainterPath path(first[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(first[i]);
        p.strokePath(path, pen);
        merge(bits + local.y() * bpl + local.x(), bpl, reach);
    };
    // Four points give the pieces 0-1, 0-1-2 and 1-2-3, the same sequence that a live stroke
    // passes to add().
    piece(points, 2);
    for (int last = 2; last < n; ++last)
        piece(points + last - 2, 3);
}

void composeStroke(QImage& dst, const QImage& base, const QRect& rect, const StrokeCoverage& coverage,
                   const BrushPixels& brush)
{
    const QPoint at = dst.offset();
    // Clipping to the mask and both images allows callers to pass a rectangle larger than a single
    // tile.
    const QRect r = rect & coverage.box() & QRect(at, dst.size()) & base.rect();
    const bool opaque = base.format() == QImage::Format_RGB32;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // The row pointers are shifted so that the loop can index them with absolute device x.
        const uchar* c = coverage.row(y) - coverage.box().x();
        const QRgb* b = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y - at.y())) - at.x();
        for (int x = r.left(); x <= r.right(); ++x) {
            // Coverage only grows, and where it is none the image still
            // shows its base.
            const uint a = c[x];
            if (a == 0)
                continue;
            const QRgb under = opaque ? (b[x] | 0xff000000u) : b[x];
            // Reads the base and writes dst at the same pixel, which is what lets both be one
            // image. In that case a pixel must be composed just once, as a second pass would blend
            // over the first; with a separate dst, repeating is harmless.
            out[x] = over(a == 255 ? brush.at(x, y) : scalePixel(brush.at(x, y), a), under);
        }
    }
}

void coverStroke(StrokeCoverage& coverage, const QPointF* points, int n, const QTransform& toDevice, qreal width,
                 qreal scale)
{
    coverage.addPieces(points, n, toDevice, width, scale);
}

void paintStroke(GraphicsContext& g, const BezierPath& path, const QBrush& brush)
{
    // Paths below the threshold take the same branch as those that polyline() rejects.
    const std::vector<QPointF> points =
        path.path().elementCount() >= kStrokePieceThreshold ? polyline(path.path()) : std::vector<QPointF>();
    if (points.empty()) {
        // Qt reads a texture as it is: a packed mosaic is drawn from its
        // whole picture over the stroke's reach (a miter of up to 5 widths).
        const qreal m = 5 * std::abs(path.lineWidth()) + 2;
        const QRectF b = path.path().boundingRect().adjusted(-m, -m, m, m);
        // The pattern's rectangle is measured from the top: in a context 100 high, a y-up box from
        // 10 to 30 starts at 70.
        g.setPattern(expandedPattern(brush, QRectF(b.x(), g.height() - b.bottom(), b.width(), b.height())));
        g.stroke(path);
        return;
    }

    QPainter& painter = g.painter();
    QPaintDevice* device = painter.device();
    const qreal s = device ? device->devicePixelRatio() : 1.0;
    const qreal width = path.lineWidth();
    // y-up points to the device's pixels.
    const QTransform toDevice(s, 0, 0, -s, 0, g.height() * s);
    QRect box = strokeReach(points.data(), int(points.size()), toDevice, width, s);
    if (device)
        box &= QRect(0, 0, int(std::lround(device->width() * s)), int(std::lround(device->height() * s)));
    // Only the pixels the context may paint are covered.
    if (g.pixelClip())
        box &= *g.pixelClip();
    const BrushPixels pixels(brush, s);
    if (box.isEmpty() || pixels.isNull())
        return;

    StrokeCoverage coverage;
    // The mask is limited to the clipped reach of the stroke, so device pixels must lie in box
    // before they are looked up.
    coverage.reset(box);
    const int n = int(points.size());
    inSharedPool([&] { coverStroke(coverage, points.data(), n, toDevice, width, s); });

    const std::vector<QRect> tiles = coverage.touchedTiles();
    // Into an image without a clip: the brush painted through the coverage
    // where the stroke reached, in place.
    if (device && device->devType() == QInternal::Image && (!painter.hasClipping() || g.pixelClip())
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0) {
        // Direct writes bypass the painter, hence the demand for plain source-over at full
        // opacity. A pixel clip is acceptable because box has already been cut to it.
        QImage& image = *static_cast<QImage*>(device);
        if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) {
            // The tiles do not overlap, so composing the image onto itself blends each pixel at
            // most once.
            for (const QRect& tile : tiles)
                composeStroke(image, image, tile, coverage, pixels);
            return;
        }
    }

    // Elsewhere a layer: the brush where the stroke covers, painted once.
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (const QRect& tile : tiles) {
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            const uchar* c = coverage.row(y) - box.x();
            QRgb* out = reinterpret_cast<QRgb*>(layer.scanLine(y - box.y())) - box.x();
            for (int x = tile.left(); x <= tile.right(); ++x) {
                const uint a = c[x];
                // Plain assignment is enough: the layer starts transparent and each pixel is
                // visited once. Blending with the device happens when the layer is drawn.
                if (a != 0)
                    out[x] = a == 255 ? pixels.at(x, y) : scalePixel(pixels.at(x, y), a);
            }
        }
    }
    layer.setDevicePixelRatio(s);
    painter.save();
    // The layer is already in top-down device pixels, so the context's transform must not be
    // applied again. Resetting it leaves the painter's clip in force, so clipped contexts are
    // still respected.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QPointF(box.x() / s, box.y() / s), layer);
    painter.restore();
}

} // namespace zc
