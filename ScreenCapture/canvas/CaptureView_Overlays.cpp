// The overlays drawn last in every frame: the size label and the magnifier.
#include "canvas/CaptureView.h"

#include "canvas/Magnifier.h"
#include "canvas/Watermark.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>

namespace zc {

namespace {

// Colours and text attributes of both overlays, made once per process.
struct OverlayStyle {
    QFont font = watermark::textFont(QStringLiteral("Arial"), 12);
    qreal descent = QFontMetricsF(font).descent();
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

// One line of text with the lower left corner of its line box at the
// point, unclipped.
void drawAtPoint(GraphicsContext& g, const QString& text, const QPointF& at, const QColor& colour)
{
    const OverlayStyle& s = overlayStyle();
    QPainter& p = g.painter();
    p.save();
    p.resetTransform();
    p.setFont(s.font);
    p.setPen(colour);
    p.drawText(QPointF(at.x(), g.height() - at.y() - s.descent), text);
    p.restore();
}

} // namespace

void CaptureView::DrawSizeBox()
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !overlay::hasSizeLabel(drawingRect))
        return;
    GraphicsContext& g = *context;
    const OverlayStyle& s = overlayStyle();
    const QPoint o = overlay::sizeLabelOrigin(drawingRect, rectScreen.height());
    drawCommentPath.removeAllPoints();
    drawCommentPath.appendBezierPathWithRoundedRect(QRectF(o.x(), o.y(), overlay::kLabelWidth, overlay::kLabelHeight),
                                                    4, 4);
    g.setColor(s.boxFill);
    g.fill(drawCommentPath);
    const QString text = QStringLiteral("%1 * %2").arg(truncInt(drawingRect.width())).arg(truncInt(drawingRect.height()));
    drawAtPoint(g, text, QPointF(o.x() + 5, o.y() + 3), s.text);
}

// The zoom's source patch of the frozen screenshot at its own pixels; where
// the patch reaches outside the screenshot it is black.
static QImage zoomPatch(const QImage& origin, const QRect& sourcePoints)
{
    const qreal scale = origin.devicePixelRatio();
    const qreal H = imagePointSize(origin).height();
    const QRectF topLeft = flipRect(QRectF(sourcePoints), H);
    const QRect pixels(qRound(topLeft.x() * scale), qRound(topLeft.y() * scale), qRound(topLeft.width() * scale),
                       qRound(topLeft.height() * scale));
    QImage patch(pixels.size(), QImage::Format_RGB32);
    patch.fill(Qt::black);
    const QRect inside = pixels.intersected(origin.rect());
    if (!inside.isEmpty()) {
        QPainter p(&patch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(inside.translated(-pixels.topLeft())), origin, QRectF(inside));
    }
    return patch;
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
    const QPoint o = overlay::magnifierOrigin(captureParam.DrawType, m_currPoint, drawingRect, W, B);
    const int left = o.x(), bottom = o.y(), top = bottom + B;

    // The zoom shows single pixels as crisp blocks.
    if (!originImage.isNull()) {
        const QImage patch = zoomPatch(originImage, overlay::zoomSource(m_currPoint));
        const QRectF to(left + 1, top - overlay::kZoomHeight, overlay::kBoxWidth, overlay::kZoomHeight);
        QPainter& p = g.painter();
        p.save();
        p.resetTransform();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(flipRect(to, g.height()), patch, QRectF(patch.rect()));
        p.restore();
    }

    drawCommentPath.removeAllPoints();
    drawCommentPath.appendBezierPathWithRect(QRectF(left, bottom, overlay::kBoxWidth, B));
    drawCommentPath.setLineWidth(1);
    g.setColor(s.frame);
    g.stroke(drawCommentPath);

    drawCommentPath.removeAllPoints();
    drawCommentPath.appendBezierPathWithRect(QRectF(left, bottom, overlay::kBoxWidth, B - overlay::kZoomHeight));
    g.setColor(s.boxFill);
    g.fill(drawCommentPath);

    drawCommentPath.removeAllPoints();
    drawCommentPath.moveToPoint(QPointF(left + 72, top - 88));
    drawCommentPath.lineToPoint(QPointF(left + 72, top - 1));
    drawCommentPath.moveToPoint(QPointF(left + 1, top - 44));
    drawCommentPath.lineToPoint(QPointF(left + 144, top - 44));
    drawCommentPath.setLineWidth(4);
    g.setColor(s.crosshair);
    g.stroke(drawCommentPath);

    if (logo) {
        drawCommentPath.removeAllPoints();
        drawCommentPath.moveToPoint(QPointF(left + 4, bottom + 36));
        drawCommentPath.lineToPoint(QPointF(left + 137, bottom + 36));
        drawCommentPath.setLineWidth(0.9);
        g.setColor(s.logo);
        g.stroke(drawCommentPath);
        drawAtPoint(g, captureParam.SetMagnifierLogoText, QPointF(left + 5, bottom + 42), s.logo);
    }

    const overlay::Readout r = overlay::readout(m_currPoint, W, H, colorImage, m_screenScale);
    if (r.outOfRange)
        sysLog(QString::asprintf("wrong index: y:%d, x:%d, width:%f, height:%f\n", r.yt, r.xi, W, H));

    if (drawingRect.width() < 0 || drawingRect.height() < 0)
        drawingRect.setSize(QSizeF(0, 0));

    drawAtPoint(g, QStringLiteral("(%1, %2)").arg(r.x).arg(r.yt), QPointF(left + 8, bottom + 18), s.text);
    drawAtPoint(g, QString::asprintf("RGB:#%02x%02x%02x", r.colour.red(), r.colour.green(), r.colour.blue()),
                QPointF(left + 8, bottom + 2), s.text);
}

void CaptureView::setPointLocation(const QPointF& point)
{
    m_currPoint = point;
}

} // namespace zc
