// The overlays drawn last in every frame: the size label and the magnifier.
#include "canvas/CaptureView.h"

#include "canvas/Magnifier.h"
#include "canvas/Watermark.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zc {

namespace {

// Colours and text attributes of both overlays, made once per process.
struct OverlayStyle {
    QFont font = watermark::textFont(overlay::textFamily(), overlay::kTextPixelSize);
    qreal descent = QFontMetricsF(font).descent();
    qreal ascent = QFontMetricsF(font).ascent();
    QColor boxFill{0, 0, 0, 210};
    QColor frame{0, 0, 0, 230};
    QColor text{255, 255, 255};
    QColor crosshair{255, 125, 65, 150};
    QColor logo{215, 140, 85};
};

const OverlayStyle& overlayStyle()
{
    static const OverlayStyle s;
    return s;
}

// The parts of an overlay that never change, drawn once at a scale into a
// transparent layer: laying the layer over the frame leaves the same pixels
// as drawing the parts one after the other over it, and costs one blend of
// each row where the painter spends far more on every translucent shape.
struct Layer {
    qreal scale = 0;
    QImage image;
};

// A layer of w x h points whose drawing `draw` places with its own origin
// at (margin, margin).
template <typename Draw>
const QImage& cachedLayer(Layer& cache, qreal scale, int w, int h, Draw draw)
{
    if (cache.scale != scale || cache.image.isNull()) {
        QImage image(qRound(w * scale), qRound(h * scale), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            GraphicsContext g(&image, h);
            draw(g);
        }
        cache.scale = scale;
        cache.image = image;
    }
    return cache.image;
}

constexpr int kMargin = 2; // room for the frame's half line and smoothing

// The size label's box: a rounded rectangle 70 x 20, radii 4.
const QImage& labelLayer(qreal scale)
{
    static Layer cache;
    return cachedLayer(cache, scale, overlay::kLabelWidth + 2 * kMargin, overlay::kLabelHeight + 2 * kMargin,
                       [](GraphicsContext& g) {
                           BezierPath path;
                           path.appendBezierPathWithRoundedRect(
                               QRectF(kMargin, kMargin, overlay::kLabelWidth, overlay::kLabelHeight), 4, 4);
                           g.setColor(overlayStyle().boxFill);
                           g.fill(path);
                       });
}

// The magnifier box of height B with its frame, info area, crosshair and,
// with the logo line, the separator, in the order they are drawn over the
// zoom.
const QImage& boxLayer(int B, bool logo, qreal scale)
{
    static Layer caches[2];
    return cachedLayer(caches[logo], scale, overlay::kBoxWidth + 2 * kMargin, B + 2 * kMargin, [B, logo](GraphicsContext& g) {
        const OverlayStyle& s = overlayStyle();
        const qreal left = kMargin, bottom = kMargin, top = bottom + B;
        BezierPath path;
        path.appendBezierPathWithRect(QRectF(left, bottom, overlay::kBoxWidth, B));
        path.setLineWidth(1);
        g.setColor(s.frame);
        g.stroke(path);

        path.removeAllPoints();
        path.appendBezierPathWithRect(QRectF(left, bottom, overlay::kBoxWidth, B - overlay::kZoomHeight));
        g.setColor(s.boxFill);
        g.fill(path);

        path.removeAllPoints();
        path.moveToPoint(QPointF(left + 72, top - 88));
        path.lineToPoint(QPointF(left + 72, top - 1));
        path.moveToPoint(QPointF(left + 1, top - 44));
        path.lineToPoint(QPointF(left + 144, top - 44));
        path.setLineWidth(4);
        g.setColor(s.crosshair);
        g.stroke(path);

        if (logo) {
            path.removeAllPoints();
            path.moveToPoint(QPointF(left + 4, bottom + 36));
            path.lineToPoint(QPointF(left + 137, bottom + 36));
            path.setLineWidth(0.9);
            g.setColor(s.logo);
            g.stroke(path);
        }
    });
}

// Lays a layer with its margin around the point (x, y).
void drawLayer(GraphicsContext& g, const QImage& layer, int x, int y)
{
    const QSizeF size = imagePointSize(layer);
    g.drawImage(layer, QRectF(QPointF(x - kMargin, y - kMargin), size), QRectF(QPointF(0, 0), size),
                CompositingOperation::SourceOver, 1.0);
}

// The device's pixels per point.
qreal deviceScale(GraphicsContext& g)
{
    return g.painter().device() ? g.painter().device()->devicePixelRatio() : 1.0;
}

// One line of text with the lower left corner of its line box at the
// point, unclipped. Each place keeps its laid-out text, so a text that stays
// the same from frame to frame is laid out once.
void drawAtPoint(GraphicsContext& g, QStaticText& laidOut, const QString& text, const QPointF& at, const QColor& colour)
{
    const OverlayStyle& s = overlayStyle();
    if (laidOut.text() != text) {
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.setText(text);
    }
    QPainter& p = g.painter();
    p.save();
    p.resetTransform();
    p.setFont(s.font);
    p.setPen(colour);
    // The laid-out text is placed by the top of its first line.
    p.drawStaticText(QPointF(at.x(), g.height() - at.y() - s.descent - s.ascent), laidOut);
    p.restore();
}

} // namespace

