#include "platform/Files.h"

#include <QSaveFile>

namespace zc {

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    auto fail = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (file.write(data) != data.size()) {
        fail();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) // flushes, syncs and renames
        return fail();
    return true;
}

} // namespace zc
