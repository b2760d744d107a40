// Finish, cancel, save and undo: the actions that end or step back a capture.
// Finish and save render the region of the working image as JPEG; the same
// bytes go to the clipboard, the base64 content and the saved file.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "editor/NSCostomSavePanel.h"
#include "platform/Base64.h"
#include "platform/DateFormat.h"
#include "platform/Files.h"
#include "platform/Geometry.h"
#include "platform/JpegEncoder.h"
#include "platform/Platform.h"
#include "platform/WindowLevel.h"
#include "editor/EditorValues.h"

#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <future>
#include <system_error>

namespace zc {

// `work` on a thread of its own, or at once on this one when no thread can
// be had.
template <typename Work>
static auto inBackground(Work work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        std::promise<decltype(work())> done;
        done.set_value(work());
        return done.get_future();
    }
}

void CaptureWindow::onOK() { finishWithButton("finish"); }
void CaptureWindow::onExtBtn1() { finishWithButton("extbtn1"); }
void CaptureWindow::onExtBtn2() { finishWithButton("extbtn2"); }
void CaptureWindow::onExtBtn3() { finishWithButton("extbtn3"); }
void CaptureWindow::onExtBtn4() { finishWithButton("extbtn4"); }
void CaptureWindow::onExtBtn5() { finishWithButton("extbtn5"); }
void CaptureWindow::onExtBtn6() { finishWithButton("extbtn6"); }

void CaptureWindow::finishWithButton(const char* key)
{
    m_strFinishBtnName = QString::fromLatin1(key);
    onRealOK();
}

QByteArray CaptureWindow::renderRegion()
{
    QRectF r = captureWindowRect();
    // The watermarks go into the working image itself, over the shapes.
    myView->drawWatermark(r, g_bServerMode);
    myView->drawWaterText(r);

    // A region thinner than a point still gives an image. The top edge
    // stays where the region was chosen: a zero-height region at top-left
    // row y gives row y (not the row above it), unless it lies on the
    // screen's bottom edge.
    if (truncInt(r.width()) == 0)
        r.setWidth(1.0);
    if (truncInt(r.height()) == 0) {
        const qreal top = r.y() + r.height();
        r.setHeight(1.0);
        if (top - 1.0 >= 0)
            r.moveTop(top - 1.0);
    }
    // The result reports the region as rendered.
    myView->keepRegion(r);

    const QImage& image = myView->currentImage;
    const qreal s = image.devicePixelRatio();
    const qreal H = image.deviceIndependentSize().height();
    // The region at the image's full pixel resolution, in doubles and held
    // to the image: pixels outside the captured screen do not exist.
    const QRectF topLeft = flipRect(r, H);
    const QRectF wanted(topLeft.x() * s, topLeft.y() * s, topLeft.width() * s, topLeft.height() * s);
    const QRectF inside = wanted.intersected(QRectF(image.rect()));
    if (image.isNull() || inside.isEmpty())
        return QByteArray();
    const QRect pixels(qRound(inside.x()), qRound(inside.y()), std::max(1, qRound(inside.width())),
                       std::max(1, qRound(inside.height())));
    // The whole screen needs no copy of its pixels.
    const QImage region = pixels == image.rect() ? image : image.copy(pixels.intersected(image.rect()));
    // Empty when the encoder fails.
    return encodeJpeg(region, 100); // best quality
}

QImage CaptureWindow::getContext(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage context(image.size(), QImage::Format_RGBA8888_Premultiplied);
    context.fill(Qt::transparent);
    {
        QPainter painter(&context);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Pixel for pixel, whatever the image's scale.
        QImage pixels = image;
        pixels.setDevicePixelRatio(1.0);
        painter.drawImage(QPoint(0, 0), pixels);
    }
    context.setDevicePixelRatio(image.devicePixelRatio());
    return context;
}

void CaptureWindow::stopTimer()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

