/*
 * Moves one image from the clipboard writer to its serving child over a stream socket. sendImage
 * puts the length into eight header bytes and, where it can, attaches a memory file's descriptor
 * to them; otherwise the image follows the header through the socket. receiveImage mirrors this:
 * it takes header and descriptor in one call, checks the length, then maps the file or reads the
 * stream. Both ends share HeaderMessage and the byte order of putLength and lengthOf, so these
 * must change together.
 */
#include "platform/X11ClipboardChannel.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zc::clipboard {

qint64 nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int remainingMs(qint64 deadline)
{
    const qint64 left = deadline - nowMs();
    // Clamped at 0 because poll takes a negative timeout as "wait for ever".
    return left > 0 ? int(left) : 0;
}

bool writeAll(int fd, const char* data, size_t size, qint64 deadline)
{
    while (size > 0) {
        // With MSG_NOSIGNAL a child that has gone shows up as an error here instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, remainingMs(deadline)) <= 0)
            return false;
    }
    return true;
}

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Lowest byte first: 300 (0x012c) becomes 2c 01 and six zeros. lengthOf starts at the last byte,
// so it reaches 1, then 1 * 256 + 44 = 300.
static void putLength(unsigned char* header, quint64 size)
{
    for (int i = 0; i < 8; ++i, size >>= 8)
        header[i] = static_cast<unsigned char>(size & 0xff);
}

static quint64 lengthOf(const unsigned char* header)
{
    quint64 size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | header[i];
    return size;
}

// A memory file holding the image; -1 where none can be made.
static int memoryFileOf(const QByteArray& image)
{
    const int fd = memfd_create("zavelo-clipboard", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char* data = image.constData();
    size_t left = size_t(image.size());
    while (left > 0) {
        // Writing leaves the file offset at the end; no rewind is needed, as the receiver maps
        // from offset 0.
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        data += n;
        left -= size_t(n);
    }
    return fd;
}

// The header's eight bytes with room for one descriptor beside them.
struct HeaderMessage {
    unsigned char header[8];
    iovec part{header, sizeof header};
    // Aligned because the CMSG macros treat this buffer as a cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    HeaderMessage()
    {
        msg.msg_iov = &part;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    // msg and part point into this very object, so a copy would refer to the original's buffers.
    HeaderMessage(const HeaderMessage&) = delete;
    HeaderMessage& operator=(const HeaderMessage&) = delete;
};

bool sendImage(int socket, const QByteArray& image, qint64 deadline)
{
    HeaderMessage m;
    unsigned char* header = m.header;
    putLength(header, quint64(image.size()));
    const int file = memoryFileOf(image);
    if (file < 0)
        return writeAll(socket, reinterpret_cast<const char*>(header), sizeof m.header, deadline)
            && writeAll(socket, image.constData(), size_t(image.size()), deadline);

    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &file, sizeof file);
    ssize_t sent;
    do
        sent = sendmsg(socket, &m.msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    // The message in flight keeps its own reference to the file, so our descriptor can go whether
    // or not the send succeeded.
    close(file);
    // Eight bytes always fit an empty socket buffer; the rest, if any, as usual.
    return sent > 0
        && writeAll(socket, reinterpret_cast<const char*>(header) + sent, sizeof m.header - size_t(sent), deadline);
}

std::optional<QByteArray> receiveImage(int socket)
{
    HeaderMessage m;
    unsigned char* header = m.header;
    msghdr& msg = m.msg;
    ssize_t got;
    do
        got = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    int file = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int)))
            std::memcpy(&file, CMSG_DATA(c), sizeof file);
    const bool headerRead = readAll(socket, reinterpret_cast<char*>(header) + got, sizeof m.header - size_t(got));
    const quint64 size = lengthOf(header);
    // Checked before the size is used for an allocation or a mapping.
    if (!headerRead || size == 0 || size > MaxImageBytes) {
        if (file >= 0)
            close(file);
        return std::nullopt;
    }
    if (file < 0) {
        QByteArray image(qsizetype(size), Qt::Uninitialized);
        if (!readAll(socket, image.data(), size_t(size)))
            return std::nullopt;
        return image;
    }
    struct stat st {};
    void* mapped = MAP_FAILED;
    // The sizes must match: touching pages beyond the file's end would raise SIGBUS.
    if (fstat(file, &st) == 0 && quint64(st.st_size) == size)
        mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, file, 0);
    close(file);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    // The array only points at the mapping, which outlives the closed descriptor and must stay for
    // as long as any copy of the array is used.
    return QByteArray::fromRawData(static_cast<const char*>(mapped), qsizetype(size));
}

} // namespace zc::clipboard
