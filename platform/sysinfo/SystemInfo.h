#pragma once
// Facts about the computer the program runs on, in the shape the program's
// texts expect them. Each reader has a scoped override so that tests can
// show any machine; overrides nest and belong to the UI thread.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace plat {

// The operating system as the Windows version record describes one.
struct OsFacts {
    static constexpr int kPlatformWin9x = 1;   // Windows 95/98/Me
    static constexpr int kPlatformNT = 2;      // Windows NT family
    static constexpr int kPlatformOther = 0;   // anything else, this system included

    int platformId = kPlatformOther;
    int majorVersion = 0;
    int minorVersion = 0;
    uint32_t buildNumber = 0;
    QString servicePack;                       // empty: none
    QString systemName;                        // the system's own name, "Linux"
};

// From uname: the system name and the kernel's release numbers ("6.1.0-18"
// gives 6, 1 and build 0). Read once per process, on first use.
OsFacts ReadOsFacts();
// Parses a kernel release text; parts that are missing give 0.
OsFacts OsFactsFromUname(const QString &sysname, const QString &release);

// Total physical memory in bytes, the full 64-bit count; 0 when the system
// does not say. Read anew on every call.
uint64_t ReadTotalPhysicalMemory();

// The local host name; empty when the system cannot give it.
QByteArray LocalHostName();
// The first IPv4 address the resolver gives for a host name, dotted decimal;
// empty on any failure (no such name, no IPv4 address, an empty name).
QString FirstIPv4Address(const QByteArray &hostName);
// FirstIPv4Address(LocalHostName()).
QString LocalIPv4Address();

class ScopedOsFacts {
public:
    explicit ScopedOsFacts(const OsFacts &facts);
    ~ScopedOsFacts();
    ScopedOsFacts(const ScopedOsFacts &) = delete;
    ScopedOsFacts &operator=(const ScopedOsFacts &) = delete;

private:
    std::optional<OsFacts> m_previous;
};

class ScopedPhysicalMemory {
public:
    explicit ScopedPhysicalMemory(uint64_t totalBytes);
    ~ScopedPhysicalMemory();
    ScopedPhysicalMemory(const ScopedPhysicalMemory &) = delete;
    ScopedPhysicalMemory &operator=(const ScopedPhysicalMemory &) = delete;

private:
    std::optional<uint64_t> m_previous;
};

// Replaces the local host name that LocalIPv4Address looks up.
class ScopedHostName {
public:
    explicit ScopedHostName(const QByteArray &hostName);
    ~ScopedHostName();
    ScopedHostName(const ScopedHostName &) = delete;
    ScopedHostName &operator=(const ScopedHostName &) = delete;

private:
    std::optional<QByteArray> m_previous;
};

} // namespace plat
