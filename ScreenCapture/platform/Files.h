#pragma once
#include <QByteArray>
#include <QString>

namespace zc {

// Writes to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so no reader ever sees half a file. The target
// is replaced whole whatever its own permissions: only a folder that may not
// be written fails. Something at the path that is not a regular file (a
// device, a FIFO, a folder) is refused and left alone; a symbolic link to a
// file replaces the file it points at. On failure (disk full included) the
// target is untouched, no temporary file is left and `error` holds the reason.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace zc
