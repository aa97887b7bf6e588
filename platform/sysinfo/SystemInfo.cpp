/*
 * Reads host facts: the operating system from uname, total memory from sysconf or /proc/meminfo,
 * and the host name with its first IPv4 address from the resolver. Each reader checks a
 * function-local static override slot first. The Scoped classes fill a slot for their lifetime and
 * restore the prior value on destruction, so nested scopes unwind in reverse. LocalIPv4Address
 * feeds LocalHostName into FirstIPv4Address, so a host name override also redirects the address
 * lookup.
 */
#include "SystemInfo.h"

#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace plat {
namespace {

std::optional<OsFacts> &osOverride()
{
    static std::optional<OsFacts> o;
    return o;
}
std::optional<uint64_t> &memoryOverride()
{
    static std::optional<uint64_t> o;
    return o;
}
std::optional<QByteArray> &hostOverride()
{
    static std::optional<QByteArray> o;
    return o;
}

uint64_t memInfoTotal()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (!line.startsWith("MemTotal:"))
            continue;
        // "MemTotal:       16318396 kB"
        const QList<QByteArray> parts = line.mid(9).simplified().split(' ');
        bool ok = false;
        const uint64_t value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return 0;
        return parts.value(1) == "kB" ? value * 1024 : value;
    }
    return 0;
}

} // namespace

OsFacts OsFactsFromUname(const QString &sysname, const QString &release)
{
    OsFacts facts;
    facts.platformId = OsFacts::kPlatformOther;
    facts.systemName = sysname;
    // Only leading dotted numbers match. "6.1.0-18" gives 6, 1 and 0, while "5.15" gives 5, 15 and
    // an empty third capture, which toUInt turns into 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(release);
    if (m.hasMatch()) {
        facts.majorVersion = m.captured(1).toInt();
        facts.minorVersion = m.captured(2).toInt();
        facts.buildNumber = m.captured(3).toUInt();
    }
    return facts;
}

OsFacts ReadOsFacts()
{
    // The override is checked before the cached value, so a scope opened after the first real read
    // still takes effect.
    if (osOverride())
        return *osOverride();
    // The lambda runs once per process. If uname fails, the cached result is a default OsFacts
    // with no system name and zero versions.
    static const OsFacts facts = [] {
        utsname u{};
        if (uname(&u) != 0)
            return OsFacts{};
        return OsFactsFromUname(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release));
    }();
    return facts;
}

uint64_t ReadTotalPhysicalMemory()
{
    if (memoryOverride())
        return *memoryOverride();
    // sysconf gives -1 when it cannot tell. The product is taken in 64 bits, and /proc/meminfo is
    // the fallback.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return uint64_t(pages) * uint64_t(pageSize);
    return memInfoTotal();
}

QByteArray LocalHostName()
{
    if (hostOverride())
        return *hostOverride();
    char name[256] = {};
    // The buffer is zeroed and one byte less is offered, so its last byte stays a NUL terminator.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QByteArray(name);
}

QString FirstIPv4Address(const QByteArray &hostName)
{
    if (hostName.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *result = nullptr;
    if (getaddrinfo(hostName.constData(), nullptr, &hints, &result) != 0 || !result)
        return {};
    QString address;
    for (const addrinfo *a = result; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
        break;
    }
    freeaddrinfo(result);
    return address;
}

QString LocalIPv4Address()
{
    return FirstIPv4Address(LocalHostName());
}

// Saves the override that was active, possibly none, and puts it back in the destructor; the
// memory and host name scopes work the same way.
ScopedOsFacts::ScopedOsFacts(const OsFacts &facts) : m_previous(osOverride()) { osOverride() = facts; }
ScopedOsFacts::~ScopedOsFacts() { osOverride() = m_previous; }

ScopedPhysicalMemory::ScopedPhysicalMemory(uint64_t totalBytes) : m_previous(memoryOverride()) { memoryOverride() = totalBytes; }
ScopedPhysicalMemory::~ScopedPhysicalMemory() { memoryOverride() = m_previous; }

ScopedHostName::ScopedHostName(const QByteArray &hostName) : m_previous(hostOverride()) { hostOverride() = hostName; }
ScopedHostName::~ScopedHostName() { hostOverride() = m_previous; }

} // namespace plat
