// The composition of one frame of the canvas.
#include "canvas/CaptureView.h"
#include "canvas/EditorConstants.h"

#include "platform/Geometry.h"
#include "platform/ViewFrames.h"

#include <QRegion>

#include <cmath>

namespace zc {

QList<QRectF> CaptureView::dimStrips(const QRectF& region, const QSizeF& screen)
{
    const qreal x = region.x(), y = region.y(), w = region.width(), h = region.height();
    const qreal W = screen.width(), H = screen.height();
    if (truncInt(w) == 0)
        return {QRectF(0, 0, W, H)};
    // The top and right strips reach one point into the region and the
    // bottom strip starts one point left of it.
    const QRectF strips[4] = {
        QRectF(0, 0, x, y + h),                     // left
        QRectF(0, y + h - 1, W, H - y - h + 1),     // top
        QRectF(x + w - 1, 0, W - x - w + 1, y + h), // right
        QRectF(x - 1, 0, w + 1, y),                 // bottom
    };
    QList<QRectF> out;
    for (const QRectF& s : strips)
        if (s.width() > 0 && s.height() > 0)
            out.append(s);
    return out;
}

// The view's top-left pixels that a copy of the picture into the region
// (y-up) overwrites whatever lies beneath: those wholly inside it, with a
// pixel to spare at each edge for rounding.
static QRegion overwrittenBy(const QRectF& region, qreal height)
{
    const QRectF r = flipRect(region.normalized(), height).adjusted(2, 2, -2, -2);
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    return QRegion(QRect(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                         QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1)));
}

void CaptureView::drawRect(const QRectF& /*dirtyRect*/)
{
    // Every part is drawn as in a whole frame, but only the parts that reach
    // into the rectangle being repainted (m_paintBounds), which the painter
    // clips to.
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    GraphicsContext& g = *context;
    const QRectF region = drawingRect();
    const bool pictured = !originImage.isNull() && !darkImage.isNull();
    const qreal H = height();
    const QRect bounds = m_paintBounds & rect();
    const bool beneath = m_pass == FramePass::All || m_pass == FramePass::Beneath;
    const bool edgesPass = m_pass == FramePass::All || m_pass == FramePass::Edges;
    const bool overlays = m_pass == FramePass::All || m_pass == FramePass::Overlays;

    if (backDrawType == 1 && beneath) {
        // The region's picture is copied over the dimmed screen: beneath
        // it the dimmed screen would never show.
        QPainter& p = g.painter();
        const QRegion shows = pictured ? QRegion(bounds).subtracted(overwrittenBy(region, H)) : QRegion(bounds);
        for (const QRect& part : shows) {
            p.save();
            p.resetTransform();
            p.setClipRect(part, Qt::IntersectClip);
            // A point more than the clip: only the clip's pixels are dimmed
            // and drawn, none of them at the drawn part's rounded edge.
            darkImage.draw(g, flipRect(QRectF(part.adjusted(-1, -1, 1, 1)), H) & rectScreen);
            p.restore();
        }
    }
    if (!pictured)
        return;

    if (beneath)
        drawRegionPicture(g, region);

    if (beneath && captureState == kStateText && !isSelectOldShape && textView && !textView->isHidden()) {
        const QRectF t = viewFrame(textView);
        const QRectF box(t.x(), t.y() - 3, t.width() + 3, t.height() + 6);
        if (repaints(box, 2)) {
            drawCommentPath.removeAllPoints();
            drawCommentPath.appendBezierPathWithRoundedRect(box, 3, 3);
            drawCommentPath.setLineWidth(2);
            g.setColor(captureParam.EditBorderColor);
            g.stroke(drawCommentPath);
        }
    }

    if (beneath && backDrawType != 1) {
        for (const QRectF& strip : dimStrips(region, rectScreen.size()))
            if (repaints(strip, 1))
                darkImage.draw(g, strip & flipRect(QRectF(bounds.adjusted(-1, -1, 1, 1)), H));
    }

    // The outline is drawn in every frame, also for an empty region; the
    // paths are kept for the hit tests whether or not they are painted.
    const bool edges = edgesPass && repaintsEdges(region);
    g.setColor(captureParam.TrackColor);
    rectPath.removeAllPoints();
    rectPath.appendBezierPathWithRect(region);
    if (edges)
        g.stroke(rectPath);

    if (drawDragPoints && captureState <= kStateResizing) {
        for (int i = 0; i < 8; ++i) {
            dragPath[i].removeAllPoints();
            dragPath[i].appendBezierPathWithOvalInRect(dragRect[i]);
            if (edges)
                g.fill(dragPath[i]);
        }
    }

    if (!overlays)
        return;
    if (repaints(sizeLabelBounds(), 2))
        DrawSizeBox();
    drawImagePaint();
}

bool CaptureView::repaints(const QRectF& r, qreal margin) const
{
    if (r.isNull())
        return false;
    const QRectF topLeft = flipRect(r.normalized(), height()).adjusted(-margin, -margin, margin, margin);
    return topLeft.toAlignedRect().intersects(m_paintBounds);
}

bool CaptureView::repaintsEdges(const QRectF& region) const
{
    const QRectF r = flipRect(region.normalized(), height());
    const qreal m = kEdgeReach;
    const QRect outer = r.adjusted(-m, -m, m, m).toAlignedRect();
    const QRectF in = r.adjusted(m, m, -m, -m);
    if (!outer.intersects(m_paintBounds))
        return false;
    return in.width() <= 0 || in.height() <= 0 || !in.contains(QRectF(m_paintBounds));
}

void CaptureView::drawRegionPicture(GraphicsContext& g, const QRectF& region)
{
    constexpr CompositingOperation copy = CompositingOperation::Copy;
    // Only the region's part of the frozen image is drawn. A freehand
    // stroke being drawn is already painted over the image.
    const QImage& base = frameBase();
    const bool live = captureState != kStateText && m_liveStroke.shows(base);
    g.drawImage(base, region, region, copy, 1.0);
    if (live)
        m_liveStroke.drawInside(g, region, m_paintBounds);
    if (isDrawCurrent) {
        if (live)
            m_liveStroke.drawOutside(g, region, m_paintBounds);
        else
            drawCurrent();
        if constexpr (switches::enableMosaicBottom) {
            if (isCurrentImgMosaic)
                drawHistory(2);
        }
    } else {
        drawHistory(switches::enableMosaicBottom ? 3 : 0);
        if (live)
            m_liveStroke.drawOutside(g, region, m_paintBounds);
        else
            drawCurrent();
    }
}

} // namespace zc
