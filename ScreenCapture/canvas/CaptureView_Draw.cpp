// The composition of one frame of the canvas.
#include "canvas/CaptureView.h"
#include "canvas/EditorConstants.h"

#include "platform/Geometry.h"
#include "platform/ViewFrames.h"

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

void CaptureView::drawRect(const QRectF& /*dirtyRect*/)
{
    // The whole frame is composed every time; the dirty rectangle only
    // limits what reaches the screen.
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    GraphicsContext& g = *context;
    constexpr CompositingOperation copy = CompositingOperation::Copy;

    if (backDrawType == 1)
        g.drawImage(darkImage, rectScreen, rectScreen, copy, 1.0);
    if (originImage.isNull() || darkImage.isNull())
        return;

    const QRectF region = drawingRect();
    drawRegionPicture(g, region);

    if (captureState == kStateText && !isSelectOldShape && textView && !textView->isHidden()) {
        const QRectF t = viewFrame(textView);
        drawCommentPath.removeAllPoints();
        drawCommentPath.appendBezierPathWithRoundedRect(
            QRectF(t.x(), t.y() - 3, t.width() + 3, t.height() + 6), 3, 3);
        drawCommentPath.setLineWidth(2);
        g.setColor(captureParam.EditBorderColor);
        g.stroke(drawCommentPath);
    }

    if (backDrawType != 1) {
        for (const QRectF& strip : dimStrips(region, rectScreen.size()))
            g.drawImage(darkImage, strip, strip, copy, 1.0);
    }

    // The outline is drawn in every frame, also for an empty region.
    g.setColor(captureParam.TrackColor);
    rectPath.removeAllPoints();
    rectPath.appendBezierPathWithRect(region);
    g.stroke(rectPath);

    if (drawDragPoints && captureState <= kStateResizing) {
        for (int i = 0; i < 8; ++i) {
            dragPath[i].removeAllPoints();
            dragPath[i].appendBezierPathWithOvalInRect(dragRect[i]);
            g.fill(dragPath[i]);
        }
    }

    DrawSizeBox();
    drawImagePaint();
}

void CaptureView::drawRegionPicture(GraphicsContext& g, const QRectF& region)
{
    constexpr CompositingOperation copy = CompositingOperation::Copy;
    // Only the region's part of the frozen image is drawn. A freehand
    // stroke being drawn is already painted over the image.
    const QImage& base = frameBase();
    const bool live = captureState != kStateText && m_liveStroke.shows(base);
    const QImage& shown = live ? m_liveStroke.image() : base;
    g.drawImage(shown, region, region, copy, 1.0);
    if (isDrawCurrent) {
        if (live)
            m_liveStroke.drawOutside(g, region);
        else
            drawCurrent();
        if constexpr (switches::enableMosaicBottom) {
            if (isCurrentImgMosaic)
                drawHistory(2);
        }
    } else {
        drawHistory(switches::enableMosaicBottom ? 3 : 0);
        if (live)
            m_liveStroke.drawOutside(g, region);
        else
            drawCurrent();
    }
}

} // namespace zc
