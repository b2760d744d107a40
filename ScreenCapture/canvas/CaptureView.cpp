#include "canvas/CaptureView.h"
#include "canvas/EditorConstants.h"

#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "platform/ViewFrames.h"

#include <QPaintEvent>

namespace zc {

static QList<ScreenInfo> platformScreens()
{
    return platform().screens ? platform().screens->screens() : QList<ScreenInfo>();
}

static QPointF pointerLocation()
{
    return platform().screens ? platform().screens->mouseLocation() : QPointF();
}

CaptureView::CaptureView(const QRectF& /*frame*/, QWidget* parent)
    : QWidget(parent)
{
    const QRectF screen = getScreensRect(true, pointerLocation());
    setFrame(QRectF(0, 0, screen.width(), screen.height()));
    // Pointer moves are followed everywhere, with or without a button held;
    // the view ignores them and they reach the window.
    trackingArea = screen;
    setMouseTracking(true);

    drawDragPoints = false;
    rectPath = BezierPath(1.5);
    for (BezierPath& p : dragPath)
        p = BezierPath(1.0);
    for (QRectF& r : dragRect)
        r.setSize(QSizeF(6, 6));
    for (QRectF& r : dragShapeRect)
        r.setSize(QSizeF(6, 6));
    enableShiftEx = switches::enableShiftEx;
    enableMosaicBottom = switches::enableMosaicBottom;
    enableRedrawShape = switches::enableRedrawShape;
    isCurrentImgMosaic = false;
    drawTracker = false;
    isSelectOldShape = false;
    isReDrawingShape = false;
    selectShapeIndex = 0;
    drawCommentPath = BezierPath();
    arrayShapes.reserve(10);
    currShape = DrawShape();
    currShape.m_penColor = QColor::fromRgbF(1, 0, 0, 1);
    currShape.m_penSize = kPenMiddle;
    currShape.m_path = std::make_shared<BezierPath>();
    currShape.m_isDrawLineFlag = false;
    captureParam.initDefaultValue();
    backDrawType = 1;
    mosaicColor = QBrush();
    m_isForNew = switches::m_isForNew;
    m_isForOldBlack = switches::m_isForOldBlack;
}

void CaptureView::setFrame(const QRectF& frame)
{
    m_frame = frame;
    setViewFrame(this, frame);
}

void CaptureView::placeInParent() { setViewFrame(this, m_frame); }

void CaptureView::setScreenRect(const QRectF& rect)
{
    rectScreen = QRectF(0, 0, rect.width(), rect.height());
    setFrame(rectScreen);
}

void CaptureView::reset()
{
    dropReselection();
    resetCurrPen();
    arrayShapes.clear();
    // No picture of an earlier capture is kept for undo or hand-over.
    m_working.forget();
}

void CaptureView::releaseImages()
{
    // The mosaic brush holds the mosaic's picture too.
    mosaicColor = QBrush();
    originImage = QImage();
    currentImage = QImage();
    darkImage = DimmedScreen();
    mosaicImage = QImage();
    colorImage = QImage();
    m_liveStroke = LiveStroke();
    m_working.forget();
    isDrawCurrent = false;
    coverWhole();
}

void CaptureView::setImagePaint(const QPointF& point, bool needDraw)
{
    m_currPoint = point;
    m_drawImagePaint = needDraw;
}

void CaptureView::startCapture(const QRectF& screen)
{
    releaseImages();
    captureState = kStateIdle;
    setScreenRect(screen);
    reset();
}

void CaptureView::freezeScreen(const QImage& screenshot, const DimmedScreen& dimmed)
{
    // The images share the screenshot's pixels until one of them is drawn
    // into.
    originImage = screenshot;
    currentImage = screenshot;
    colorImage = screenshot;
    darkImage = dimmed;
    coverWhole();
}

void CaptureView::coverWhole()
{
    const bool covers = backDrawType == 1 && !darkImage.isNull() && !originImage.isNull()
        && darkImage.pointSize().toSize() == rectScreen.size().toSize();
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void CaptureView::preparePattern(const std::function<QImage()>& make)
{
    if (mosaicImage.isNull())
        mosaicImage = make();
    mosaicColor = QBrush(mosaicImage);
}

QRectF CaptureView::drawingRect() const
{
    QRectF shown = m_shown.value_or(m_region);
    if (m_shownSizeZeroed)
        shown.setSize(QSizeF(0, 0));
    return shown;
}

void CaptureView::proposeRegion(const QRectF& rect, const QPointF& pointer)
{
    setImagePaint(pointer, true);
    drawDragPoints = false;
    setDrawImageRect(rect);
    showChanges();
}

void CaptureView::spanRegion(const QRectF& rect, const QPointF& pointer)
{
    setImagePaint(pointer, true);
    m_shownSizeZeroed = false;
    m_shown = rect;
    placeHandles(rect);
    setDrawDragPoints(true);
}

void CaptureView::moveRegion(const QRectF& rect, const QPointF& pointer)
{
    setImagePaint(pointer, false);
    setDrawImageRect(rect);
    setDrawDragPoints(true);
}

void CaptureView::resizeRegion(const QRectF& rect, const QPointF& pointer)
{
    setImagePaint(pointer, true);
    setDrawImageRect(rect);
    setDrawDragPoints(true);
}

void CaptureView::chooseRegion(const QRectF& rect, const QPointF& pointer)
{
    drawDragPoints = true;
    setDrawImageRect(rect);
    setImagePaint(pointer, false);
    showChanges();
}

void CaptureView::keepRegion(const QRectF& rect)
{
    m_shown = m_shown.value_or(m_region);
    m_region = rect;
}

void CaptureView::resetDrawImageRect()
{
    m_region = QRectF();
    m_shown.reset();
    m_shownSizeZeroed = false;
    drawDragPoints = false;
}

void CaptureView::setDrawImageRect(const QRectF& rect)
{
    m_region = rect;
    m_shown.reset();
    m_shownSizeZeroed = false;
    placeHandles(rect);
}

void CaptureView::placeHandles(const QRectF& rect)
{
    if (truncInt(rect.width()) == 0)
        drawDragPoints = false;
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const QPointF centres[8] = {
        {x, y},         {x, y + h / 2}, {x, y + h},         {x + w / 2, y + h},
        {x + w, y + h}, {x + w, y + h / 2}, {x + w, y}, {x + w / 2, y},
    };
    for (int i = 0; i < 8; ++i)
        dragRect[i].moveTo(centres[i] - QPointF(3, 3));
}

void CaptureView::setDrawDragPoints(bool show)
{
    drawDragPoints = show;
    showChanges();
}

bool CaptureView::NSPointInRectOwn(const QPointF& p, const QRectF& r)
{
    return r.x() <= p.x() && p.x() <= r.x() + r.width() && r.y() <= p.y() && p.y() <= r.y() + r.height();
}

// The screen for a point: the only one; else the first that holds it (all
// edges included), or the first when none does or when not asked to check.
static const ScreenInfo* screenFor(const QList<ScreenInfo>& screens, bool check, const QPointF& point)
{
    if (screens.isEmpty())
        return nullptr;
    if (screens.size() > 1 && check) {
        for (const ScreenInfo& s : screens)
            if (CaptureView::NSPointInRectOwn(point, s.frame))
                return &s;
    }
    return &screens.first();
}

QRectF CaptureView::getScreensRect(bool check, const QPointF& point) const
{
    const QList<ScreenInfo> screens = platformScreens();
    const ScreenInfo* s = screenFor(screens, check, point);
    return s ? s->frame : QRectF();
}

void CaptureView::setScreenScale(const QPointF& point)
{
    const QList<ScreenInfo> screens = platformScreens();
    const ScreenInfo* s = screenFor(screens, true, point);
    // Without any screen there is nothing to scale by: one pixel per point.
    m_screenScale = s ? s->backingScale : 1.0;
}

float CaptureView::getScreenHeightDiff(const QPointF& point) const
{
    const QList<ScreenInfo> screens = platformScreens();
    if (screens.size() <= 1)
        return 0.f;
    // The primary screen is the one at the origin; the layer lists it first.
    const ScreenInfo* primary = &screens.first();
    for (const ScreenInfo& s : screens) {
        if (truncInt(s.frame.x()) == 0 && truncInt(s.frame.y()) == 0) {
            primary = &s;
            break;
        }
    }
    const ScreenInfo* s = screenFor(screens, true, point);
    return float(primary->frame.height()) - float(s->frame.height());
}

int CaptureView::isInDragPoints(const QPointF& point) const
{
    for (int i = 0; i < 8; ++i)
        if (dragPath[i].containsPoint(point))
            return i;
    return rectPath.containsPoint(point) ? 8 : -1;
}

} // namespace zc
