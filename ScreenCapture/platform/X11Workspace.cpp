#include "platform/X11Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zc {

bool X11Workspace::openURL(const QString& url)
{
    // An argument vector, never a shell line: the URL can't become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

namespace {

// Whether a settings module of Plasma's System Settings is installed: its
// plugin under Qt's plugin folders (Plasma 5's under Qt 5's).
bool plasmaModuleInstalled(const QString& module)
{
    const QString relative = QStringLiteral("/plasma/kcms/systemsettings/") + module + QStringLiteral(".so");
    for (const QString& dir : QCoreApplication::libraryPaths()) {
        QString qt5 = dir;
        qt5.replace(QStringLiteral("/qt6/"), QStringLiteral("/qt5/"));
        if (QFileInfo::exists(dir + relative) || QFileInfo::exists(qt5 + relative))
            return true;
    }
    return false;
}

struct SettingsApp {
    const char* desktop; // as XDG_CURRENT_DESKTOP names it
    QStringList programs;
    QStringList arguments;
};

} // namespace

void X11Workspace::openScreenRecordingSettings()
{
    // Plasma's page of what each application may do (screen capture among
    // it), under its newer name or its older; else System Settings' start.
    QStringList plasmaArguments;
    for (const QString& module : {QStringLiteral("kcm_app-permissions"), QStringLiteral("kcm_flatpak")})
        if (plasmaModuleInstalled(module)) {
            plasmaArguments = {module};
            break;
        }
    QList<SettingsApp> apps = {
        {"GNOME", {QStringLiteral("gnome-control-center")}, {QStringLiteral("sharing")}},
        {"KDE", {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")}, plasmaArguments},
        {"XFCE", {QStringLiteral("xfce4-settings-manager")}, {}},
    };
    // The running desktop's own settings first (the first it names leads).
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (auto desktop = desktops.rbegin(); desktop != desktops.rend(); ++desktop)
        for (qsizetype i = 0; i < apps.size(); ++i)
            if (desktop->compare(QLatin1String(apps[i].desktop), Qt::CaseInsensitive) == 0) {
                apps.move(i, 0);
                break;
            }
    for (const SettingsApp& app : apps)
        for (const QString& program : app.programs) {
            const QString path = QStandardPaths::findExecutable(program);
            if (!path.isEmpty() && QProcess::startDetached(path, app.arguments))
                return;
        }
    sysLog(QStringLiteral("no desktop privacy settings found"));
}

} // namespace zc
