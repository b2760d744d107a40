/*
 * Holds the values of one launch and the texts of the permission alert. kAlertTexts ties each
 * alert text to its request key and its start text, so the reset before main and a later
 * replacement by a request walk the same table.
 */
#include "editor/LaunchValues.h"

#include <sys/time.h>

namespace zc {

bool g_bServerMode = true;
qint64 g_llStartTime = 0;
qint64 g_llShowTime = 0;
QJsonObject g_dicCaptureResult;
QString g_strPriviledgeOK;
QString g_strPriviledgeCancel;
QString g_strPriviledgeTitle;
QString g_strPriviledgeInfo;

namespace {

const AlertText kAlertTexts[] = {
    {&g_strPriviledgeOK, "PriviledgeOK", "确定"},
    {&g_strPriviledgeCancel, "PriviledgeCancel", "取消"},
    {&g_strPriviledgeTitle, "PriviledgeTitle", "打开截图权限"},
    {&g_strPriviledgeInfo, "PriviledgeInfo",
     "由于macOS 10.15系统要求，请在\"系统偏好设置-安全性与隐私-屏幕录制\"勾选ZaveloCapture"},
};

// The start values are in place before main runs.
[[maybe_unused]] const bool kStarted = (resetLaunchValues(), true);

} // namespace

// count must not be null; the table lasts as long as the process.
const AlertText* alertTexts(int* count)
{
    *count = int(std::size(kAlertTexts));
    return kAlertTexts;
}

void resetLaunchValues()
{
    g_bServerMode = true;
    g_llStartTime = 0;
    g_llShowTime = 0;
    g_dicCaptureResult = QJsonObject();
    for (const AlertText& t : kAlertTexts)
        *t.value = QString::fromUtf8(t.text);
}

qint64 GetCurrentTimeMillis()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Whole milliseconds, the rest cut off: 5 seconds and 123999 microseconds give 5123.
    return qint64(tv.tv_sec) * 1000 + qint32(tv.tv_usec) / 1000;
}

void applyAlertTexts(const Request& request)
{
    for (const AlertText& t : kAlertTexts) {
        const QString key = QString::fromLatin1(t.key);
        // An absent key keeps the current text, which may come from an earlier request.
        if (!request.contains(key))
            continue;
        *t.value = textOfValue(request.value(key)).value_or(QString());
    }
}

} // namespace zc
