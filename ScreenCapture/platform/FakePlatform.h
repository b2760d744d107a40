#pragma once
// An in-memory platform for unit tests: screens, windows and screenshots are
// what the test sets; log lines, alerts and opened URLs are recorded.
#include "platform/Platform.h"

#include <stdexcept>
#include <utility>

namespace zc {

// Thrown by the fake in place of ending the process.
struct ProcessExit : std::runtime_error {
    explicit ProcessExit(int s) : std::runtime_error("process exit"), status(s) {}
    int status;
};

class FakePlatform : public Screens, public WindowList, public Screenshooter, public SystemLog,
                     public Alerts, public Workspace, public AppFocus, public SystemInfo,
                     public ProcessControl, public Clipboard, public WindowLevels {
public:
    FakePlatform();
    void install();

    // What the test sets.
    QList<ScreenInfo> screenList{ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}};
    QPointF mouse{100, 100};
    QPoint primaryQtOrigin; // where Qt's global coordinates put the primary screen's top left
    QList<WindowInfo> windows;
    QImage screenImage; // global top-left points, scaled by the screen's backing scale
    int alertAnswer = FirstButtonReturn;
    // Runs while an alert is up, as what the alert's own event loop handles
    // meanwhile (a request reaching the server, say).
    std::function<void()> whileAlertShown;
    bool needsTest = true;

    // What the code did.
    QStringList logLines;
    QList<AlertSpec> alertsShown;
    QStringList urlsOpened;
    int screenRecordingSettingsOpened = 0;
    int windowListReads = 0;
    QList<WindowDetail> windowListDetails; // what each read asked for
    QList<QRectF> captures;
    std::function<void()> resignActive;
    std::function<void()> globalMouseDown;
    int clipboardClears = 0;
    QList<QByteArray> clipboardWrites; // every image written, JPEG data
    QByteArray clipboardImage;         // what the clipboard holds now
    QList<const QWidget*> statusLevelWindows; // every applyStatusWindowLevel, in order
    QList<const QWidget*> activations;        // every activate, in order

    QList<ScreenInfo> screens() override { return screenList; }
    QPointF mouseLocation() override { return mouse; }
    QList<WindowInfo> onScreenWindows(WindowDetail detail = WindowDetail::Full) override;
    QPoint primaryOrigin() override { return primaryQtOrigin; }
    qsizetype onScreenWindowCount() override { return windows.size(); }
    QImage capture(const QRectF& globalTopLeftPoints) override;
    void write(const QString& line) override { logLines << line; }
    int runModal(const AlertSpec& spec) override
    {
        alertsShown << spec;
        if (whileAlertShown)
            std::exchange(whileAlertShown, nullptr)();
        return alertAnswer;
    }
    bool openURL(const QString& url) override { urlsOpened << url; return true; }
    void openScreenRecordingSettings() override { ++screenRecordingSettingsOpened; }
    void onResignActive(std::function<void()> h) override { resignActive = std::move(h); }
    void onGlobalLeftMouseDown(std::function<void()> h) override { globalMouseDown = std::move(h); }
    bool needsScreenRecordingTest() override { return needsTest; }
    [[noreturn]] void exit(int status) override { throw ProcessExit(status); }
    void clearContents() override { ++clipboardClears; clipboardImage.clear(); }
    bool writeImage(const QByteArray& jpegData) override
    {
        clipboardWrites << jpegData;
        clipboardImage = jpegData;
        return true;
    }
    void applyStatusWindowLevel(QWidget* w) override { statusLevelWindows << w; }
    void activate(QWidget* w) override { activations << w; }
};

} // namespace zc
