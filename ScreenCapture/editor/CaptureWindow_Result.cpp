// The end of every capture: the result dictionary, the result file and the
// exit status (one-shot mode), or the hand-over to the command server.
#include "editor/CaptureWindow.h"

#include "platform/Files.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "canvas/EditorConstants.h"
#include "editor/LaunchValues.h"
#include "editor/ServerResultSink.h"

#include <QBackingStore>
#include <QJsonDocument>
#include <QPalette>
#include <QTimer>

#include <malloc.h>

#include <utility>

namespace zc {

void CaptureWindow::NoticeCaptureResult(int code)
{
    QJsonObject& result = g_dicCaptureResult;
    result = QJsonObject();
    const QRectF r = captureWindowRect();
    const qreal h = rectScreen.height();
    result[QStringLiteral("Type")] = code;
    // Held to the int range: no conversion is out of reach.
    result[QStringLiteral("x")] = truncInt(r.x());
    result[QStringLiteral("y")] = truncInt(h - truncInt(r.y()) - r.height());
    result[QStringLiteral("Width")] = truncInt(r.width());
    result[QStringLiteral("Height")] = truncInt(r.height());
    result[QStringLiteral("Info")] = QString();
    if (code != kResultFinished)
        m_strFinishBtnName = QString();

    if (g_bServerMode) {
        result[QStringLiteral("Info")] = QStringLiteral("{\"btnname\":\"%1\"}").arg(m_strFinishBtnName);
        result[QStringLiteral("Result")] = 0;
        result[QStringLiteral("command")] = QStringLiteral("CaptureCommand");
        result[QStringLiteral("LocalPath")] = QString();
        result[QStringLiteral("Ver")] = QStringLiteral("1.0.0.2");
        // The picture's base64 stays out of the dictionary: the server puts
        // it into the reply as its "Content" member.
        const QByteArray content = std::exchange(g_strCaptureContent, QByteArray());
        if (ServerResultSink* sink = serverResultSink())
            sink->resultReady(code, result, content);
        scheduleRelease();
        return;
    }

    result[QStringLiteral("ExtInfo")] = QJsonObject{{QStringLiteral("btnname"), m_strFinishBtnName}};
    result[QStringLiteral("StartTime")] = g_llStartTime;
    result[QStringLiteral("ShowTime")] = g_llShowTime;
    result[QStringLiteral("FinishTime")] = GetCurrentTimeMillis();
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    if (!m_savePath.isEmpty()) {
        QString error;
        if (writeFileAtomically(m_savePath, json, &error))
            sysLog(QStringLiteral("save success."));
        else
            sysLog(QStringLiteral("save failed:%1").arg(error));
    }
    platform().process->exit(code);
}

void CaptureWindow::scheduleRelease()
{
    if (!m_releaseTimer) {
        m_releaseTimer = new QTimer(this);
        m_releaseTimer->setSingleShot(true);
        m_releaseTimer->setInterval(kReleaseAfterMs);
        connect(m_releaseTimer, &QTimer::timeout, this, &CaptureWindow::releaseCaptureMemory);
    }
    m_releaseTimer->start();
}

void CaptureWindow::releaseCaptureMemory()
{
    // A shown window draws from the pictures, and one waiting on its save
    // panel still has its capture to report.
    if (isVisible() || m_savePanel)
        return;
    g_pScreenImage = QImage();
    myView->releaseImages();
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(Qt::black));
    setPalette(pal);
    // The window's buffer is made again at the size of the window when it
    // next paints.
    if (QBackingStore* store = backingStore())
        store->resize(QSize(1, 1));
    platform().screenshooter->releaseKept();
    malloc_trim(0);
}

} // namespace zc
