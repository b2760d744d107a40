/*
 * Draws paths, rectangles and images given in y-up points through a QPainter, whose own y axis
 * points down. Strokes and fills go through a mirroring transform, with the brush mirrored back;
 * images are drawn unmirrored, with their rectangles flipped instead. Each drawing call sets the
 * transform it needs, so calls can be mixed in any order, but a transform set on the painter from
 * outside does not survive them. Composition mode and opacity are put back after use, since stroke
 * and fill rely on the defaults.
 */
#include "platform/Painting.h"

#include "platform/Geometry.h"

#include <QPen>

namespace zc {

BezierPath::BezierPath(qreal lineWidth)
    : m_lineWidth(lineWidth)
{
    // QPainterPath starts with the odd-even rule, under which overlapping shapes would cut holes
    // in each other.
    m_path.setFillRule(Qt::WindingFill);
}

void BezierPath::removeAllPoints()
{
    m_path.clear();
    m_path.setFillRule(Qt::WindingFill);
}

void BezierPath::appendBezierPathWithRect(const QRectF& rect) { m_path.addRect(rect); }

void BezierPath::appendBezierPathWithOvalInRect(const QRectF& rect) { m_path.addEllipse(rect); }

void BezierPath::appendBezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius)
{
    m_path.addRoundedRect(rect, xRadius, yRadius);
}

void BezierPath::moveToPoint(const QPointF& p) { m_path.moveTo(p); }

void BezierPath::lineToPoint(const QPointF& p) { m_path.lineTo(p); }

void BezierPath::closePath() { m_path.closeSubpath(); }

bool BezierPath::containsPoint(const QPointF& p) const { return m_path.contains(p); }

// Open contexts form a stack linked through m_outer. They must be destroyed in reverse order of
// opening, because each puts back the pointer it found.
static GraphicsContext* g_currentContext = nullptr;

GraphicsContext::GraphicsContext(QPaintDevice* device, qreal height)
    : m_painter(device)
    , m_height(height)
    , m_outer(g_currentContext)
{
    m_painter.setRenderHint(QPainter::Antialiasing);
    g_currentContext = this;
}

GraphicsContext::~GraphicsContext()
{
    m_painter.end();
    g_currentContext = m_outer;
}

GraphicsContext* GraphicsContext::current() { return g_currentContext; }

void GraphicsContext::clipToPixels(const QRect& pixels)
{
    const qreal s = m_painter.device() ? m_painter.device()->devicePixelRatio() : 1.0;
    // The clip rectangle is read under the current transform, so a mirroring left by an earlier
    // stroke or fill would put it at the wrong height.
    m_painter.resetTransform();
    // The painter scales by the device's pixel ratio itself: at ratio 2, a clip 100 pixels wide is
    // passed as 50.
    m_painter.setClipRect(QRectF(pixels.x() / s, pixels.y() / s, pixels.width() / s, pixels.height() / s));
    m_pixelClip = pixels;
}

void GraphicsContext::useYUp()
{
    // Maps y to height - y: with height 100, y 30 lands at 70. It replaces the old transform, so
    // repeated calls don't flip back.
    m_painter.setWorldTransform(QTransform(1, 0, 0, -1, 0, m_height));
}

void GraphicsContext::useDevice() { m_painter.resetTransform(); }

QPainter::CompositionMode GraphicsContext::mode(CompositingOperation op)
{
    switch (op) {
    case CompositingOperation::Copy:
        return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::SourceOver:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Brushes follow the painter's transform; a pattern is flipped back so that
// it lies upright with its first row at the top of the device.
static QBrush uprightBrush(const QBrush& brush, qreal height)
{
    if (brush.style() != Qt::TexturePattern)
        return brush;
    // A pattern placed by its own transform (y-down points) keeps its place.
    QBrush b = brush;
    // The pattern's own transform applies first, then a flip that cancels the painter's, so both
    // must use the same height.
    b.setTransform(brush.transform() * QTransform(1, 0, 0, -1, 0, height));
    return b;
}

void GraphicsContext::stroke(const BezierPath& path)
{
    useYUp();
    QPen pen(uprightBrush(m_brush, m_height), path.lineWidth(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures the miter from the join point, half the length that a
    // limit of 10 line widths counts.
    pen.setMiterLimit(5);
    m_painter.strokePath(path.path(), pen);
}

void GraphicsContext::fill(const BezierPath& path)
{
    useYUp();
    m_painter.fillPath(path.path(), uprightBrush(m_brush, m_height));
}

void GraphicsContext::fillRect(const QRectF& rect, CompositingOperation op)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    useYUp();
    m_painter.setCompositionMode(mode(op));
    m_painter.fillRect(rect, uprightBrush(m_brush, m_height));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QSizeF imagePointSize(const QImage& image)
{
    const qreal dpr = image.devicePixelRatio();
    return QSizeF(image.width() / dpr, image.height() / dpr);
}

void GraphicsContext::drawImage(const QImage& image, const QRectF& to, const QRectF& from, CompositingOperation op,
                                qreal fraction)
{
    if (image.isNull() || to.width() <= 0 || to.height() <= 0 || from.width() <= 0 || from.height() <= 0)
        return;
    const qreal dpr = image.devicePixelRatio();
    const QRectF source = flipRect(from, imagePointSize(image).height());
    const QRectF sourcePixels(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr);
    const qreal deviceScale = m_painter.device() ? m_painter.device()->devicePixelRatio() : 1.0;
    // Smoothing is only for real resizing: 50 points on a ratio 2 device match 100 source pixels,
    // which are then copied without blurring.
    const bool scaled = !qFuzzyCompare(to.width() * deviceScale, sourcePixels.width())
        || !qFuzzyCompare(to.height() * deviceScale, sourcePixels.height());
    useDevice();
    m_painter.setCompositionMode(mode(op));
    m_painter.setOpacity(fraction);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    m_painter.drawImage(flipRect(to, m_height), image, sourcePixels);
    m_painter.setOpacity(1.0);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace zc
