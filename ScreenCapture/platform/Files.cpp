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

// A name of fixed length for a temporary file in the folder, so that it
// fits the folder's name limit however long the target's own name is.
std::string temporaryName(const std::string& folder)
{
    thread_local std::mt19937_64 random = [] {
        std::random_device seed;
        return std::mt19937_64((uint64_t(seed()) << 32) ^ seed() ^ uint64_t(getpid()));
    }();
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.zc-save-";
    for (int i = 0; i < 10; ++i)
        name += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return name;
}

int createTemporary(const std::string& folder, std::string* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(folder);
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

// Gives the unnamed file `fd` the name `name`: directly where the caller
// may link any open file (CAP_DAC_READ_SEARCH), else through /proc. False
// with errno set.
bool linkUnnamed(int fd, const std::string& name)
{
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the written unnamed file at `target`. A new name is linked at once;
// an existing file is replaced by linking under a temporary name and
// renaming that over it (no call links over an existing name), so only a
// kill between those two calls can leave the complete copy behind.
bool linkInPlace(int fd, const std::string& target, bool exists)
{
    if (!exists) {
        if (linkUnnamed(fd, target))
            return true;
        if (errno != EEXIST)
            return false; // made meanwhile: replace it as below
    }
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(folderOf(target));
        if (linkUnnamed(fd, temporary))
            break;
        if (errno != EEXIST || attempt == 99)
            return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(temporary.c_str());
        errno = code;
        return false;
    }
    return true;
}

// Whether open() refused O_TMPFILE itself (a file system or kernel without
// it), rather than the folder.
bool unnamedRefused(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL; }

// The data written to `fd` and on disk, or errno set.
bool writeAndSync(int fd, const QByteArray& data)
{
    return writeAll(fd, data.constData(), size_t(data.size())) && fdatasync(fd) == 0;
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
    const std::string folder = folderOf(target);

    // An unnamed file in the target's folder: however the process ends
    // while it writes, nothing of it stays behind. 0666 less the umask, as
    // any new file of ours; a replacement keeps the file's permissions.
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        if (exists)
            fchmod(unnamed, existing.st_mode & 07777);
        // The data is on disk before the name moves, so a crash leaves the
        // old file or the new one, never an empty one. The folder itself is
        // not synced: after a crash the old file may come back, which is
        // whole too.
        if (!writeAndSync(unnamed, data)) {
            const int code = errno;
            close(unnamed);
            return failWithErrno(error, code);
        }
        const bool placed = linkInPlace(unnamed, target, exists);
        // A close that fails after the sync loses nothing.
        close(unnamed);
        if (placed)
            return true;
        // Written but not to be named here (no /proc for a process that may
        // not link open files, a file system without links): written again
        // below, which reports any fault of the folder itself.
    } else if (!unnamedRefused(errno)) {
        return failWithErrno(error, errno);
    }

    // Where the folder holds no unnamed files: a named temporary file, which
    // a process killed while it writes leaves behind.
    std::string temporary;
    const int fd = createTemporary(folder, &temporary);
    if (fd < 0)
        return failWithErrno(error, errno);
    // A failed write, flush or close (where some file systems report a full
    // disk) keeps the old file: the temporary one goes.
    auto abandon = [&](int code) {
        unlink(temporary.c_str());
        return failWithErrno(error, code);
    };
    if (exists)
        fchmod(fd, existing.st_mode & 07777);
    if (!writeAndSync(fd, data)) {
        const int code = errno;
        close(fd);
        return abandon(code);
    }
    if (close(fd) != 0)
        return abandon(errno);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return abandon(errno);
    return true;
}

} // namespace zc
