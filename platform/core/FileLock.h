#pragma once
// An exclusive advisory lock between processes (flock), taken on a lock file
// of its own rather than on the file it guards, which a save by rename
// replaces. The lock file is never removed: removing it while one process
// holds it would let the next lock a new file of the same name at once.
#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace plat {

class FileLock {
public:
    // Opens the lock file at path, making it when there is none with exactly
    // the permission bits given (the umask does not narrow them), and waits
    // up to wait for the lock; nullopt when another holder kept it so long.
    // Waiters block in the system, which wakes them as the lock is let go,
    // so none misses its turn for a pause of its own. The wait is ended by
    // the signal SIGRTMIN + 3 from a timer of the waiting thread; its
    // handler, set on the first wait, does nothing.
    // A lock file replaced or removed during the wait is not held: the file
    // at the path is locked anew, within the same wait.
    // The file is opened for reading and writing (flock on a network folder
    // needs that), for reading only where this user may not write it, so
    // that a lock file made by another user serves everyone who may read it;
    // nothing is ever written to it. A lock file that cannot be opened
    // or made (a folder that takes no new file), anything but a regular file
    // in its place, or a lock the system refuses raises EFCreateError
    // "Cannot create file "<path>". <reason>", path absolute, in native
    // separators; the reason for a link is "It is a symbolic link, not a
    // regular file.", for a named pipe "It is a named pipe, not a regular
    // file.".
    static std::optional<FileLock> take(const QString &path, mode_t permissions, std::chrono::milliseconds wait);

    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&) = delete;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();   // releases the lock; the file stays

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace plat
