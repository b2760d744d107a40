// The grab of the screen under the pointer, the frozen images, the window
// proposal and the timer that follows the pointer across screens.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "editor/MosaicImage.h"
#include "editor/NSCostomSavePanel.h"
#include "platform/Geometry.h"
#include "platform/Painting.h"
#include "platform/Platform.h"
#include "platform/WindowLevel.h"
#include "editor/LaunchValues.h"

#include <QApplication>
#include <QTimer>

#include <sys/time.h>

#include <algorithm>
#include <optional>

namespace zc {

void CaptureWindow::doCapture()
{
    // A finish is likely: get the clipboard ready while the grab runs.
    platform().clipboard->prepare();
    if (g_bServerMode && !ScreeningPermissionCheck()) {
        tryTestCapture();
        onCancel();
        return;
    }
    m_windowrctList.clear();
    // Only a shown window proposes windows under the pointer; the automatic
    // modes show none.
    const int mode = myView->captureParam.autoCaptureFlag;
    if (mode != 1 && mode != 2) {
        const QList<WindowInfo> windows = platform().windowList->onScreenWindows(WindowDetail::LayerAndBounds);
        for (const WindowInfo& w : windows)
            if (w.layer == 0)
                m_windowrctList.append(w.bounds);
    }
    doCaptureInner();
}

void CaptureWindow::doCaptureInner()
{
    if (auto* panel = qobject_cast<NSCostomSavePanel*>(m_savePanel)) {
        // The new capture takes over: the panel closes unanswered, so that
        // no stray cancel is reported in the middle of the new capture, and
        // the new capture's actions are not held up by it.
        panel->dismiss();
        panel->deleteLater();
        m_savePanel = nullptr;
    } else if (auto* other = qobject_cast<QWidget*>(m_savePanel)) {
        other->close();
    }
    setCursor(Qt::ArrowCursor);
    setFrame(rectScreen, false, false);
    reset();
    captureScreen();

    // The status level: no frame, above every ordinary window. It must be in
    // place before the window is first shown.
    if (!(windowFlags() & Qt::X11BypassWindowManagerHint))
        applyStatusWindowLevel(this);
    // The view covers the window and paints every pixel of it; beneath it
    // the window is black, with no picture of its own.
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(Qt::black));
    setPalette(pal);
    // Whether the window's background is drawn under the canvas is the
    // canvas's to say (CaptureView::coverWhole).

    myView->resetDrawImageRect();
    setFrame(rectScreen, true, false);

    const CaptureParam& param = myView->captureParam;
    const qreal W = rectScreen.width(), H = rectScreen.height();
    if (param.autoCaptureFlag == 1 || param.autoCaptureFlag == 2) {
        QRectF region(0, 0, W, H);
        if (param.autoCaptureFlag == 1) {
            const std::optional<QRectF> requested = requestRegion(param, W, H);
            if (!requested) {
                // A negative size, or no point of the screen: there is
                // nothing to capture, and nothing is reported as finished.
                sysLog(QStringLiteral("no image: the requested rectangle holds no point of the screen"));
                myView->keepRegion(QRectF(0, H, 0, 0)); // reported as (0, 0, 0, 0)
                NoticeCaptureResult(kResultCancelled);
                return;
            }
            region = *requested;
        }
        myView->chooseRegion(region, currentLocation);
        myView->setCaptureState(kStateChosen);
        onOK();
        return; // never shown in the automatic modes
    }

    captureAppScreen();
    myView->setNeedsDisplay(true);
    show();
    raise();
    activate(this);

    stopTimer();
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CaptureWindow::onTimer);
    m_timer->start();
}

std::optional<QRectF> CaptureWindow::requestRegion(const CaptureParam& param, qreal W, qreal H)
{
    if (param.nWidth < 0 || param.nHeight < 0)
        return std::nullopt;
    // In doubles, where no int sum can overflow; the request's origin is the
    // screen's top left.
    const double left = param.xPos, top = param.yPos;
    const double right = left + param.nWidth, bottom = top + param.nHeight;
    const double x0 = std::max(left, 0.0), x1 = std::min(right, double(W));
    const double y0 = std::max(top, 0.0), y1 = std::min(bottom, double(H));
    if (x0 > x1 || y0 > y1 || x0 >= W || y0 >= H)
        return std::nullopt;
    return QRectF(x0, H - y1, x1 - x0, y1 - y0);
}

