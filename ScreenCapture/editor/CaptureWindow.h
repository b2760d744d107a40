#pragma once
// The borderless window that covers the captured screen while the user
// chooses and annotates a region. One per process (shareInstance).
#include "editor/RequestValues.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace zc {

// Base64 JPEG data of the last finished or saved region.
extern QString g_strCaptureContent;
extern bool g_bScreenRecordPermitted;
// The screenshot of the current grab.
extern QImage g_pScreenImage;

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    static CaptureWindow* shareInstance();

    // Request parameters.
    void setCaptureParam(const Request& request);

    // Capture.
    void doCapture();
    void reset();
    QImage screenShot();

    // Finish and cancel.
    void onCancel();

    // Result report: fills g_dicCaptureResult and, in the one-shot mode,
    // writes the result file and ends the process with the code.
    void NoticeCaptureResult(int code);

    // Screen Recording permission.
    bool ScreeningRecordPermissionCheck();
    bool ScreeningPermissionCheck();
    void tryTestCapture();
    QString preWindowTitleString() const;

    // Fields read by the result report.
    QRectF rectScreen;            // frame of the captured screen, global bottom-left
    float screenHeightDiff = 0;
    QRectF captureWindowRect;     // the region, window coordinates
    QString m_savePath;           // null: no result file
    QString m_strFinishBtnName;
    QObject* m_savePanel = nullptr; // set while the save panel is open

    int autoCaptureFlag = 0;

private:
    CaptureWindow();
};

} // namespace zc
