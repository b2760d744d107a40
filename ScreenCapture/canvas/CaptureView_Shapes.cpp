// The canvas's shape model: the shape in progress, the list of committed
// shapes, commit and undo, and the drawing of every shape type into the
// current graphics context (the canvas while it redraws, or the working
// image while the committed shapes are baked into it).
#include "canvas/CaptureView.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKinds.h"
#include "canvas/ShapeOutline.h"
#include "canvas/ShapeStroke.h"
#include "canvas/ShapeText.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <algorithm>
#include <utility>

namespace zc {

namespace {

bool isFreehand(int type) { return shapeKind(type).freehand; }

// The fields a commit copies, and the path's elements into a path of its
// own at the default width.
void copyShape(DrawShape& to, const DrawShape& from)
{
    to.m_penSize = from.m_penSize;
    to.m_isDrawLineFlag = from.m_isDrawLineFlag;
    to.m_eType = from.m_eType;
    to.m_startPoint = from.m_startPoint;
    to.m_endPoint = from.m_endPoint;
    to.m_rect = from.m_rect;
    to.m_colorIndex = from.m_colorIndex;
    to.m_textrect = from.m_textrect;
    to.m_penColor = from.m_penColor;
    to.m_textSize = from.m_textSize;
    to.m_textString = from.m_textString;
    to.brushCount = from.brushCount;
    to.m_path = std::make_shared<BezierPath>();
    if (from.m_path)
        to.m_path->path().addPath(from.m_path->path());
}

// The centres of the eight edit handles of a re-selected rectangle, ellipse
// or text, in handle order.
std::array<QPointF, 8> editHandleCentres(const QRectF& r)
{
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    return {QPointF(x, y),         QPointF(x, y + h / 2), QPointF(x, y + h),     QPointF(x + w / 2, y + h),
            QPointF(x + w, y + h), QPointF(x + w, y + h / 2), QPointF(x + w, y), QPointF(x + w / 2, y)};
}

} // namespace

float CaptureView::GetMosaicDrawSizeByPenSize(int penSize) const { return zc::GetMosaicDrawSizeByPenSize(penSize); }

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
    m_liveStroke.end();
}

void CaptureView::addBrushPoint(const QPointF& point)
{
    // A press comes while nothing is in progress: the stroke starts at the
    // first drag point.
    if (currShape.m_eType == kShapeNone)
        return;
    if (!currShape.m_path)
        currShape.m_path = std::make_shared<BezierPath>();
    if (currShape.brushCount == 0)
        currShape.m_path->moveToPoint(point);
    else
        currShape.m_path->lineToPoint(point);
    ++currShape.brushCount;
    followLiveStroke();
}

void CaptureView::followLiveStroke()
{
    const DrawShape& cur = currShape;
    const QPainterPath& path = cur.m_path->path();
    const int n = path.elementCount();
    if (!isFreehand(cur.m_eType) || cur.m_isDrawLineFlag || n != cur.brushCount)
        return;
    if (n == 1) {
        if (!isDrawCurrent && !arrayShapes.isEmpty())
            return;
        const FreehandPaint paint = shapeKind(cur.m_eType).paint(cur, mosaicColor);
        m_liveStroke.begin(frameBase(), rectScreen.height(), paint.brush, paint.width);
        return;
    }
    const int k = std::min(n, 3);
    QPointF last[3];
    for (int i = 0; i < k; ++i) {
        const QPainterPath::Element e = path.elementAt(n - k + i);
        last[i] = QPointF(e.x, e.y);
    }
    m_liveStroke.add(last, k);
}

