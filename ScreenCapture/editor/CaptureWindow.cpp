// The capture window's set-up, its reset before every grab, and the
// showing and hiding of its bars.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/MainThread.h"
#include "platform/NamedImages.h"
#include "platform/Platform.h"
#include "platform/ViewFrames.h"
#include "editor/LaunchValues.h"

#include <QGuiApplication>
#include <QPalette>
#include <QResizeEvent>

#include <atomic>

namespace zc {

namespace {
// The frame every window starts with, whichever way it is made.
constexpr QRectF kFirstFrame(100, 100, 600, 600);
std::atomic<CaptureWindow*> g_sharedOverride{nullptr};
} // namespace

// The override is looked at on every call, so setting or clearing it takes effect at once. The
// window made here on first need is never deleted by this code.
CaptureWindow* CaptureWindow::shareInstance()
{
    if (CaptureWindow* w = g_sharedOverride)
        return w;
    static MainThreadOnce once;
    static CaptureWindow* instance = nullptr;
    once.call([] { instance = new CaptureWindow(kFirstFrame); });
    return instance;
}

// The caller owns this window, and shareInstance does not return it unless it is passed to
// setSharedInstance.
std::unique_ptr<CaptureWindow> CaptureWindow::create()
{
    return std::unique_ptr<CaptureWindow>(new CaptureWindow(kFirstFrame));
}

// Takes no ownership: clear the override with null before the window is destroyed, or
// shareInstance would return a dangling pointer. Null brings back the built-in instance.
void CaptureWindow::setSharedInstance(CaptureWindow* window) { g_sharedOverride = window; }

CaptureWindow::CaptureWindow(const QRectF& contentRect)
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    loadCursors();
    m_dicTooltips.clear();
    dragEffective = false;
    textSizeShow = nullptr;
    m_windowrctList.reserve(100);

    // A borderless window at the given rectangle; it is shown by a capture.
    setWindowFrame(this, contentRect);

    m_savePanel = nullptr;
    m_timer = nullptr;
    m_toolbarRect = QRectF();
    m_colorbarRect = QRectF();
    m_isToolbarShow = false;
    m_isColorbarShow = false;

    // These settings are global, so constructing another window replaces them for existing windows
    // too.
    g_pWatermarkText = std::make_shared<WatermarkTextStr>();
    g_pWatermarkText->initDefaultValue();
    g_pWatermarkPicture = std::make_shared<WatermarkPictureStr>();
    g_pWatermarkPicture->initDefaultValue();

    // Without the canvas only the window's own steps take effect.
    reset();

    // The window is the canvas's Qt parent and deletes it. Until this line myView is unset, which
    // is why reset and resizeEvent test it.
    myView = new CaptureView(contentRect, this);
    myView->placeInParent();
    myView->show();

    setMouseTracking(true);
    setToolVisibilityDefaults();
}

void CaptureWindow::loadCursors()
{
    struct Cursor {
        QCursor* field;
        const char* image;
        QPointF hotSpot;
    };
    // Each entry pairs a member's address with its image and hot spot, so one loop can fill them
    // all; a new cursor needs only another entry.
    const Cursor cursors[] = {
        {&cursorCross, "cursor_cross", {11, 11}},
        {&cursorMove, "cursor_move", {12, 12}},
        {&cursorLeftRight, "cursor_leftright", {12, 5}},
        {&cursorTopBottom, "cursor_top_bottom", {5, 12}},
        {&cursorLeftTop, "cursor_lefttop_rightbottom", {9, 9}},
        {&cursorLeftBottom, "cursor_leftbottom_righttop", {9, 9}},
        {&cursorMosaicSmall, "cursor_mosaic_small", {6, 6}},
        {&cursorMosaicMiddle, "cursor_mosaic_middle", {10, 10}},
        {&cursorMosaicBig, "cursor_mosaic_big", {15, 15}},
    };
    // Drawn for the sharpest screen; Qt scales the cursor down elsewhere.
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    for (const Cursor& c : cursors)
        *c.field = cursorNamed(QString::fromLatin1(c.image), c.hotSpot, scale);
}

void CaptureWindow::initCaptureParams(const QJsonObject& /*object*/) {}

// Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255. The result is opaque whatever the input.
QColor CaptureWindow::int2NSColor(int value)
{
    const int red = value & 0xFF;
    const int green = (value >> 8) & 0xFF;
    const int blue = (value >> 16) & 0xFF;
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

void CaptureWindow::setBackgroundColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

// The animate flag has no effect, and display only schedules a repaint; it does not show a hidden
// window.
void CaptureWindow::setFrame(const QRectF& frame, bool display, bool /*animate*/)
{
    setWindowFrame(this, frame);
    // A hidden window hears of its new size only when it is shown.
    if (myView)
        myView->placeInParent();
    if (display)
        update();
}

void CaptureWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The canvas keeps its place at the window's bottom left.
    if (myView)
        myView->placeInParent();
}

// One mouse position picks the screen for all the steps, so they agree even if the pointer moves
// meanwhile. The screen's rectangle and scale are set before startCapture, and the undo button is
// refreshed last, after the canvas has started over.
void CaptureWindow::reset()
{
    setBackgroundColor(Qt::white);
    const QPointF p = platform().screens ? platform().screens->mouseLocation() : QPointF();
    rectScreen = myView ? myView->getScreensRect(true, p) : QRectF();
    if (myView)
        myView->setScreenScale(p);
    screenHeightDiff = myView ? myView->getScreenHeightDiff(p) : 0.f;
    if (myView)
        myView->startCapture(rectScreen);
    clearToolBorder();
    setColorbarShow(false);
    setToolbarShow(false);
    if (textView)
        textView->hide();
    setUndoState();
}

// Hiding also forgets that the bar was moved, its status and its rectangle, so a hide followed by
// a show does not restore them. The shown flag is set even when the bar's view does not exist yet.
void CaptureWindow::setToolbarShow(bool show)
{
    m_isToolbarShow = show;
    if (show) {
        if (toolGroundView)
            toolGroundView->show();
        return;
    }
    m_isToolbarMoved = false;
    m_toolbarStatus = 0;
    if (toolGroundView)
        toolGroundView->hide();
    m_toolbarRect = QRectF();
}

// Works as setToolbarShow does but on its own state: hiding one bar leaves the other alone, so
// reset calls both.
void CaptureWindow::setColorbarShow(bool show)
{
    m_isColorbarShow = show;
    if (show) {
        if (colorGroundView)
            colorGroundView->show();
        return;
    }
    m_isSubToolbarMoved = false;
    m_subtoolbarStatus = 0;
    if (colorGroundView)
        colorGroundView->hide();
    m_colorbarRect = QRectF();
}

// Does nothing before the button exists. The canvas must exist by the time the button does,
// because myView is used here without a test.
void CaptureWindow::setUndoState()
{
    if (!undoButton)
        return;
    undoButton->setIsHover(false);
    undoButton->setSelected(false);
    // The redraws asked for above show the new state.
    undoButton->setDisabled(!myView->isHaveDrawed());
}

} // namespace zc
