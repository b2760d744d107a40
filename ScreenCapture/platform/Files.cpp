#include "platform/Files.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zc {

namespace {

bool failWith(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool failWithErrno(QString* error, int code) { return failWith(error, QString::fromLocal8Bit(strerror(code))); }

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, through any symbolic links; the path itself when
// nothing exists there yet (a dangling link is replaced by the file).
std::string resolveTarget(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    free(real);
    return out;
}

// A temporary name of fixed length, so that it fits the folder's name limit
// however long the target's own name is.
int createTemporary(const std::string& folder, std::string* name)
{
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed() ^ uint64_t(getpid()));
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/.zc-save-";
        for (int i = 0; i < 10; ++i)
            candidate += kAlphabet[random() % (sizeof kAlphabet - 1)];
        // 0666 less the umask, as any new file of ours.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *name = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    if (path.isEmpty())
        return failWith(error, QStringLiteral("No file name"));
    const std::string target = resolveTarget(QFile::encodeName(path).toStdString());

    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return failWith(error, QStringLiteral("Existing file %1 is not a regular file").arg(path));
    if (!exists && errno != ENOENT)
        return failWithErrno(error, errno);

    std::string temporary;
    const int fd = createTemporary(folderOf(target), &temporary);
    if (fd < 0)
        return failWithErrno(error, errno);
    // A failed write, flush or close (where some file systems report a full
    // disk) keeps the old file: the temporary one goes.
    auto abandon = [&](int code) {
        unlink(temporary.c_str());
        return failWithErrno(error, code);
    };
    if (exists)
        fchmod(fd, existing.st_mode & 07777); // the replacement keeps the file's permissions
    if (!writeAll(fd, data.constData(), size_t(data.size())) || fdatasync(fd) != 0) {
        const int code = errno;
        close(fd);
        return abandon(code);
    }
    if (close(fd) != 0)
        return abandon(errno);
    // The data is on disk before the name moves, so a crash leaves the old
    // file or the new one, never an empty one. The folder itself is not
    // synced: after a crash the old file may come back, which is whole too,
    // and the one-shot process ends right after this write.
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return abandon(errno);
    return true;
}

} // namespace zc
