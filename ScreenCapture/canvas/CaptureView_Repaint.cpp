// What a change repaints. A drag step changes a narrow band of the frame
// (the region's edges, its handles and label, the magnifier, the shape in
// progress); repainting only that band keeps a frame's cost to what
// changed, at any screen size. The frame is described by its parts; two
// descriptions give the area where their frames can differ.
#include "canvas/CaptureView.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "platform/Geometry.h"
#include "platform/ViewFrames.h"

#include <QPaintEvent>

#include <cmath>

namespace zc {

namespace {

// A y-up rectangle in points as the view's top-left pixels it touches,
// widened by `margin` points (antialiased edges, joins).
QRect touched(const QRectF& r, qreal height, qreal margin)
{
    if (r.isNull())
        return {};
    return flipRect(r.normalized(), height).adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

// The pixels within `margin` of the edges of a rectangle (top-left
// points): where its outline, handles and the dimming's own edge at it
// paint.
QRegion edges(const QRectF& r, qreal margin)
{
    const QRectF n = r.normalized();
    const QRect outer = n.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    const QRectF in = n.adjusted(margin, margin, -margin, -margin);
    if (in.width() <= 0 || in.height() <= 0)
        return QRegion(outer);
    // Whole pixels only, inward.
    const QRect inner(QPoint(int(std::ceil(in.left())), int(std::ceil(in.top()))),
                      QPoint(int(std::floor(in.right())) - 1, int(std::floor(in.bottom())) - 1));
    return QRegion(outer).subtracted(QRegion(inner));
}

// Antialiasing beyond a shape's own reach.
constexpr qreal kSmoothing = 2;

// Everything that tells one current shape from another, as text.
QString shapeKey(const DrawShape& s)
{
    return QString::asprintf("%d %d %x %d %d %g %g %g %g %g %g %g %g", s.m_eType, s.m_penSize, s.m_penColor.rgba(),
                             s.brushCount, int(s.m_isDrawLineFlag), s.m_rect.x(), s.m_rect.y(), s.m_rect.width(),
                             s.m_rect.height(), s.m_startPoint.x(), s.m_startPoint.y(), s.m_endPoint.x(),
                             s.m_endPoint.y());
}

} // namespace

bool CaptureView::FrameParts::sameWhole(const FrameParts& o) const
{
    return dark == o.dark && base == o.base && pattern == o.pattern && colours == o.colours
        && drawCurrent == o.drawCurrent && textState == o.textState && !reselecting
        && !o.reselecting && backDraw == o.backDraw && drawType == o.drawType && shapes == o.shapes
        && screen == o.screen && textBox == o.textBox && logo == o.logo && track == o.track
        && editBorder == o.editBorder && scale == o.scale;
}

CaptureView::FrameParts CaptureView::frameParts() const
{
    FrameParts f;
    const qreal H = rectScreen.height();
    f.dark = darkImage.cacheKey();
    f.base = frameBase().cacheKey();
    f.pattern = mosaicImage.cacheKey();
    f.colours = colorImage.cacheKey();
    f.drawCurrent = isDrawCurrent;
    f.textState = captureState == kStateText;
    f.live = !f.textState && m_liveStroke.shows(frameBase());
    f.reselecting = isSelectOldShape || isReDrawingShape || drawTracker || isCurrentImgMosaic;
    f.backDraw = backDrawType;
    f.drawType = captureParam.DrawType;
    // Shapes are drawn over the picture only until they are baked into it.
    f.shapes = isDrawCurrent ? -1 : arrayShapes.size();
    f.screen = rectScreen.size();
    if (f.textState && textView && !textView->isHidden())
        f.textBox = viewFrame(textView);
    f.logo = captureParam.SetMagnifierLogoText;
    f.track = captureParam.TrackColor.rgba();
    f.editBorder = captureParam.EditBorderColor.rgba();
    f.scale = m_screenScale;

    f.region = flipRect(drawingRect(), H);
    f.handles = drawDragPoints && captureState <= kStateResizing;
    const QRectF label = sizeLabelBounds();
    if (!label.isNull()) {
        f.label = touched(label, H, kSmoothing);
        const QRectF shown = drawingRect();
        f.labelText = QStringLiteral("%1 %2").arg(truncInt(shown.width())).arg(truncInt(shown.height()));
    }
    f.magnifier = touched(magnifierBounds(), H, kSmoothing);
    if (!f.magnifier.isEmpty())
        f.magnifierPoint = m_currPoint;

    // The shape in progress as the frame draws it: its path built from its
    // geometry, over the reach its kind gives a committed one. A freehand
    // stroke painted while it is drawn reports its own changes.
    const ShapeKind& kind = shapeKind(currShape.m_eType);
    if (currShape.m_eType != kShapeNone && !f.textState && !f.live && kind.reach) {
        DrawShape drawn = currShape;
        drawn.m_path = std::make_shared<BezierPath>();
        if (currShape.m_path)
            drawn.m_path->path() = currShape.m_path->path();
        buildCurrentPath(*drawn.m_path, drawn);
        if (const std::optional<QRectF> reach = kind.reach(drawn))
            f.shape = touched(*reach, H, kSmoothing);
        f.shapeKey = shapeKey(currShape);
    }
    return f;
}

QRegion CaptureView::changes(const FrameParts& a, const FrameParts& b) const
{
    if (!a.sameWhole(b))
        return QRegion(rect());
    QRegion out;
    if (a.region != b.region || a.handles != b.handles) {
        // Inside both, the frame shows the same picture; between them one
        // shows it and the other the dimmed screen.
        out += QRegion(a.region.normalized().toAlignedRect()).xored(QRegion(b.region.normalized().toAlignedRect()));
        out += edges(a.region, CaptureView::kEdgeReach);
        out += edges(b.region, CaptureView::kEdgeReach);
    }
    if (a.label != b.label || a.labelText != b.labelText)
        out += QRegion(a.label) + QRegion(b.label);
    if (a.magnifier != b.magnifier || a.magnifierPoint != b.magnifierPoint)
        out += QRegion(a.magnifier) + QRegion(b.magnifier);
    // A stroke painted while it is drawn starts as the picture beneath it,
    // in place of the shape drawn over the picture.
    if (a.shape != b.shape || a.shapeKey != b.shapeKey || a.live != b.live)
        out += QRegion(a.shape) + QRegion(b.shape);
    return out;
}

void CaptureView::setNeedsDisplay(bool needed)
{
    if (!needed)
        return;
    update();
    m_liveStroke.takeChanged();
    m_asked = frameParts();
}

void CaptureView::showChanges()
{
    const FrameParts now = frameParts();
    QRegion dirty = changes(m_asked, now);
    const QRect stroke = m_liveStroke.takeChanged();
    if (!stroke.isEmpty() && now.live) {
        // Device pixels of the stroke's image to the view's points.
        const qreal s = frameBase().devicePixelRatio();
        dirty += QRectF(stroke.x() / s, stroke.y() / s, stroke.width() / s, stroke.height() / s).toAlignedRect();
    }
    m_asked = now;
    if (!dirty.isEmpty())
        update(dirty);
}

void CaptureView::paintEvent(QPaintEvent* event)
{
    // A frame that shows what no repaint asked for (a part changed without
    // one) puts the rest of the view right at the next frame.
    const FrameParts now = frameParts();
    const QRegion stale = changes(m_asked, now);
    m_asked = now;
    {
        // Rectangle by rectangle where the painter's fast paths need a clip
        // of one rectangle; the outline, whose every stroke costs its whole
        // length, once over all of them.
        GraphicsContext context(this, height());
        QPainter& p = context.painter();
        const QRegion dirty = event->region();
        const auto byRectangle = [&](FramePass pass) {
            m_pass = pass;
            for (const QRect& r : dirty) {
                m_paintBounds = r;
                p.resetTransform();
                p.setClipRect(r);
                drawRect(flipRect(QRectF(r), height()));
                m_firstPass = false;
            }
        };
        m_firstPass = true;
        byRectangle(FramePass::Beneath);
        m_pass = FramePass::Edges;
        m_paintBounds = dirty.boundingRect();
        p.resetTransform();
        p.setClipRegion(dirty);
        drawRect(flipRect(QRectF(m_paintBounds), height()));
        m_firstPass = true;
        byRectangle(FramePass::Overlays);
        m_pass = FramePass::All;
    }
    m_firstPass = true;
    m_paintBounds = QRect(QPoint(-(1 << 24), -(1 << 24)), QPoint(1 << 24, 1 << 24));
    if (!stale.isEmpty())
        update(stale);
}

} // namespace zc
