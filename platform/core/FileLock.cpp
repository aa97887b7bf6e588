#include "FileLock.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace plat {
namespace {

// Should the timer's signal reach the thread just before it enters flock, the
// signal comes again after this long, so that the wait ends all the same.
constexpr std::chrono::milliseconds kRepeat{10};

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason));
}

[[noreturn]] void fail(const QString &path, int err)
{
    fail(path, QString::fromLocal8Bit(std::strerror(err)));
}

QString notARegularFile(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFLNK:
        return QStringLiteral("It is a symbolic link, not a regular file.");
    case S_IFDIR:
        return QStringLiteral("It is a folder, not a regular file.");
    case S_IFIFO:
        return QStringLiteral("It is a named pipe, not a regular file.");
    case S_IFSOCK:
        return QStringLiteral("It is a socket, not a regular file.");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("It is a device, not a regular file.");
    default:
        return QStringLiteral("It is not a regular file.");
    }
}

// What stands in the lock file's place says more than the error of its open
// ("Too many levels of symbolic links" for a link).
[[noreturn]] void failToOpen(const QString &path, int err)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(path, notARegularFile(st.st_mode));
    fail(path, err);
}

// On a network folder (NFS) flock is a lock on the whole file, which is
// exclusive only for a descriptor open for writing; nothing is ever written.
// A lock file that this user may not write (another user's, left read-only)
// is opened for reading, which serves wherever flock is the system's own.
int openExisting(const QByteArray &name)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(name.constData(), O_RDWR | flags);
    if (fd >= 0 || (errno != EACCES && errno != EROFS))
        return fd;
    return ::open(name.constData(), O_RDONLY | flags);
}

// A link in the lock file's place is refused rather than followed, so that
// nobody who may write the folder can make a writer create or lock a file
// elsewhere. Anything else but a regular file is refused too: the open does
// not wait (a named pipe would keep it until a writer came), and flock heeds
// no O_NONBLOCK, so the flag may stay.
int openLockFile(const QString &path, mode_t permissions)
{
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, permissions);
        if (made >= 0) {
            if (::fchmod(made, permissions) != 0) {
                const int err = errno;
                ::close(made);
                fail(path, err);
            }
            return made;
        }
        if (errno != EEXIST)
            failToOpen(path, errno);
        const int opened = openExisting(name);
        if (opened >= 0) {
            struct stat st {};
            if (::fstat(opened, &st) != 0) {
                const int err = errno;
                ::close(opened);
                fail(path, err);
            }
            if (!S_ISREG(st.st_mode)) {
                ::close(opened);
                fail(path, notARegularFile(st.st_mode));
            }
            return opened;
        }
        // Removed by hand between the two opens: make it again.
        if (errno != ENOENT)
            failToOpen(path, errno);
    }
}

// A lock file renamed away or removed while its lock was awaited locks
// nobody out any more: the file now at the path is the one that counts.
bool stillAtPath(int fd, const QString &path)
{
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        fail(path, errno);
    struct stat there {};
    if (::lstat(QFile::encodeName(path).constData(), &there) != 0) {
        if (errno == ENOENT)
            return false;
        fail(path, errno);
    }
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// The signal that ends a wait for the lock. Its handler does nothing; set
// without SA_RESTART, it makes the waiting flock return with EINTR.
int wakeSignal(const QString &path)
{
    static const int signal = [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        const int s = SIGRTMIN + 3;
        return ::sigaction(s, &action, nullptr) == 0 ? s : -errno;
    }();
    if (signal < 0)
        fail(path, -signal);
    return signal;
}

timespec timespecOf(std::chrono::nanoseconds d)
{
    return {time_t(d.count() / 1000000000), long(d.count() % 1000000000)};
}

// A waiter blocked in flock is woken the moment the lock is let go; one that
// polled could miss every such moment for the whole wait. flock has no time
// limit of its own: a timer that signals this thread alone interrupts it.
class WaitLimit {
public:
    WaitLimit(const QString &path, std::chrono::milliseconds wait)
    {
        const int signal = wakeSignal(path);
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, signal);
        pthread_sigmask(SIG_UNBLOCK, &wake, &m_mask);
        sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event.sigev_notify_thread_id = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) {
            const int err = errno;
            pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
            fail(path, err);
        }
        itimerspec times {};
        times.it_value = timespecOf(wait);
        times.it_interval = timespecOf(kRepeat);
        if (::timer_settime(m_timer, 0, &times, nullptr) != 0) {
            const int err = errno;
            release();
            fail(path, err);
        }
    }
    WaitLimit(const WaitLimit &) = delete;
    WaitLimit &operator=(const WaitLimit &) = delete;
    ~WaitLimit() { release(); }

private:
    // A signal that came before the timer went is taken while it is still
    // unblocked, so none stays behind for the thread.
    void release()
    {
        ::timer_delete(m_timer);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }

    sigset_t m_mask;
    timer_t m_timer;
};

// Waits for the lock of fd until end; the limit is made on the first wait
// and serves every file locked in the same one.
bool lockUntil(int fd, const QString &path, std::chrono::steady_clock::time_point end, std::optional<WaitLimit> &limit)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        fail(path, errno);
    // What is left of the wait: an earlier file of it may have taken some.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero())
        return false;
    if (!limit)
        limit.emplace(path, left);
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            fail(path, errno);
        // Another signal may have come: only the clock tells.
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

} // namespace

std::optional<FileLock> FileLock::take(const QString &path, mode_t permissions, std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    std::optional<WaitLimit> limit;
    for (;;) {
        FileLock lock(openLockFile(path, permissions));
        if (!lockUntil(lock.m_fd, path, end, limit))
            return std::nullopt;
        if (stillAtPath(lock.m_fd, path))
            return lock;
        // Replaced during the wait: the new file's lock, within the same wait.
    }
}

FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock::~FileLock()
{
    // Closing the only descriptor of the open file releases its lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace plat
