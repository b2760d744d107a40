#pragma once
// The channel between the clipboard writer and its serving child: a stream
// socket that the child has as descriptor 3. The writer sends the image's
// length (8 bytes, little-endian) with a memory file holding the image, or,
// where no memory file can be made, the length and then the image itself;
// the child answers "ok <pid>\n" once it owns the clipboard, or "fail\n".
#include <QByteArray>
#include <QtGlobal>

#include <optional>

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

// The writer's side: false when the image could not be sent in time. A
// memory file spares the image's way through the socket, which the two
// processes would otherwise take in turns, a socket buffer at a time.
bool sendImage(int socket, const QByteArray& image, qint64 deadline);
// The child's side: the image, none when the channel broke or its length
// is out of bounds. An image sent in a memory file stays mapped for the
// rest of the process.
std::optional<QByteArray> receiveImage(int socket);

} // namespace zc::clipboard