void CaptureView::addNewShape()
{
    DrawShape& cur = currShape;
    if (cur.m_eType == kShapeNone)
        return;
    if (isFreehand(cur.m_eType) && !cur.m_isDrawLineFlag && cur.brushCount <= 1) {
        if (cur.m_path)
            cur.m_path->removeAllPoints();
        cur.brushCount = 0;
        cur.m_eType = kShapeNone;
        cur.m_path = std::make_shared<BezierPath>();
        m_liveStroke.end();
        sysLog(QStringLiteral("the points are not enough"));
        return;
    }

    // The path of a shape drawn from its geometry as the last drag left
    // it, whether or not a frame has shown it since: press, drags and
    // release may all arrive before the next frame.
    if (!cur.m_path)
        cur.m_path = std::make_shared<BezierPath>();
    buildCurrentPath(*cur.m_path, cur);

    // An independent copy: the list shares nothing with the current shape.
    // Its path at the default width.
    DrawShape shape;
    copyShape(shape, cur);
    ResetStroke(shape);
    // A long stroke painted while it was drawn is already the picture a
    // whole repaint of it gives (short ones are painted in one piece).
    const bool painted = isFreehand(shape.m_eType) && !shape.m_isDrawLineFlag
        && shape.brushCount >= kStrokePieceThreshold && isDrawCurrent && m_liveStroke.points() == shape.brushCount
        && m_liveStroke.shows(currentImage);
    m_working.appended(painted ? m_liveStroke.take() : std::vector<QImage>(), arrayShapes.size() + 1);
    arrayShapes.append(std::move(shape));
    resetCurrPen();
}

void CaptureView::unDo()
{
    if (enableRedrawShape) {
        if (isSelectOldShape) {
            // The re-selected shape is dropped instead of the last one.
            dropReselection();
            resetCurrPen();
            update();
            return;
        }
    }
    if (arrayShapes.isEmpty())
        return;
    arrayShapes.removeLast();
    m_working.lastShapeRemoved();
    // The working image's next bake repaints where it changes.
    showChanges();
}

bool CaptureView::isHaveDrawed() const
{
    if (enableRedrawShape) {
        if (isSelectOldShape)
            return true;
    }
    return !arrayShapes.isEmpty();
}

void CaptureView::ResetStroke(DrawShape& shape)
{
    if (!shape.m_path || !shapeKind(shape.m_eType).outlined)
        return;
    shape.strokePath = hitTestOutline(*shape.m_path);
}

void CaptureView::doDrawShape(DrawShape& shape, bool isCurrent)
{
    if (GraphicsContext* g = GraphicsContext::current())
        drawShape(*g, shape, isCurrent, mosaicColor);
}

void CaptureView::updateWorkingImage(bool mosaicOnly)
{
    const qint64 before = frameBase().cacheKey();
    const bool shownBefore = isDrawCurrent && m_asked.base == before;
    if constexpr (switches::enableMosaicBottom) {
        // Only the mosaics, with the others drawn live above them; or the
        // mosaics first and the others over them.
        m_working.bakeAll(arrayShapes, mosaicColor, mosaicOnly ? 1 : 3);
        isCurrentImgMosaic = mosaicOnly;
    } else {
        (void)mosaicOnly;
        m_working.bake(arrayShapes, mosaicColor);
        isCurrentImgMosaic = false;
    }
    isDrawCurrent = true;
    // The frame showed the image before this bake: only what the bake
    // changed is repainted.
    if (shownBefore && !isCurrentImgMosaic) {
        const QRect& changed = m_working.changed();
        const qreal s = currentImage.devicePixelRatio();
        m_asked.base = frameBase().cacheKey();
        if (!changed.isEmpty())
            update(QRectF(changed.x() / s, changed.y() / s, changed.width() / s, changed.height() / s).toAlignedRect());
    }
}

void CaptureView::drawHistory(int mode)
{
    GraphicsContext* g = GraphicsContext::current();
    if (!g)
        return;
    // Those that reach into what the frame repaints.
    QList<DrawShape> shown;
    shown.reserve(arrayShapes.size());
    for (const DrawShape& shape : arrayShapes) {
        const auto reach = shapeKind(shape.m_eType).reach;
        const std::optional<QRectF> r = reach ? reach(shape) : std::nullopt;
        if (r && repaints(*r, 2))
            shown.append(shape);
    }
    drawShapes(*g, shown, mode, mosaicColor);
}

