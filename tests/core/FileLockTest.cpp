// The lock between processes on a lock file of its own. Two open files of one
// lock file conflict like two processes do, so most of it shows in one
// process.
#include "platform/core/Errors.h"
#include "platform/core/FileLock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <thread>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class FileLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    static mode_t Bits(const QString &file)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    }

    // How this process has the file open (O_RDONLY, O_RDWR), -1 when not.
    static int OpenMode(const QString &file)
    {
        const QString wanted = QFileInfo(file).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted) {
                const int flags = ::fcntl(fd.toInt(), F_GETFL);
                return flags < 0 ? -1 : flags & O_ACCMODE;
            }
        }
        return -1;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(".store.lock");
};

TEST_F(FileLock, OneHolderAtATimeAndTheFileStays)
{
    std::optional<plat::FileLock> first = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(plat::FileLock::take(path, 0600, 50ms).has_value()) << "held by the first";
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(path)) << "a released lock keeps its file";
    EXPECT_TRUE(plat::FileLock::take(path, 0600, 0ms).has_value()) << "released with its holder";
}

TEST_F(FileLock, AWaiterHasTheLockOnceItsHolderLetsGo)
{
    std::optional<plat::FileLock> first = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(first.has_value());
    std::thread holder([&] {
        std::this_thread::sleep_for(100ms);
        first.reset();
    });
    const std::optional<plat::FileLock> second = plat::FileLock::take(path, 0600, 60s);
    holder.join();
    EXPECT_TRUE(second.has_value());
}

// The wait is ended by a signal to the waiting thread, which the thread may
// have blocked.
TEST_F(FileLock, AWaitRunsOutWhereTheThreadBlocksSignalsAndLeavesItsMaskAsItWas)
{
    const std::optional<plat::FileLock> first = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(first.has_value());
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &all, &before), 0);
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    const bool taken = plat::FileLock::take(path, 0600, 50ms).has_value();
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &before, &after);
    EXPECT_FALSE(taken);
    std::string changed;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&blocked, s) != sigismember(&after, s))
            changed += ' ' + std::to_string(s);
    EXPECT_EQ(changed, "") << "signals whose blocking changed";
}

TEST_F(FileLock, ANewLockFileGetsTheBitsGivenAndAnOldOneKeepsItsOwn)
{
    const mode_t mask = ::umask(077);
    const std::optional<plat::FileLock> made = plat::FileLock::take(path, 0644, 0ms);
    ::umask(mask);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(Bits(path), mode_t(0644)) << "the umask does not narrow them";

    const QString old = dir.filePath(".old.lock");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0444), 0);
    EXPECT_TRUE(plat::FileLock::take(old, 0666, 0ms).has_value()) << "a lock file that may only be read serves";
    EXPECT_EQ(Bits(old), mode_t(0444));
}

// A named pipe would keep the open waiting for a writer; a hang fails by
// the test's time limit.
TEST_F(FileLock, ALockFileThatCannotBeOpenedFailsWithItsName)
{
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QFile::link(elsewhere, path));
    const QString pipe = dir.filePath(".pipe.lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(".folder.lock");
    ASSERT_TRUE(QDir(dir.path()).mkdir(".folder.lock"));
    const struct {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"a missing folder", dir.filePath("no-such-folder/.store.lock"), "No such file or directory"},
        {"a link in its place", path, "It is a symbolic link, not a regular file."},
        {"a named pipe in its place", pipe, "It is a named pipe, not a regular file."},
        {"a folder in its place", folder, "It is a folder, not a regular file."},
    };
    for (const auto &c : cases) {
        QString message = QStringLiteral("<no error>");
        try {
            plat::FileLock::take(c.path, 0600, 0ms);
        } catch (const plat::EFCreateError &e) {
            message = e.message();
        }
        EXPECT_EQ(message, QStringLiteral("Cannot create file \"%1\". %2").arg(c.path, c.reason)) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "the link was not followed";
}

// flock on a network folder is exclusive only for a descriptor open for
// writing; a lock file that this user may not write is opened for reading
// and still locks.
TEST_F(FileLock, ALockFileIsOpenForWritingWhereThisUserMayWriteItElseForReading)
{
    {
        const std::optional<plat::FileLock> made = plat::FileLock::take(path, 0600, 0ms);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(OpenMode(path), O_RDWR) << "a new lock file";
    }
    {
        const std::optional<plat::FileLock> existing = plat::FileLock::take(path, 0600, 0ms);
        ASSERT_TRUE(existing.has_value());
        EXPECT_EQ(OpenMode(path), O_RDWR) << "an existing one";
    }

    // Root may write any file: the read-only case runs as "nobody".
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            try {
                const std::optional<plat::FileLock> readOnly = plat::FileLock::take(path, 0600, 0ms);
                if (!readOnly)
                    _exit(3);
                if (OpenMode(path) != O_RDONLY)
                    _exit(4);
                if (plat::FileLock::take(path, 0600, 0ms).has_value())
                    _exit(5);   // locked nobody out
            } catch (const plat::EFCreateError &e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(6);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A backup or sync tool that rewrites the folder by rename, or a user who
// deletes the hidden file, replaces the lock file while a writer waits for
// it. The waiter must then wait for whoever holds the new file.
TEST_F(FileLock, AWaiterWhoseLockFileWasReplacedHasTheLockOnlyOnceTheNewFilesHolderLetsGo)
{
    std::optional<plat::FileLock> first = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(first.has_value());
    const unsigned long long oldFile = testsupport::inodeOf(path);
    std::atomic<bool> done{false};
    bool had = false;
    bool heldAtPath = false;
    QString error;
    std::thread waiter([&] {
        try {
            const std::optional<plat::FileLock> lock = plat::FileLock::take(path, 0600, 60s);
            had = lock.has_value();
            heldAtPath = had && !plat::FileLock::take(path, 0600, 0ms).has_value();
        } catch (const plat::EFCreateError &e) {
            error = e.message();
        }
        done = true;
    });
    const auto joined = qScopeGuard([&] {
        first.reset();
        if (waiter.joinable())
            waiter.join();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::lockAwaited(oldFile); }, 20000));

    ASSERT_TRUE(QFile::rename(path, path + ".old"));
    std::optional<plat::FileLock> second = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(second.has_value()) << "the new file is free";
    const unsigned long long newFile = testsupport::inodeOf(path);
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done || testsupport::lockAwaited(newFile); }, 20000));
    EXPECT_FALSE(done) << "the waiter took the lock of a file no longer at the path";

    second.reset();
    waiter.join();
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(had);
    EXPECT_TRUE(heldAtPath) << "the waiter held the file at the path";
}

} // namespace
