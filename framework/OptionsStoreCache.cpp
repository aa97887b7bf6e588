#include "framework/OptionsStoreCache.h"

#include "platform/dataset/ClientDataSet.h"

#include <QFile>

#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fw {
namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const Identity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// File systems stamp times from a clock that advances in ticks, some of them
// a whole second or two: a file changed this recently may change again
// without its time moving.
constexpr qint64 RacyNanoseconds = qint64(2) * 1000 * 1000 * 1000;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000 * 1000 * 1000 + t.tv_nsec;
}

// The identity of the regular file that opens under the name now; none when
// it does not open.
std::optional<Identity> identityOf(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!known)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct Entry {
    std::optional<Identity> identity;   // none: load again at the next lookup
    std::unique_ptr<plat::ClientDataSet> table;
};

std::map<QString, Entry> &entries()
{
    static std::map<QString, Entry> kept;
    return kept;
}

} // namespace

plat::ClientDataSet &StoreTable(const QString &fileName)
{
    const std::optional<Identity> before = identityOf(fileName);
    auto &kept = entries();
    auto it = kept.find(fileName);
    if (before && it != kept.end() && it->second.identity == before)
        return *it->second.table;
    if (it != kept.end())
        kept.erase(it);

    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    auto table = std::make_unique<plat::ClientDataSet>();
    table->loadFromFile(fileName);
    Entry entry{std::nullopt, std::move(table)};
    // Kept for later reads only when the file stayed the same while it was
    // read and is old enough that its identity follows every change.
    if (before && identityOf(fileName) == before && nanoseconds(before->modified) + RacyNanoseconds < nanoseconds(now))
        entry.identity = before;
    return *kept.insert_or_assign(fileName, std::move(entry)).first->second.table;
}

} // namespace fw
