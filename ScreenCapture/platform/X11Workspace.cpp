#include "platform/X11Workspace.h"

#include <QProcess>
#include <QStandardPaths>

namespace zc {

bool X11Workspace::openURL(const QString& url)
{
    // An argument vector, never a shell line: the URL can't become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

void X11Workspace::openScreenRecordingSettings()
{
    struct Candidate { const char* program; QStringList args; };
    const Candidate candidates[] = {
        {"gnome-control-center", {QStringLiteral("sharing")}},
        {"systemsettings", {QStringLiteral("kcm_screenlocker")}},
        {"xfce4-settings-manager", {}},
    };
    for (const Candidate& cand : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(cand.program));
        if (!path.isEmpty() && QProcess::startDetached(path, cand.args))
            return;
    }
    sysLog(QStringLiteral("no desktop privacy settings found"));
}

} // namespace zc