void CaptureView::DrawSizeBox()
{
    GraphicsContext* context = GraphicsContext::current();
    const QRectF shown = drawingRect();
    if (!context || !overlay::hasSizeLabel(shown))
        return;
    GraphicsContext& g = *context;
    const OverlayStyle& s = overlayStyle();
    const QPoint o = overlay::sizeLabelOrigin(shown, rectScreen.height());
    drawCommentPath.removeAllPoints();
    drawLayer(g, labelLayer(deviceScale(g)), o.x(), o.y());
    const QString text = QStringLiteral("%1 * %2").arg(truncInt(shown.width())).arg(truncInt(shown.height()));
    static QStaticText laidOut;
    drawAtPoint(g, laidOut, text, QPointF(o.x() + 5, o.y() + 3), s.text);
}

// The zoom's source patch of the frozen screenshot at its own pixels; where
// the patch reaches outside the screenshot it is black.
static const QImage& zoomPatch(const QImage& origin, const QRect& sourcePoints)
{
    const qreal scale = origin.devicePixelRatio();
    const qreal H = imagePointSize(origin).height();
    const QRectF topLeft = flipRect(QRectF(sourcePoints), H);
    const QRect pixels(qRound(topLeft.x() * scale), qRound(topLeft.y() * scale), qRound(topLeft.width() * scale),
                       qRound(topLeft.height() * scale));
    // One patch, reused from frame to frame.
    static QImage patch;
    if (patch.size() != pixels.size())
        patch = QImage(pixels.size(), QImage::Format_RGB32);
    patch.fill(Qt::black);
    const QRect inside = pixels.intersected(origin.rect());
    if (inside.isEmpty())
        return patch;
    const QPoint at = inside.topLeft() - pixels.topLeft();
    if (origin.format() == QImage::Format_RGB32 || origin.format() == QImage::Format_ARGB32
        || origin.format() == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < inside.height(); ++y)
            std::memcpy(patch.scanLine(at.y() + y) + at.x() * 4,
                        origin.constScanLine(inside.y() + y) + inside.x() * 4, size_t(inside.width()) * 4);
    } else {
        QPainter p(&patch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(QRect(at, inside.size())), origin, QRectF(inside));
    }
    return patch;
}

