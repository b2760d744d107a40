#pragma once
// The launch's process-wide values: the mode, the times of the launch and
// of the first show, the last result dictionary and the texts of the
// permission alert. The shell sets them; the editor reads them.
#include "editor/RequestValues.h"

#include <QJsonObject>
#include <QString>

namespace zc {

// Milliseconds since 1970: seconds * 1000 + microseconds / 1000.
qint64 GetCurrentTimeMillis();

extern bool g_bServerMode;
extern qint64 g_llStartTime;
extern qint64 g_llShowTime;
extern QJsonObject g_dicCaptureResult;
extern QString g_strPriviledgeOK;
extern QString g_strPriviledgeCancel;
extern QString g_strPriviledgeTitle;
extern QString g_strPriviledgeInfo;

// The alert texts the request names; a key present with a value that holds
// no text gives the empty text.
void applyAlertTexts(const Request& request);

// The alert's start texts, in the order OK, Cancel, Title, Info.
struct AlertText {
    QString* value;
    const char* key;   // the request key that replaces it
    const char* text;  // UTF-8
};
const AlertText* alertTexts(int* count);

// Every value above back at its start value.
void resetLaunchValues();

} // namespace zc