void CaptureWindow::onTimer()
{
    if (!isVisible())
        return;
    const int state = myView->captureState;
    if (state == kStateChoosing) {
        const QPointF p = platform().screens->mouseLocation();
        const int x = truncInt(p.x()), y = truncInt(p.y());
        if (x == g_nLastMouseX && y == g_nLastMouseY)
            return;
        g_nLastMouseX = x;
        g_nLastMouseY = y;
        const QRectF screen = myView->getScreensRect(true, p);
        if (truncInt(screen.x()) == truncInt(rectScreen.x()) && truncInt(screen.y()) == truncInt(rectScreen.y()))
            return;
        timeval start, end;
        gettimeofday(&start, nullptr);
        sysLog(QStringLiteral("start recapture"));
        doCaptureInner();
        gettimeofday(&end, nullptr);
        const long elapsed = (end.tv_sec - start.tv_sec) * 1000 + (end.tv_usec - start.tv_usec) / 1000;
        sysLog(QStringLiteral("end recapture, time:%1").arg(quint32(elapsed)));
    } else if (state == kStateText && textView && textView->isVisible()) {
        myView->setNeedsDisplay(true);
        textView->update();
    }
}

QImage CaptureWindow::screenShot()
{
    sysLog(QStringLiteral("CGWindowListCreate count: %1").arg(platform().windowList->onScreenWindowCount()));
    // (Sx, screenHeightDiff - Sy, W, H): the screen in global top-left points.
    const QRectF topLeft(rectScreen.x(), screenHeightDiff - rectScreen.y(), rectScreen.width(), rectScreen.height());
    return platform().screenshooter->capture(topLeft);
}

void CaptureWindow::captureScreen()
{
    myView->setCaptureState(kStateChoosing);
    g_pScreenImage = QImage();
    g_pScreenImage = screenShot();
    // Black at alpha 0.33 over the opaque screenshot: every channel 0.67.
    // Only a shown window draws it, and the automatic modes never show one.
    const int mode = myView->captureParam.autoCaptureFlag;
    myView->freezeScreen(g_pScreenImage, mode == 1 || mode == 2 ? DimmedScreen() : DimmedScreen(g_pScreenImage, 0.33f));
}

void CaptureWindow::captureAppScreen()
{
    // The pointer in window coordinates.
    const QPointF m = platform().screens->mouseLocation();
    const QPointF p(m.x() - rectScreen.x(), m.y() - rectScreen.y());
    const qreal H = rectScreen.height();
    for (const QRectF& b : m_windowrctList) {
        const QRectF r(b.x() - rectScreen.x(), screenHeightDiff + H - b.y() - b.height() - rectScreen.y(), b.width(),
                       b.height());
        if (pointInRect(p, r)) {
            myView->proposeRegion(clipWindowRect(r), p);
            return;
        }
    }
    myView->proposeRegion(QRectF(0, 0, rectScreen.width(), H), p);
}

QRectF CaptureWindow::clipWindowRect(const QRectF& rect) const
{
    const qreal W = rectScreen.width(), H = rectScreen.height();
    qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (x < 0) {
        w = w + x;
        x = 1;
    }
    if (y < 0) {
        h = h + y;
        y = 1;
    }
    // One point of margin keeps the outline visible at the far edges.
    if (x + w >= W)
        w = W - x - 1;
    if (y + h >= H)
        h = H - y - 1;
    return QRectF(x, y, w, h);
}

QRectF CaptureWindow::currentRect() const
{
    const float sx = float(startLocation.x()), sy = float(startLocation.y());
    const float cx = float(currentLocation.x()), cy = float(currentLocation.y());
    const float x0 = std::min(sx, cx), y0 = std::min(sy, cy);
    return QRectF(x0, y0, std::max(sx, cx) - x0, std::max(sy, cy) - y0);
}

void CaptureWindow::generateCurrentImage(bool mosaicOnly) { myView->updateWorkingImage(mosaicOnly); }

QImage CaptureWindow::generateMosaicImage(const QImage& /*image*/, int blockLevel) const
{
    // The grab's screenshot shows the same pixels as the image passed in.
    return generateMosaicPattern(g_pScreenImage, truncInt(rectScreen.width()), truncInt(rectScreen.height()), blockLevel);
}

} // namespace zc
