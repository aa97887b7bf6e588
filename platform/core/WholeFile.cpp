#include "WholeFile.h"

#include "Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kMaxLinks = 40;           // as the kernel allows in one path
constexpr int kSuffixLength = 6;
constexpr qint64 kLeftoverAgeSeconds = 60;

QString reasonOf(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// One save: construct (follows the links to the file that is replaced),
// then run() once. Whatever run() leaves on failure (open descriptors, the
// temporary file) the destructor removes; after the rename nothing of the
// save is left but the file.
class Save {
public:
    Save(const QString &path, const QByteArray &bytes)
        : m_bytes(bytes), m_shown(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
    {
        m_target = resolveLinks(path);
        const QFileInfo target(m_target);
        m_folder = target.absolutePath();
        m_prefix = QLatin1Char('.') + target.fileName() + QStringLiteral(".tmp-");
    }

    ~Save()
    {
        // Only on failure: the error is on its way already, and a temporary
        // file that stays is removed by a later save once it is a minute old.
        if (m_fd >= 0)
            fileCalls().close(m_fd);
        if (m_folderFd >= 0)
            fileCalls().close(m_folderFd);
        if (!m_temp.isEmpty())
            ::unlink(QFile::encodeName(m_temp).constData());
    }

    void run()
    {
        struct stat old {};
        const bool exists = ::stat(QFile::encodeName(m_target).constData(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode))
            fail(EISDIR);
        if (exists && ::faccessat(AT_FDCWD, QFile::encodeName(m_target).constData(), W_OK, AT_EACCESS) != 0)
            fail(errno);
        removeLeftovers();
        createTemp();
        if (exists && fileCalls().fchmod(m_fd, old.st_mode & 07777) != 0)
            fail(errno);
        writeAll();
        if (fileCalls().fsync(m_fd) != 0)
            fail(errno);
        const int fd = std::exchange(m_fd, -1);
        if (fileCalls().close(fd) != 0)
            fail(errno);
        // Opened before the rename, so that a folder that cannot be opened
        // for its sync fails the save while the old file is still in place.
        m_folderFd = fileCalls().open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (m_folderFd < 0)
            fail(errno);
        if (fileCalls().rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
            fail(errno);
        m_temp.clear();
        const int folderFd = std::exchange(m_folderFd, -1);
        const bool synced = fileCalls().fsync(folderFd) == 0;
        const int syncError = errno;
        if (fileCalls().close(folderFd) != 0 && synced)
            failAfterRename(errno);
        if (!synced)
            failAfterRename(syncError);
    }

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_shown, reason));
    }
    [[noreturn]] void fail(int err) const { fail(reasonOf(err)); }

    [[noreturn]] void failAfterRename(int err) const
    {
        fail(QStringLiteral("The file was replaced, but the folder \"%1\" could not be synced, so a system crash "
                            "may undo the change: %2")
                 .arg(QDir::toNativeSeparators(m_folder), reasonOf(err)));
    }

    QString resolveLinks(const QString &path) const
    {
        QString current = path;
        for (int i = 0; i < kMaxLinks; ++i) {
            const QByteArray name = QFile::encodeName(current);
            struct stat st {};
            if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
                return current;
            QByteArray link(st.st_size > 0 ? st.st_size + 1 : PATH_MAX, '\0');
            const ssize_t n = ::readlink(name.constData(), link.data(), link.size());
            if (n < 0)
                fail(errno);
            const QString next = QFile::decodeName(link.left(n));
            current = QFileInfo(next).isAbsolute() ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
        }
        fail(ELOOP);
    }

    bool isLeftoverName(const QString &name) const
    {
        return name.size() == m_prefix.size() + kSuffixLength && name.startsWith(m_prefix);
    }

    void removeLeftovers() const
    {
        const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
        const QDir folder(m_folder);
        for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            // One that cannot be removed costs nothing but its room; the
            // save does not depend on it.
            if (isLeftoverName(info.fileName()) && info.lastModified() < cutoff)
                QFile::remove(info.absoluteFilePath());
        }
    }

    void createTemp()
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString name = m_folder + QLatin1Char('/') + m_prefix;
            for (int i = 0; i < kSuffixLength; ++i)
                name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
            m_fd = fileCalls().open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_temp = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        fail(QStringLiteral("No temporary file can be made in the folder \"%1\": %2")
                 .arg(QDir::toNativeSeparators(m_folder), reasonOf(errno)));
    }

    void writeAll() const
    {
        const char *data = m_bytes.constData();
        qsizetype left = m_bytes.size();
        while (left > 0) {
            const ssize_t n = fileCalls().write(m_fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(errno);
            // A regular file takes at least one byte or says why not; this
            // keeps a file system that breaks the rule from looping for ever.
            if (n == 0)
                fail(QStringLiteral("The system took no more bytes"));
            data += n;
            left -= n;
        }
    }

    const QByteArray &m_bytes;
    const QString m_shown;
    QString m_target;
    QString m_folder;
    QString m_prefix;
    QString m_temp;      // the temporary file while it is ours to remove
    int m_fd = -1;
    int m_folderFd = -1;
};

int systemOpen(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

} // namespace

void WriteFileWhole(const QString &path, const QByteArray &bytes)
{
    Save(path, bytes).run();
}

FileCalls &fileCalls()
{
    static FileCalls calls{systemOpen, ::write, ::fchmod, ::fsync, ::close, ::rename};
    return calls;
}

} // namespace plat