void CaptureWindow::onRealOK()
{
    if (m_savePanel)
        return;
    if (myView->hasReselectedShape())
        AddSelectShapeToList();
    if (textView && textView->isVisible())
        appendText();
    const QByteArray jpeg = renderRegion();
    if (jpeg.isEmpty()) {
        // No image: the clipboard keeps what it held, and the host hears of
        // a cancel, never of a finished capture without its picture.
        sysLog(QStringLiteral("no image: the region could not be rendered"));
        stopTimer();
        hide();
        NoticeCaptureResult(kResultCancelled);
        return;
    }
    // The base64 content goes only into a server's result. It is made while
    // the clipboard takes the picture, which waits on the X server.
    std::future<QByteArray> content;
    if (g_bServerMode)
        content = inBackground([&jpeg] { return toBase64(jpeg); });
    platform().clipboard->clearContents();
    platform().clipboard->writeImage(jpeg);
    if (content.valid())
        g_strCaptureContent = content.get();
    stopTimer();
    hide();
    NoticeCaptureResult(kResultFinished);
}

void CaptureWindow::onCancel()
{
    if (m_savePanel)
        return;
    stopTimer();
    sysLog(QStringLiteral("Cancel..."));
    hide();
    NoticeCaptureResult(kResultCancelled);
}

void CaptureWindow::onSave()
{
    if (m_savePanel)
        return;
    if (myView->hasReselectedShape())
        AddSelectShapeToList();
    if (textView && textView->isVisible())
        appendText();
    const QString date = formatDate(QStringLiteral("YYYYMMddHHmmss"), QDateTime::currentDateTime());

    auto* panel = new NSCostomSavePanel;
    m_savePanel = panel;
    panel->setScreenRect(rectScreen);
    panel->setNameFieldStringValue(myView->captureParam.SetSaveName + date);
    panel->setMessage(g_strSavePanelMessage);
    panel->setExtensionHidden(true);

    const QByteArray jpeg = renderRegion();
    hide();
    if (jpeg.isEmpty()) {
        sysLog(QStringLiteral("no image: the region could not be rendered"));
        m_savePanel = nullptr;
        panel->deleteLater();
        NoticeCaptureResult(kResultCancelled);
        return;
    }
    panel->beginWithCompletionHandler([this, panel, jpeg](int result, QString path) {
        if (result == 1) {
            path += QStringLiteral(".png");
            QString error;
            if (!writeFileAtomically(path, jpeg, &error)) {
                // Nothing was saved: say why, and give the capture back so
                // that the user can save elsewhere, finish or cancel.
                sysLog(QStringLiteral("save failed:%1").arg(error));
                const QPointer<QObject> open(panel);
                platform().alerts->runModal(saveFailedAlert(path, error, g_bEnglish));
                // A request handled while the alert was up (server mode)
                // has closed the panel and started its own capture.
                if (!open || m_savePanel != panel)
                    return;
                m_savePanel = nullptr;
                panel->deleteLater();
                resumeAfterFailedSave();
                return;
            }
            m_savePathWhenSaveToLocal = path;
            g_strCaptureContent = toBase64(jpeg);
            platform().clipboard->clearContents();
            platform().clipboard->writeImage(jpeg);
            NoticeCaptureResult(kResultSaved);
        } else {
            NoticeCaptureResult(kResultCancelled);
        }
        // Reached only when the report returns (server mode).
        m_savePanel = nullptr;
        panel->deleteLater();
    });
}

void CaptureWindow::resumeAfterFailedSave()
{
    // The render drew the watermarks into the working image: it goes back
    // to the screenshot and the shapes, as the user left it.
    generateCurrentImage(false);
    myView->setNeedsDisplay(true);
    show();
    raise();
    activate(this);
}

void CaptureWindow::onUndo()
{
    if (m_savePanel)
        return;
    if (textView && textView->isVisible()) {
        textView->hide(); // the typed text is dropped; no shape goes
        return;
    }
    sysLog(QStringLiteral("onUndo"));
    myView->unDo();
    generateCurrentImage(false);
    setUndoState();
}

} // namespace zc
