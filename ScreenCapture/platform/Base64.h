#pragma once
// Base64 of a whole screen's JPEG (megabytes) on several threads: the same
// text as QByteArray::toBase64(), in a fraction of the time.
#include <QByteArray>

namespace zc {

QByteArray toBase64(const QByteArray& data);

} // namespace zc
