// The overlays drawn last in every frame: the size label and the magnifier.
#include "canvas/CaptureView.h"

namespace zc {

void CaptureView::DrawSizeBox()
{
    // The size label belongs to the overlay painter, which draws none yet.
}

void CaptureView::drawImagePaint()
{
    // The magnifier belongs to the overlay painter, which draws none yet.
}

void CaptureView::setPointLocation(const QPointF& point)
{
    m_currPoint = point;
}

} // namespace zc
