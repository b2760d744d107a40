#pragma once
// The channel between the clipboard writer and its serving child: a stream
// socket that the child has as descriptor 3. The writer sends the image's
// length (8 bytes, little-endian) and the image; the child answers
// "ok <pid>\n" once it owns the clipboard, or "fail\n".
#include <QtGlobal>

#include <cstddef>

namespace zc::clipboard {

// The descriptor on which the serving child gets its data and answers.
constexpr int ChildChannel = 3;
// The longest the writer waits for the child to own the clipboard.
constexpr int HandOverMs = 2000;
// No image of a screen comes near this; a larger length is a broken channel.
constexpr quint64 MaxImageBytes = quint64(1) << 30;

// Milliseconds of a monotonic clock.
qint64 nowMs();
// What is left of a deadline of nowMs(), never below 0.
int remainingMs(qint64 deadline);
// Writes all of the data before the deadline; false when it could not.
bool writeAll(int fd, const char* data, size_t size, qint64 deadline);
// Blocking read of exactly `size` bytes; false at end of file or error.
bool readAll(int fd, char* data, size_t size);

} // namespace zc::clipboard
