#pragma once
#include <QByteArray>
#include <QString>

namespace zc {

// Writes to an unnamed file in the target's folder, flushes it to disk and
// only then gives it the target's name, so no reader ever sees half a file
// and a process that dies while it writes leaves nothing behind. (Where the
// folder's file system has no unnamed files, a named temporary file is
// written and renamed instead; that one stays if the process is killed.)
// The target is replaced whole whatever its own permissions, and keeps
// them: only a folder that may not be written fails. Something at the path
// that is not a regular file (a device, a FIFO, a folder) is refused and
// left alone; a symbolic link to a file replaces the file it points at. On
// failure (disk full included) the target is untouched, no temporary file
// is left and `error` holds the reason.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace zc
