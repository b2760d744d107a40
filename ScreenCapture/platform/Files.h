#pragma once
#include <QByteArray>
#include <QString>

namespace zc {

// Writes to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so no reader ever sees half a file. On failure
// the target is untouched and `error` holds the system's reason.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace zc
