// Atomic file writes (the result file, the saved image): the target is
// replaced whole or not at all, a full disk keeps the old file and says so,
// only regular files are replaced, and a read-only file in a folder we may
// write is replaced like any other.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zc::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Runs `body` in a child process (as `uid` when it is not -1) and returns
// what it reports: "" when every check there held.
QString inChild(uid_t uid, const std::function<QString()>& body)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        QString report;
        if (uid != uid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            report = QStringLiteral("cannot become %1").arg(uid);
        else
            report = body();
        const QByteArray bytes = report.toUtf8();
        if (write(pipeFds[1], bytes.constData(), size_t(bytes.size())) < 0)
            _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, n);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child ended with status %1").arg(status);
    return QString::fromUtf8(out);
}

// A small file system of our own, unmounted however the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const QString& at) : m_at(local(at))
    {
        m_mounted = mount("tmpfs", m_at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_at.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    std::string m_at;
    bool m_mounted = false;
};

// Fills the file system that holds `folder` up to the last byte.
void fill(const QString& folder)
{
    const int fd = open(local(folder + QStringLiteral("/filler")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    while (write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    while (write(fd, block.constData(), 1) > 0) {
    }
    close(fd);
}

} // namespace

TEST(Files, ReplacesTheTargetWholeAndLeavesNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The longest name a folder holds: the temporary name must fit too.
    const QString longest = QString(255 - 5, QLatin1Char('n')) + QStringLiteral(".json");
    struct Case { const char* what; QString name; };
    const Case cases[] = {{"a new file", QStringLiteral("r.json")}, {"a 255-character name", longest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        for (const QByteArray& data : {QByteArray(100000, '#'), QByteArray("{\"Type\": 1}\n"), QByteArray()}) {
            QString error;
            EXPECT_TRUE(writeFileAtomically(path, data, &error)) << error.toStdString();
            EXPECT_EQ(readAll(path), data);
            EXPECT_EQ(entries(dir.path()), QStringList{c.name});
        }
        QFile::remove(path);
    }

    // Through a symbolic link the file it points at is replaced; the link stays.
    const QString file = dir.filePath(QStringLiteral("real.json"));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(writeFileAtomically(link, "new"));
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("link.json"), QStringLiteral("real.json")}));
}

TEST(Files, RefusesToReplaceWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(local(fifo).c_str(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifoLink = dir.filePath(QStringLiteral("fifo-link"));
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    struct Case { const char* what; QString path; mode_t type; };
    std::vector<Case> cases = {{"a FIFO", fifo, S_IFIFO}, {"a folder", folder, S_IFDIR}, {"a link to a FIFO", fifoLink, S_IFIFO}};
    // A device node of our own (a twin of /dev/null), where we may make one.
    const QString device = dir.filePath(QStringLiteral("null"));
    if (mknod(local(device).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"a character device", device, S_IFCHR});
    const QStringList before = entries(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(writeFileAtomically(c.path, "{}", &error));
        EXPECT_FALSE(error.isEmpty());
        struct stat info {};
        ASSERT_EQ(stat(local(c.path).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        EXPECT_EQ(entries(dir.path()), before);
    }
}

TEST(Files, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = "{\n    \"Type\": 2\n}\n";
    const QByteArray big(128 * 1024, '#');

    // A file system that is full to the last byte (a small one of our own).
    {
        const QString disk = dir.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkdir(disk));
        SmallDisk small(disk);
        if (small.mounted()) {
            const QString path = disk + QStringLiteral("/r.json");
            ASSERT_TRUE(writeFileAtomically(path, old));
            fill(disk);
            // A result file's few hundred bytes, which a buffered writer only
            // sends at its close, and a large image.
            for (const QByteArray& data : {QByteArray(300, ' '), big}) {
                SCOPED_TRACE(data.size());
                QString error;
                EXPECT_FALSE(writeFileAtomically(path, data, &error));
                EXPECT_EQ(error, QString::fromLocal8Bit(strerror(ENOSPC)));
                EXPECT_EQ(readAll(path), old);
                EXPECT_EQ(entries(disk), (QStringList{QStringLiteral("filler"), QStringLiteral("r.json")}));
            }
        } else {
            std::printf("no tmpfs of our own here (%s): only the file size limit is tried\n", strerror(errno));
        }
    }

    // A file size limit that the write runs into (any user may set one).
    const QString path = dir.filePath(QStringLiteral("limited.json"));
    ASSERT_TRUE(writeFileAtomically(path, old));
    const QString report = inChild(uid_t(-1), [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        if (writeFileAtomically(path, big, &error))
            return QStringLiteral("the write past the limit succeeded");
        return error.isEmpty() ? QStringLiteral("no reason given") : QString();
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("disk"), QStringLiteral("limited.json")}));
}

// Run as an unprivileged user: to root every file is writable.
TEST(Files, AReadOnlyFileIsReplacedOnlyAnUnwritableFolderFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    ASSERT_EQ(chmod(local(dir.path()).c_str(), 0755), 0);
    const QString writable = dir.filePath(QStringLiteral("writable"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(writable));
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString readOnly = writable + QStringLiteral("/r.json");
    const QString inLocked = locked + QStringLiteral("/r.json");
    for (const QString& file : {readOnly, inLocked}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(chmod(local(readOnly).c_str(), 0444), 0);
    ASSERT_EQ(chmod(local(inLocked).c_str(), 0666), 0); // the file would take a write; its folder not
    if (root) {
        for (const QString& p : {writable, readOnly, inLocked})
            ASSERT_EQ(chown(local(p).c_str(), nobody, nobody), 0);
    } else {
        ASSERT_EQ(chmod(local(locked).c_str(), 0555), 0);
    }

    const QString report = inChild(root ? nobody : uid_t(-1), [&] {
        QStringList wrong;
        QString error;
        if (!writeFileAtomically(readOnly, "new", &error))
            wrong << QStringLiteral("read-only file not replaced: %1").arg(error);
        if (writeFileAtomically(inLocked, "new", &error))
            wrong << QStringLiteral("written in a folder we may not write");
        else if (error != QString::fromLocal8Bit(strerror(EACCES)))
            wrong << QStringLiteral("unwritable folder: %1").arg(error);
        return wrong.join(QStringLiteral("; "));
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(readAll(readOnly), QByteArray("new"));
    struct stat info {};
    ASSERT_EQ(stat(local(readOnly).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0444)) << "the replacement keeps the file's permissions";
    EXPECT_EQ(readAll(inLocked), QByteArray("old"));
    EXPECT_EQ(entries(writable), QStringList{QStringLiteral("r.json")});
    EXPECT_EQ(entries(locked), QStringList{QStringLiteral("r.json")});
    chmod(local(locked).c_str(), 0755);
}

} // namespace zc::test
