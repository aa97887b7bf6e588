#include "framework/OptionsStoreCache.h"

#include <QFile>

#include <algorithm>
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
    struct timespec statusChanged {};

    bool operator==(const Identity &o) const
    {
        auto same = [](const struct timespec &a, const struct timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == o.device && inode == o.inode && size == o.size && same(modified, o.modified)
            && same(statusChanged, o.statusChanged);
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

// The identity of the regular file under the name now; none when there is
// none. A change of the file's permissions moves its status time, so a file
// that may no longer be read is loaded again, and fails as a load would.
std::optional<Identity> identityOf(const QString &fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct Entry {
    std::optional<Identity> identity;   // none: load again at the next lookup
    std::unique_ptr<KeptStore> store;
};

std::map<QString, Entry> &entries()
{
    static std::map<QString, Entry> kept;
    return kept;
}

} // namespace

KeptStore &StoreOf(const QString &fileName)
{
    const std::optional<Identity> before = identityOf(fileName);
    auto &kept = entries();
    auto it = kept.find(fileName);
    if (before && it != kept.end() && it->second.identity == before)
        return *it->second.store;
    if (it != kept.end())
        kept.erase(it);

    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    auto store = std::make_unique<KeptStore>();
    store->table.loadFromFile(fileName);
    Entry entry{std::nullopt, std::move(store)};
    // Kept for later reads only when the file stayed the same while it was
    // read and is old enough that its identity follows every change.
    const qint64 changed = before ? std::max(nanoseconds(before->modified), nanoseconds(before->statusChanged)) : 0;
    if (before && identityOf(fileName) == before && changed + RacyNanoseconds < nanoseconds(now))
        entry.identity = before;
    return *kept.insert_or_assign(fileName, std::move(entry)).first->second.store;
}

} // namespace fw
