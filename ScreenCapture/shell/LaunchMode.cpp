#include "shell/LaunchMode.h"

#include "editor/RequestValues.h"

namespace zc {

bool isAutomaticLaunch(const QStringList& arguments)
{
    // The last argument holding the keyword supplies the fields; a local
    // launch needs one of ten fields or more that starts with it.
    QStringList fields;
    bool local = false;
    for (const QString& arg : arguments) {
        if (!arg.contains(QStringLiteral("startfromlocal,")))
            continue;
        fields = arg.split(u',');
        if (fields.size() >= 10 && fields[0] == QStringLiteral("startfromlocal"))
            local = true;
    }
    if (!local || fields.size() < 6)
        return false;
    const int flag = intOfText(fields[5]);
    return flag == 1 || flag == 2;
}

} // namespace zc
