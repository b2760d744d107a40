#include "editor/CaptureWindow.h"

#include "platform/Platform.h"
#include "shell/AppDelegate.h"

#include <QGuiApplication>

namespace zc {

QString g_strCaptureContent;
QImage g_pScreenImage;

CaptureWindow::CaptureWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
}

CaptureWindow* CaptureWindow::shareInstance()
{
    // A function-local static is created once, even under concurrent first calls.
    static CaptureWindow* instance = new CaptureWindow;
    return instance;
}

void CaptureWindow::setCaptureParam(const Request& request)
{
    if (!g_bServerMode) {
        const std::optional<QString> path = requestText(request, QStringLiteral("DataSavePath"));
        m_savePath = path.value_or(QString());
    }
    autoCaptureFlag = requestInt(request, QStringLiteral("AutoCaptureFlag"));
}

void CaptureWindow::reset()
{
    // The screen under the pointer becomes the screen to grab.
    const QList<ScreenInfo> screens = platform().screens->screens();
    const QPointF p = platform().screens->mouseLocation();
    rectScreen = QRectF();
    for (const ScreenInfo& s : screens) {
        const QRectF& f = s.frame;
        if (p.x() >= f.x() && p.x() <= f.x() + f.width() && p.y() >= f.y() && p.y() <= f.y() + f.height()) {
            rectScreen = f;
            break;
        }
    }
    if (rectScreen.isNull() && !screens.isEmpty())
        rectScreen = screens.first().frame;
    screenHeightDiff = screens.isEmpty() ? 0.f : float(screens.first().frame.height() - rectScreen.height());
}

QImage CaptureWindow::screenShot()
{
    const QList<ScreenInfo> screens = platform().screens->screens();
    const qreal h0 = screens.isEmpty() ? 0 : screens.first().frame.height();
    // Global bottom-left to global top-left.
    const QRectF topLeft(rectScreen.x(), h0 - rectScreen.y() - rectScreen.height(), rectScreen.width(),
                         rectScreen.height());
    return platform().screenshooter->capture(topLeft);
}

void CaptureWindow::doCapture()
{
    reset();
}

void CaptureWindow::onCancel()
{
    if (m_savePanel)
        return;
    NoticeCaptureResult(2);
}

} // namespace zc
