// The picture and text watermarks drawn into the working image.
#include "canvas/CaptureView.h"

#include "canvas/Watermark.h"
#include "platform/Geometry.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <climits>

namespace zc {

using namespace watermark;

void CaptureView::drawWatermark(const QRectF& region, bool sourceIsBase64)
{
    WatermarkPictureStr* s = g_pWatermarkPicture.get();
    const WholeRegion r = wholeRegion(region);
    if (!s || currentImage.isNull() || !pictureWanted(*s, r))
        return;
    // A source that gave no picture is tried again next time.
    if (s->pWatermarkImage.isNull())
        s->pWatermarkImage = loadPicture(s->strWatermarkFilepath, sourceIsBase64);
    const QImage picture = s->pWatermarkImage;
    if (picture.isNull())
        return;
    const QSize m = picturePointSize(picture);
    if (s->nShowType == 4) {
        drawPictureGrid(currentImage, picture, tileGrid(*s, r));
        return;
    }
    for (int anchor : pictureAnchors(*s, r.W, r.H))
        realDrawWatermark(anchor, r.W, r.H, m.width(), m.height(), r.L, r.B, picture);
}

void CaptureView::realDrawWatermark(int anchor, int W, int H, int mw, int mh, int L, int B, const QImage& pImage)
{
    const int off = g_pWatermarkPicture ? g_pWatermarkPicture->nShowOffset : 0;
    const QPoint d = anchorOffset(anchor, W, H, mw, mh, off);
    TileGrid one;
    one.x0 = int(std::clamp<qint64>(qint64(L) + d.x(), INT_MIN, INT_MAX));
    one.y0 = int(std::clamp<qint64>(qint64(B) + d.y(), INT_MIN, INT_MAX));
    one.stepX = one.stepY = 1;
    one.columns = one.rows = 1;
    drawPictureGrid(currentImage, pImage, one);
}

void CaptureView::drawWaterText(const QRectF& region)
{
    const WatermarkTextStr* s = g_pWatermarkText.get();
    const WholeRegion r = wholeRegion(region);
    if (!s || currentImage.isNull() || !textWanted(*s, r))
        return;
    const TextAttributes md{textFont(s->strFont, s->nFontSize), s->colorText};
    const QList<QPoint> corners = textBoxCorners(*s, r);
    if (corners.isEmpty())
        return;
    GraphicsContext g(&currentImage, imagePointSize(currentImage).height());
    for (const QPoint& p : corners)
        realDrawWaterText(p.x(), p.y(), md);
}

void CaptureView::realDrawWaterText(int x, int y, const TextAttributes& md)
{
    GraphicsContext* g = GraphicsContext::current();
    const WatermarkTextStr* s = g_pWatermarkText.get();
    if (!g || !s)
        return;
    const qreal tw = s->nTextWidth, th = s->nTextHeight;
    QPainter& p = g->painter();
    p.save();
    p.resetTransform();
    // The painter's own y-down points: the box's lower left corner is at
    // (x, height - y) and the box reaches up from there.
    QRectF box(x, g->height() - y - th, tw, th);
    if (s->nShowType == 3 || s->nShowType == 4) {
        p.translate(x, g->height() - y);
        // Turning by -nAngle counter-clockwise in y-up points is turning by
        // nAngle in the painter's y-down ones.
        p.rotate(s->nAngle);
        box = QRectF(0, -th, tw, th);
    }
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(md.font);
    p.setPen(md.color);
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(box, s->strText, option);
    p.restore();
}

} // namespace zc
