// The canvas's side of the shape model: the current shape and the drawing
// of shapes into the current graphics context.
#include "canvas/CaptureView.h"
#include "canvas/EditorConstants.h"

namespace zc {

void CaptureView::resetCurrPen()
{
    // Pen size, pen colour, colour index and text size carry over.
    if (currShape.m_path)
        currShape.m_path->removeAllPoints();
    currShape.brushCount = 0;
    currShape.m_eType = kShapeNone;
    currShape.m_path = std::make_shared<BezierPath>();
    currShape.m_rect = QRectF();
    currShape.m_isDrawLineFlag = false;
}

void CaptureView::drawHistory(int /*mode*/)
{
    // Committed shapes are drawn by the shape model; the canvas commits
    // none yet, so there is nothing to draw.
}

void CaptureView::drawCurrent()
{
    // The shape in progress is drawn by the shape model; no shape is put
    // in progress yet, so there is nothing to draw.
}

void CaptureView::addBrushPoint(const QPointF& /*point*/)
{
    // Freehand strokes are recorded by the shape model; no tool starts one yet.
}

void CaptureView::addNewShape()
{
    // "Nothing in progress" commits nothing; no tool puts a shape in
    // progress yet.
    if (currShape.m_eType == kShapeNone)
        return;
    arrayShapes.append(currShape);
    resetCurrPen();
}

void CaptureView::unDo()
{
    if (!arrayShapes.isEmpty())
        arrayShapes.removeLast();
}

} // namespace zc
