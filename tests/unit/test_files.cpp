// Atomic file writes (the result file, the saved image): the target is
// replaced whole or not at all, a full disk keeps the old file and says so,
// only regular files are replaced, a read-only file in a folder we may
// write is replaced like any other, a process killed while it writes
// leaves nothing behind, and where the file system refuses unnamed files
// or links the write still holds to all of that but the kill.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// The wait status of `body` run in a child process, which ends with status
// 0 when the body returns.
int statusOfChild(const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Ends this process with SIGKILL, as a kill -9 from outside would.
extern "C" void killThisProcess(int) { kill(getpid(), SIGKILL); }

// The file size limit stops a write past `bytes`, and its signal kills the
// process there and then: no handler, no clean-up.
void killWhenAWriteReaches(rlim_t bytes)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, killThisProcess);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// What this process's kernel is made to refuse, as a file system without
// the feature would.
enum class Refuse { UnnamedFiles, Links };

// Installs a seccomp filter on this process: open() with O_TMPFILE fails
// with EOPNOTSUPP, or every linkat() with EPERM. False where it cannot.
bool refuseFromNowOn(Refuse what)
{
#if defined(__x86_64__)
    const unsigned tmpfileBit = O_TMPFILE & ~O_DIRECTORY;
    const sock_filter openatOnly[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])), // the flags' low word
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_filter linkatOnly[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{};
    if (what == Refuse::UnnamedFiles)
        program = {static_cast<unsigned short>(std::size(openatOnly)), const_cast<sock_filter*>(openatOnly)};
    else
        program = {static_cast<unsigned short>(std::size(linkatOnly)), const_cast<sock_filter*>(linkatOnly)};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    (void)what;
    return false;
#endif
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

namespace zc::test {

TEST(Files, AProcessKilledInTheMiddleOfItsWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder of a test run, and a file system of our own where we may
    // mount one (tmpfs holds unnamed files in memory).
    QStringList folders{dir.path()};
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    SmallDisk small(disk);
    if (small.mounted())
        folders << disk;
    else
        std::printf("no tmpfs of our own here (%s): only the test folder is tried\n", strerror(errno));
    const QByteArray big(200 * 1024, '#');
    for (const QString& folder : folders) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(testing::Message() << folder.toStdString() << (replacing ? ": replacing a file" : ": a new file"));
            const QString path = folder + QStringLiteral("/shot.png");
            QFile::remove(path);
            if (replacing) {
                ASSERT_TRUE(writeFileAtomically(path, "old"));
            }
            const QStringList before = entries(folder);
            const int status = statusOfChild([&] {
                killWhenAWriteReaches(64 * 1024);
                writeFileAtomically(path, big);
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            EXPECT_EQ(entries(folder).join(u' '), before.join(u' '));
            if (replacing) {
                EXPECT_EQ(readAll(path), QByteArray("old"));
            }
        }
    }
}

// Where the file system has no unnamed files, or no links (through a
// seccomp filter in a child process): the target is still replaced whole
// with its permissions, and a failed write still leaves the old file alone.
TEST(Files, WithoutUnnamedFilesOrLinksTheWriteStillHolds)
{
    for (const Refuse what : {Refuse::UnnamedFiles, Refuse::Links}) {
        SCOPED_TRACE(what == Refuse::UnnamedFiles ? "no unnamed files" : "no links");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString fresh = dir.filePath(QStringLiteral("new.json"));
        const QString kept = dir.filePath(QStringLiteral("kept.json"));
        ASSERT_TRUE(writeFileAtomically(kept, "old"));
        ASSERT_EQ(chmod(local(kept).c_str(), 0640), 0);
        const QString report = inChild(uid_t(-1), [&] {
            if (!refuseFromNowOn(what))
                return QStringLiteral("skip: no seccomp filter here");
            QStringList wrong;
            // The filter holds: what it refuses is refused.
            const int probe = open(local(dir.path()).c_str(), O_TMPFILE | O_WRONLY, 0600);
            if (what == Refuse::UnnamedFiles && (probe >= 0 || errno != EOPNOTSUPP))
                wrong << QStringLiteral("O_TMPFILE still allowed");
            if (probe >= 0)
                close(probe);
            QString error;
            if (!writeFileAtomically(fresh, "new", &error))
                wrong << QStringLiteral("a new file: %1").arg(error);
            if (!writeFileAtomically(kept, "newer", &error))
                wrong << QStringLiteral("a replacement: %1").arg(error);
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 * 1024, 16 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            if (writeFileAtomically(kept, QByteArray(64 * 1024, '#'), &error))
                wrong << QStringLiteral("the write past the limit succeeded");
            return wrong.join(QStringLiteral("; "));
        });
        if (report.startsWith(QStringLiteral("skip:")))
            GTEST_SKIP() << report.toStdString();
        EXPECT_EQ(report, QString());
        EXPECT_EQ(readAll(fresh), QByteArray("new"));
        EXPECT_EQ(readAll(kept), QByteArray("newer"));
        struct stat info {};
        ASSERT_EQ(stat(local(kept).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
        EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("kept.json"), QStringLiteral("new.json")}));
    }
}

} // namespace zc::test
