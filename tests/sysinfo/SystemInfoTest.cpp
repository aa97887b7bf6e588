/*
 * Tests the system-fact readers. Kernel release strings are parsed into version numbers. The OS
 * facts, physical memory total and host name each come from the running system unless a Scoped
 * replacement is alive, and the system value must return when that replacement ends. Host names
 * and literals are resolved to their first IPv4 address, with an empty string when none exists.
 */
#include "platform/sysinfo/SystemInfo.h"

#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace plat;

TEST(OsFacts, KernelReleaseNumbers)
{
    const struct {
        const char *release;
        int major, minor;
        uint32_t build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"6.18.44-fc-v1782", 6, 18, 44},
        {"6", 6, 0, 0},
        {"", 0, 0, 0},
        {"unknown", 0, 0, 0},
    };
    for (const auto &c : cases) {
        const OsFacts f = OsFactsFromUname("Linux", c.release);
        EXPECT_EQ(f.platformId, OsFacts::kPlatformOther) << c.release;
        EXPECT_EQ(f.systemName, "Linux") << c.release;
        EXPECT_EQ(f.majorVersion, c.major) << c.release;
        EXPECT_EQ(f.minorVersion, c.minor) << c.release;
        EXPECT_EQ(f.buildNumber, c.build) << c.release;
        EXPECT_EQ(f.servicePack, "") << c.release;
    }
}

TEST(OsFacts, ComeFromTheRunningSystemUnlessReplaced)
{
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const OsFacts system = ReadOsFacts();
    EXPECT_EQ(system.systemName, QString::fromLocal8Bit(u.sysname));
    EXPECT_EQ(system.majorVersion, OsFactsFromUname(u.sysname, u.release).majorVersion);
    {
        OsFacts nt;
        nt.platformId = OsFacts::kPlatformNT;
        nt.majorVersion = 10;
        nt.buildNumber = 19045;
        ScopedOsFacts replaced(nt);
        EXPECT_EQ(ReadOsFacts().platformId, OsFacts::kPlatformNT);
        EXPECT_EQ(ReadOsFacts().buildNumber, 19045u);
    }
    // Once the replacement's scope ends, the real platform reads again, and on this system that is
    // kPlatformOther.
    EXPECT_EQ(ReadOsFacts().platformId, OsFacts::kPlatformOther);
}

TEST(PhysicalMemory, IsTheSystemsWholeTotal)
{
    // /proc/meminfo's MemTotal in kB; the two counts agree to within a page.
    QFile f("/proc/meminfo");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    uint64_t memTotalKb = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("MemTotal:"))
            memTotalKb = line.mid(9).simplified().split(' ').value(0).toULongLong();
    ASSERT_GT(memTotalKb, 0u);
    const uint64_t bytes = ReadTotalPhysicalMemory();
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // The absolute difference is taken by hand because both values are unsigned, and a plain
    // subtraction could wrap.
    EXPECT_LE(bytes > memTotalKb * 1024 ? bytes - memTotalKb * 1024 : memTotalKb * 1024 - bytes, page);

    {
        // 64 << 30 is 64 GiB, a total that does not fit in 32 bits.
        ScopedPhysicalMemory big(uint64_t(64) << 30);
        EXPECT_EQ(ReadTotalPhysicalMemory(), uint64_t(64) << 30);
    }
    EXPECT_EQ(ReadTotalPhysicalMemory(), bytes);
}

TEST(HostAddress, FirstIPv4AddressOfAName)
{
    EXPECT_EQ(FirstIPv4Address("10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(FirstIPv4Address("localhost"), "127.0.0.1");
    EXPECT_EQ(FirstIPv4Address(""), "");
    // A name that resolves only to IPv6 yields an empty string rather than a failure.
    EXPECT_EQ(FirstIPv4Address("::1"), "") << "an IPv6 literal has no IPv4 address";
}

TEST(HostAddress, OfTheLocalHostName)
{
    {
        ScopedHostName none("");
        EXPECT_EQ(LocalIPv4Address(), "");
    }
    {
        ScopedHostName local("localhost");
        EXPECT_EQ(LocalIPv4Address(), "127.0.0.1");
    }
    char name[256] = {};
    // Passing one byte less than the buffer keeps the last byte zero, because gethostname need not
    // terminate a truncated name.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(LocalHostName(), QByteArray(name));
    const QString address = LocalIPv4Address();
    in_addr parsed{};
    // The local name may have no IPv4 address, so an empty result passes. A non-empty one must
    // parse as a dotted IPv4 address.
    if (!address.isEmpty()) {
        EXPECT_EQ(inet_pton(AF_INET, address.toLatin1().constData(), &parsed), 1) << address.toStdString();
    }
}
