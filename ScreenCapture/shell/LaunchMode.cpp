#include "shell/LaunchMode.h"

#include "editor/RequestValues.h"
#include "platform/X11Screens.h"
#include "shell/AppDelegate.h"

#include <QtGlobal>

#include <optional>

namespace zc {

// The fields of a local launch, read as AppDelegate::buildRequest does: the
// last argument holding the keyword supplies them, and a local launch needs
// one of ten fields or more that starts with it.
static std::optional<QStringList> localFields(const QStringList& arguments)
{
    QStringList fields;
    bool local = false;
    for (const QString& arg : arguments) {
        if (!arg.contains(QStringLiteral("startfromlocal,")))
            continue;
        fields = arg.split(u',');
        if (fields.size() >= 10 && fields[0] == QStringLiteral("startfromlocal"))
            local = true;
    }
    return local ? std::optional<QStringList>(fields) : std::nullopt;
}

bool isAutomaticLaunch(const QStringList& arguments)
{
    const std::optional<QStringList> fields = localFields(arguments);
    if (!fields || fields->size() < 6)
        return false;
    const int flag = intOfText(fields->at(5));
    return flag == 1 || flag == 2;
}

QtPlatform qtPlatformFor(bool oneShot, const QStringList& arguments)
{
    if (!oneShot || !isAutomaticLaunch(arguments) || qEnvironmentVariableIntValue("ZC_FULL_START") == 1)
        return QtPlatform::X11;
    // The request is read again, with its log lines, once the platform is in.
    const Request request = AppDelegate::localRequest(*localFields(arguments));
    // An ignored request captures nothing and waits for the focus to move,
    // which only Qt's X platform follows.
    if (AppDelegate::isIgnored(request) || !readScreensWithoutQt())
        return QtPlatform::X11;
    const std::optional<QString> mark = requestText(request, QStringLiteral("SetWatermarkTextValue"));
    return mark && !mark->isEmpty() ? QtPlatform::MinimalWithFonts : QtPlatform::Minimal;
}

bool grabsScreenAtOnce(bool oneShot, const QStringList& arguments)
{
    if (!oneShot || isAutomaticLaunch(arguments) || qEnvironmentVariableIntValue("ZC_FULL_START") == 1)
        return false;
    const std::optional<QStringList> fields = localFields(arguments);
    if (!fields)
        return false;
    const Request request = AppDelegate::localRequest(*fields);
    return !AppDelegate::isIgnored(request) && requestInt(request, QStringLiteral("AutoCaptureFlag")) % 10 != 3;
}

const char* qpaName(QtPlatform platform)
{
    switch (platform) {
    case QtPlatform::Minimal:
        return "minimal";
    case QtPlatform::MinimalWithFonts:
        return "minimal:enable_fonts";
    case QtPlatform::X11:
        break;
    }
    return "xcb";
}

} // namespace zc