// The patch blown up to the zoom's 144 x 88 points at the device's scale,
// each of its pixels a block of one colour; one image, reused.
static const QImage& blownUp(const QImage& patch, qreal scale)
{
    static QImage zoom;
    const QSize size(qRound(overlay::kBoxWidth * scale), qRound(overlay::kZoomHeight * scale));
    if (zoom.size() != size) {
        zoom = QImage(size, QImage::Format_RGB32);
        zoom.setDevicePixelRatio(scale);
    }
    static std::vector<int> columns;
    columns.resize(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[size_t(x)] = std::min(patch.width() - 1, int((x + 0.5) * patch.width() / size.width()));
    int previous = -1;
    for (int y = 0; y < size.height(); ++y) {
        const int row = std::min(patch.height() - 1, int((y + 0.5) * patch.height() / size.height()));
        QRgb* out = reinterpret_cast<QRgb*>(zoom.scanLine(y));
        if (row == previous) {
            // A block's further rows repeat its first.
            std::memcpy(out, zoom.constScanLine(y - 1), size_t(size.width()) * 4);
            continue;
        }
        previous = row;
        const QRgb* in = reinterpret_cast<const QRgb*>(patch.constScanLine(row));
        for (int x = 0; x < size.width(); ++x)
            out[x] = in[columns[size_t(x)]];
    }
    return zoom;
}

void CaptureView::drawImagePaint()
{
    GraphicsContext* context = GraphicsContext::current();
    if (!m_drawImagePaint || !context)
        return;
    GraphicsContext& g = *context;
    const OverlayStyle& s = overlayStyle();
    const bool logo = !captureParam.SetMagnifierLogoText.isEmpty();
    const int B = logo ? overlay::kBoxHeightLogo : overlay::kBoxHeight;
    const qreal W = rectScreen.width(), H = rectScreen.height();
    const QRectF region = drawingRect();
    const QPoint o = overlay::magnifierOrigin(captureParam.DrawType, m_currPoint, region, W, B);
    const int left = o.x(), bottom = o.y(), top = bottom + B;

    // The readout is checked once a frame, whatever it repaints.
    const overlay::Readout r = overlay::readout(m_currPoint, W, H, colorImage, m_screenScale);
    if (r.outOfRange && m_firstPass)
        sysLog(QString::asprintf("wrong index: y:%d, x:%d, width:%f, height:%f\n", r.yt, r.xi, W, H));
    const bool repainted = repaints(magnifierBounds(), 2);
    if (region.width() < 0 || region.height() < 0)
        m_shownSizeZeroed = true;
    if (!repainted)
        return;

    // The zoom shows single pixels as crisp blocks.
    if (!originImage.isNull()) {
        const QImage& patch = zoomPatch(originImage, overlay::zoomSource(m_currPoint));
        const QRectF to(left + 1, top - overlay::kZoomHeight, overlay::kBoxWidth, overlay::kZoomHeight);
        const QImage& zoom = blownUp(patch, deviceScale(g));
        g.drawImage(zoom, to, QRectF(QPointF(0, 0), imagePointSize(zoom)), CompositingOperation::Copy, 1.0);
    }

    // Frame, info area, crosshair and separator.
    drawCommentPath.removeAllPoints();
    drawLayer(g, boxLayer(B, logo, deviceScale(g)), left, bottom);
    static QStaticText logoText;
    if (logo)
        drawAtPoint(g, logoText, captureParam.SetMagnifierLogoText, QPointF(left + 5, bottom + 42), s.logo);

    static QStaticText position, colour;
    const overlay::ReadoutText text = overlay::readoutText(r);
    drawAtPoint(g, position, text.position, QPointF(left + 8, bottom + 18), s.text);
    drawAtPoint(g, colour, text.colour, QPointF(left + 8, bottom + 2), s.text);
}

// The text drawAtPoint draws at the point: its line box.
static QRectF textBox(const QString& text, const QPointF& at)
{
    const OverlayStyle& s = overlayStyle();
    const qreal width = QFontMetricsF(s.font).horizontalAdvance(text);
    return QRectF(at.x(), at.y(), width, s.ascent + s.descent);
}

QRectF CaptureView::sizeLabelBounds() const
{
    const QRectF shown = drawingRect();
    if (!overlay::hasSizeLabel(shown))
        return {};
    const QPoint o = overlay::sizeLabelOrigin(shown, rectScreen.height());
    const QString text = QStringLiteral("%1 * %2").arg(truncInt(shown.width())).arg(truncInt(shown.height()));
    const QRectF box(o.x() - kMargin, o.y() - kMargin, overlay::kLabelWidth + 2 * kMargin,
                     overlay::kLabelHeight + 2 * kMargin);
    return box | textBox(text, QPointF(o.x() + 5, o.y() + 3));
}

QRectF CaptureView::magnifierBounds() const
{
    if (!m_drawImagePaint)
        return {};
    const bool logo = !captureParam.SetMagnifierLogoText.isEmpty();
    const int B = logo ? overlay::kBoxHeightLogo : overlay::kBoxHeight;
    const QPoint o = overlay::magnifierOrigin(captureParam.DrawType, m_currPoint, drawingRect(), rectScreen.width(), B);
    const int left = o.x(), bottom = o.y();
    // The layer with its margin, the zoom one point right of the frame, the
    // texts (the logo's may be wider than the box).
    QRectF box(left - kMargin, bottom - kMargin, overlay::kBoxWidth + 1 + 2 * kMargin, B + 2 * kMargin);
    if (logo)
        box |= textBox(captureParam.SetMagnifierLogoText, QPointF(left + 5, bottom + 42));
    const overlay::Readout r = overlay::readout(m_currPoint, rectScreen.width(), rectScreen.height(), colorImage,
                                                m_screenScale);
    const overlay::ReadoutText text = overlay::readoutText(r);
    return box | textBox(text.position, QPointF(left + 8, bottom + 18)) | textBox(text.colour, QPointF(left + 8, bottom + 2));
}

void CaptureView::setPointLocation(const QPointF& point)
{
    m_currPoint = point;
}

} // namespace zc
