#pragma once
// The application delegate: the launch, the hand-over of a request to the
// capture window, and the cancel when the application loses the focus.
#include "editor/LaunchValues.h"
#include "editor/RequestValues.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QTextEdit;

namespace zc {

class Popover;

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

    // Launch steps 6 to 8: the request from the arguments and the parameter
    // file; sets and clears g_bServerMode as it goes.
    Request buildRequest(const QStringList& arguments);

    // Hands one request to the editor. Main thread only.
    void runInMain(const Request& request);

    void onKillFocusEvent();

    // Percent escapes decoded as UTF-8; none when they are not UTF-8.
    static std::optional<QString> decodeString(const QString& text);

    // The text field's command hook: a newline command inserts a line break.
    bool control(QObject* control, QTextEdit* textView, const QString& command);

    void applicationWillTerminate() {}

    // Created on first request, transient; nothing shows it in a capture run.
    Popover* popover();

private:
    Popover* m_popover = nullptr;
};

// A transient popover: it closes when the user clicks outside it.
class Popover {
public:
    int behavior = 1;
    bool isShown() const { return m_shown; }
    void show() { m_shown = true; }
    void close() { m_shown = false; }

private:
    bool m_shown = false;
};

} // namespace zc