void CaptureView::drawCurrent()
{
    if (currShape.m_eType == kShapeNone)
        return;
    // While text is typed the open box shows it.
    if (captureState != kStateText)
        doDrawShape(currShape, true);
    if (enableRedrawShape) {
        if (drawTracker)
            drawEditHandles();
    }
}

void CaptureView::pressShape(int type, const QPointF& p, bool straight)
{
    if (!isFreehand(type)) {
        currShape.m_rect = QRectF();
        return;
    }
    currShape.m_isDrawLineFlag = straight;
    // The shape is still "none" here, so the stroke really starts at the
    // first drag point.
    if (!straight)
        addBrushPoint(p);
}

void CaptureView::dragShape(int type, const QPointF& start, const QPointF& p, const QRectF& span)
{
    DrawShape& shape = currShape;
    shape.m_eType = type;
    const ShapeKind& kind = shapeKind(type);
    if (kind.freehand && !shape.m_isDrawLineFlag) {
        addBrushPoint(p);
        return;
    }
    // A shape drawn from its ends, and the straight line of a freehand
    // stroke, take both.
    if (kind.freehand || kind.endPoints) {
        shape.m_startPoint = start;
        shape.m_endPoint = p;
    }
    shape.m_rect = span;
}

void CaptureView::commitText(const AttributedText& text, const QRectF& box)
{
    DrawShape& shape = currShape;
    shape.m_eType = kShapeText;
    shape.m_textString = text;
    // Moved 5 points right, where the box shows its lines; drawn unbounded
    // so that no line wraps.
    shape.m_textrect = QRectF(box.x() + kTextLinePadding, box.y(), box.width(), box.height());
    shape.m_rect = QRectF(box.x() + kTextLinePadding, box.y(), kUnboundedTextWidth, box.height());
    addNewShape();
}

void CaptureView::setPenSize(int code) { currShape.m_penSize = code; }

void CaptureView::setPenColor(const QColor& color, std::optional<int> index)
{
    currShape.m_penColor = color;
    if (index)
        currShape.m_colorIndex = *index;
}

void CaptureView::setTextSize(int size) { currShape.m_textSize = size; }

// --- Re-selection of committed shapes (switched off in this build) ----------

void CaptureView::dropReselection()
{
    isReDrawingShape = false;
    isSelectOldShape = false;
    isDrawCurrent = false;
    drawTracker = false;
}

void CaptureView::holdReselection()
{
    isDrawCurrent = true;
    isReDrawingShape = true;
    isSelectOldShape = true;
    drawTracker = true;
}

void CaptureView::endReshape()
{
    isReDrawingShape = false;
    ResetCurrentPath();
}

void CaptureView::moveReselected(const QPointF& d)
{
    DrawShape& shape = currShape;
    ResetPathOffset(float(d.x()), float(d.y()));
    shape.m_rect.translate(d);
    shape.m_textrect.translate(d);
    shape.m_startPoint += d;
    shape.m_endPoint += d;
}

void CaptureView::reshapeReselected(const QRectF& box) { setEditBox(currShape, box); }

void CaptureView::moveReselectedEnd(int end, const QPointF& p)
{
    // Arrows and straight lines by their tail or their tip.
    DrawShape& shape = currShape;
    (end == 0 ? shape.m_startPoint : shape.m_endPoint) = p;
    shape.m_rect = QRectF(shape.m_startPoint, shape.m_endPoint).normalized();
}

void CaptureView::recolourReselectedText(const QColor& color)
{
    if (currShape.m_eType == kShapeText)
        currShape.m_textString.foregroundColor = color;
}

void CaptureView::refitReselectedText(int size, qreal extraWidth) { refitText(currShape, size, extraWidth); }

void CaptureView::reopenedAsText()
{
    resetCurrPen();
    isDrawCurrent = false;
    isSelectOldShape = false;
    isReDrawingShape = false;
}

