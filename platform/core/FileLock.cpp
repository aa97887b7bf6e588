#include "FileLock.h"

#include "Errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr std::chrono::milliseconds kLongestPause{20};

[[noreturn]] void fail(const QString &path, int err)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                 QString::fromLocal8Bit(std::strerror(err))));
}

// A link in the lock file's place is refused rather than followed, so that
// nobody who may write the folder can make a writer create or lock a file
// elsewhere.
int openLockFile(const QString &path, mode_t permissions)
{
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int made = ::open(name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (made >= 0) {
            if (::fchmod(made, permissions) != 0) {
                const int err = errno;
                ::close(made);
                fail(path, err);
            }
            return made;
        }
        if (errno != EEXIST)
            fail(path, errno);
        const int opened = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (opened >= 0)
            return opened;
        // Removed by hand between the two opens: make it again.
        if (errno != ENOENT)
            fail(path, errno);
    }
}

} // namespace

std::optional<FileLock> FileLock::take(const QString &path, mode_t permissions, std::chrono::milliseconds wait)
{
    FileLock lock(openLockFile(path, permissions));
    const QDeadlineTimer deadline(wait);
    // The system's waiting lock has no time limit, so the lock is tried
    // again after pauses that grow up to a small bound.
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(lock.m_fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            fail(path, errno);
        if (deadline.hasExpired())
            return std::nullopt;
        std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(deadline.remainingTime())));
        pause = std::min(pause * 2, kLongestPause);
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
