#pragma once
// The application delegate: the launch, the hand-over of a request to the
// capture window, and the cancel when the application loses the focus.
#include "editor/LaunchValues.h"
#include "editor/RequestValues.h"
#include "shell/MainInterface.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTextEdit;

namespace zc {

class AppDelegate;
extern AppDelegate* g_appDelegate;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // The launch, with the process arguments (the program path first).
    // Ends the process with -3 without permission; else returns after the
    // request has been handed over.
    void applicationDidFinishLaunching(const QStringList& arguments);

    // What every run starts with, one capture or a server's many: the
    // focus observer, the start time, this delegate as g_appDelegate and
    // an empty result.
    void startRun();

    // Launch steps 6 to 8: the request from the arguments and the parameter
    // file; sets and clears g_bServerMode as it goes.
    Request buildRequest(const QStringList& arguments);

    // The request of a local launch's fields (padded to ten): the parameter
    // file's members, then the fields' values over them. It logs only what
    // readParameterFile logs, and nothing before the platform is installed.
    static Request localRequest(const QStringList& fields);

    // The parameter file's bytes: a regular file only (no FIFO, device or
    // folder), of at most kMaxParameterFileSize bytes; none otherwise.
    static constexpr qint64 kMaxParameterFileSize = 16 * 1024 * 1024;
    static std::optional<QByteArray> readParameterFile(const QString& path);

    // Hands one request to the editor, unless it is ignored. Main thread only.
    void runInMain(const Request& request);
    // A request whose CmdType is -1 starts nothing.
    static bool isIgnored(const Request& request);

    void onKillFocusEvent();

    // Percent escapes decoded as UTF-8; none when they are not UTF-8.
    static std::optional<QString> decodeString(const QString& text);

    // The text field's command hook: a newline command inserts a line break.
    bool control(QObject* control, QTextEdit* textView, const QString& command);

    void applicationWillTerminate() {}

    // The main-interface objects (shell/MainInterface.h). The popover, the
    // menu and the status item are made on first request and kept; the
    // view controller is none until set. Setters keep the new object and
    // release the one before; all go with the delegate.
    static AppDelegate* APP();
    ViewController* userViewController();
    void setUserViewController(ViewController* controller);
    Popover* popover();
    void setPopover(Popover* popover);
    QMenu* mainMenu();
    void setMainMenu(QMenu* menu);
    StatusItem* statusItem();
    void setStatusItem(StatusItem* item);

private:
    MainInterfaceObjects& interfaceObjects();
    std::unique_ptr<MainInterfaceObjects> m_interface;
};

} // namespace zc