void CaptureView::drawEditHandles()
{
    GraphicsContext* g = GraphicsContext::current();
    if (!g)
        return;
    const DrawShape& s = currShape;
    const auto handlesAt = [&](const QPointF* centres, int count) {
        for (int i = 0; i < count; ++i) {
            dragShapeRect[i] = QRectF(centres[i] - QPointF(3, 3), QSizeF(6, 6));
            DrawTrackPoint(dragShapeRect[i], s.m_penColor);
        }
    };
    const auto stroked = [&](const QRectF& r, const QColor& colour) {
        BezierPath box(1);
        box.appendBezierPathWithRect(r);
        g->setColor(colour);
        g->stroke(box);
    };
    const QPointF ends[2] = {s.m_startPoint, s.m_endPoint};
    switch (shapeKind(s.m_eType).handles) {
    case EditHandles::StraightEnds:
        if (switches::enableShiftEx && s.m_isDrawLineFlag)
            handlesAt(ends, 2);
        break;
    case EditHandles::Ends:
        handlesAt(ends, 2);
        break;
    case EditHandles::CornersInBox:
        stroked(s.m_rect, s.m_penColor);
        [[fallthrough]];
    case EditHandles::Corners:
        handlesAt(editHandleCentres(s.m_rect).data(), 8);
        break;
    case EditHandles::TextFrame:
        stroked(s.m_textrect, QColor::fromRgbF(1, 0, 0, 1));
        break;
    case EditHandles::None:
        break;
    }
}

void CaptureView::DrawTrackPoint(const QRectF& rect, const QColor& color)
{
    GraphicsContext* g = GraphicsContext::current();
    if (!g)
        return;
    BezierPath oval(3);
    oval.appendBezierPathWithOvalInRect(rect);
    g->setColor(Qt::white);
    g->fill(oval);
    g->setColor(color);
    g->stroke(oval);
}

int CaptureView::isInShapePoints(const QPointF& point, const DrawShape* shape)
{
    if (!enableRedrawShape) {
        return -1;
    } else {
        selectShapeIndex = -1;
        if (!shape) {
            for (int i = int(arrayShapes.size()) - 1; i >= 0; --i) {
                if (isInShapePoints(point, &arrayShapes[i]) >= 0) {
                    selectShapeIndex = i;
                    return 8;
                }
            }
            return -1;
        }
        const ShapeKind& kind = shapeKind(shape->m_eType);
        if (isSelectOldShape) {
            for (int i = 0; i < editHandleCount(kind); ++i)
                if (dragShapeRect[i].contains(point))
                    return i;
        }
        switch (kind.hit) {
        case HitArea::Outline:
            return shape->strokePath.contains(point) ? 8 : -1;
        case HitArea::Path:
            return shape->m_path && shape->m_path->containsPoint(point) ? 8 : -1;
        case HitArea::TextFrame:
            return pointInRect(point, shape->m_textrect) ? 8 : -1;
        case HitArea::None:
            break;
        }
        return -1;
    }
}

void CaptureView::PickShapeFromListAddSelect()
{
    if (selectShapeIndex < 0 || selectShapeIndex >= arrayShapes.size())
        return;
    isSelectOldShape = true;
    isReDrawingShape = true;
    drawTracker = true;
    const DrawShape picked = arrayShapes.takeAt(selectShapeIndex);
    m_working.shapesReplaced();
    copyShape(currShape, picked);
    currShape.strokePath = picked.strokePath;
}

void CaptureView::ResetCurrentPath()
{
    DrawShape& s = currShape;
    if (!s.m_path)
        s.m_path = std::make_shared<BezierPath>();
    BezierPath& path = *s.m_path;
    path.setLineWidth(shapeLineWidth(s.m_penSize));
    if (const auto build = shapeKind(s.m_eType).buildPath)
        build(path, s);
    ResetStroke(s);
}

void CaptureView::ResetPathOffset(float dx, float dy)
{
    if (!currShape.m_path)
        return;
    QPainterPath& p = currShape.m_path->path();
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        p.setElementPositionAt(i, double(float(e.x) + dx), double(float(e.y) + dy));
    }
}

} // namespace zc
