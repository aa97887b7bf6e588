/*
 * Tests the framework's version-resource readers, the operating-system and memory labels and the
 * local address lookup, mostly as tables of cases walked in a loop. Version cases go through
 * NumbersOf, which fills one Numbers from fw::GetFileVersionNumbers so a single equality check
 * covers all four parts, and PrintTo makes a failed check readable. The label cases call
 * fw::GetVersionLabel on the same files. The platform cases install their facts with scoped plat
 * overrides that live for one loop iteration, so each case sees only its own facts. One test
 * compares against uname on the running system instead.
 */
#include "framework/KestrovaRoutines.h"
#include "framework/KestrovaUiRoutines.h"

#include "platform/core/Regional.h"
#include "platform/sysinfo/SystemInfo.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

// The -1 defaults mean any part the reader leaves unwritten shows as -1, so it fails against the
// expected zeros instead of passing by accident.
struct Numbers {
    int major = -1, minor = -1, release = -1, build = -1;
    // The defaulted comparison compares the four fields member by member, which is what EXPECT_EQ
    // relies on.
    bool operator==(const Numbers &) const = default;
};

Numbers NumbersOf(const QString &file)
{
    Numbers n;
    fw::GetFileVersionNumbers(file, n.major, n.minor, n.release, n.build);
    return n;
}

void PrintTo(const Numbers &n, std::ostream *os)
{
    *os << n.major << "." << n.minor << "." << n.release << "." << n.build;
}

} // namespace

TEST(FileVersion, NumbersAndLabel)
{
    // The scratch folder supplies both a plain file and a path that is known not to exist; it is
    // removed when the test ends.
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    // The file's bytes look like a version string, so the expected zeros show that a plain file's
    // text is never taken as its version.
    testsupport::writeBytes(text, "FileVersion 1.3.0.11\n");

    const struct {
        const char *name;
        QString file;
        Numbers numbers;
        const char *label;
    } cases[] = {
        {"four parts", VERSION_FIXTURE_FOUR, {1, 3, 0, 11}, "Version 1.3.0 (11)"},
        {"three parts repeat the third", VERSION_FIXTURE_THREE, {1, 3, 5, 5}, "Version 1.3.5 (5)"},
        {"two parts repeat the second", VERSION_FIXTURE_TWO, {7, 0, 2, 2}, "Version 7.0.2 (2)"},
        {"a part that is no number is 0", VERSION_FIXTURE_LETTERS, {1, 0, 0, 11}, "Version 1.0.0 (11)"},
        {"a program without a resource", VERSION_FIXTURE_NONE, {0, 0, 0, 0}, "Version 0.0.0 (0)"},
        {"a text file", text, {0, 0, 0, 0}, "Version 0.0.0 (0)"},
        {"a missing file", dir.filePath("missing"), {0, 0, 0, 0}, "Version 0.0.0 (0)"},
        {"no file name", "", {0, 0, 0, 0}, "Version 0.0.0 (0)"},
    };
    // The label is "Version major.minor.release (build)": {1, 3, 0, 11} becomes "Version 1.3.0
    // (11)", and every unreadable file gives all zeros.
    for (const auto &c : cases) {
        EXPECT_EQ(NumbersOf(c.file), c.numbers) << c.name;
        EXPECT_EQ(fw::GetVersionLabel(c.file), c.label) << c.name;
    }
}

TEST(VersionInfoValue, AnEmptyFileNameReadsTheRunningProgram)
{
    // An empty file name reads the table built into this test program, so these expectations
    // follow its build settings; an unknown key gives empty text.
    EXPECT_EQ(fw::GetVersionInfoValue("ProductName", ""), "Kestrova Financial Accounting");
    EXPECT_EQ(fw::GetVersionInfoValue("CompanyName", ""), "Kestrova Software");
    EXPECT_EQ(fw::GetVersionInfoValue("FileDescription", ""), "Framework routines tests");
    EXPECT_EQ(fw::GetVersionInfoValue("NoSuchKey", ""), "");
}

TEST(VersionInfoValue, OtherFiles)
{
    EXPECT_EQ(fw::GetVersionInfoValue("FileVersion", VERSION_FIXTURE_FOUR), "1.3.0.11");
    // Neither a program without a table nor a path that does not exist raises an error; both give
    // empty text.
    EXPECT_EQ(fw::GetVersionInfoValue("FileVersion", VERSION_FIXTURE_NONE), "");
    EXPECT_EQ(fw::GetVersionInfoValue("FileVersion", "/no/such/file"), "");
}

TEST(OSVersion, TextsForEachPlatform)
{
    using plat::OsFacts;
    // On the 9x platform only the low 16 bits of the build count are shown: 0x040A08AE keeps
    // 0x08AE, which is 2222. The service pack text follows ": " unchanged, so " B" yields two
    // spaces. Other platforms show the system name with major.minor only, dropping the build and
    // the service pack.
    const struct {
        const char *name;
        OsFacts facts;
        const char *expected;
    } cases[] = {
        {"NT without service pack", {OsFacts::kPlatformNT, 10, 0, 19045, "", ""}, "Windows NT 10.0 (Build 19045)"},
        {"NT with service pack", {OsFacts::kPlatformNT, 5, 1, 2600, "Service Pack 3", ""},
         "Windows NT 5.1 (Build 2600: Service Pack 3)"},
        {"95 family keeps the low 16 bits", {OsFacts::kPlatformWin9x, 4, 10, 0x040A08AE, "", ""}, "Windows 95 4.10 (Build 2222)"},
        {"95 family with service pack", {OsFacts::kPlatformWin9x, 4, 0, 0x04000457, " B", ""}, "Windows 95 4.0 (Build 1111:  B)"},
        {"other platforms show the system's name", {OsFacts::kPlatformOther, 6, 1, 0, "", "Linux"}, "Linux 6.1"},
        {"no parentheses on other platforms", {OsFacts::kPlatformOther, 14, 2, 7, "SP", "FreeBSD"}, "FreeBSD 14.2"},
    };
    for (const auto &c : cases) {
        // The override lasts only for this iteration, so each case reads its own facts.
        plat::ScopedOsFacts facts(c.facts);
        QLabel label;
        fw::ShowOSVersion(label);
        EXPECT_EQ(label.text(), c.expected) << c.name;
    }
}

TEST(OSVersion, ThisSystem)
{
    // The structure is zero-filled so sysname is a terminated string; uname returns 0 on success.
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    QLabel label;
    fw::ShowOSVersion(label);
    // Only the system name and a space are compared, because the numbers that follow vary from
    // machine to machine.
    EXPECT_TRUE(label.text().startsWith(QString::fromLocal8Bit(u.sysname) + " ")) << label.text().toStdString();
}

TEST(PhysicalMemory, TheWhole64BitTotalInKilobytes)
{
    // The dot settings also set a decimal comma, so the expected "2.097.152" shows that only the
    // thousands separator shapes the text.
    plat::FormatSettings comma;
    comma.thousandSeparator = u',';
    plat::FormatSettings dot;
    dot.thousandSeparator = u'.';
    dot.decimalSeparator = u',';
    // The label shows bytes divided by 1024 with the remainder dropped: 1024*1000+1023 gives 1,000
    // KB. The 64 GiB case (68,719,476,736 bytes) needs more than 32 bits and still gives
    // 67,108,864 KB.
    const struct {
        const char *name;
        uint64_t bytes;
        plat::FormatSettings settings;
        const char *expected;
    } cases[] = {
        {"2 GiB", 2147483648u, comma, "2,097,152 KB"},
        {"largest 32-bit count", 4294967295u, comma, "4,194,303 KB"},
        {"64 GiB, beyond 32 bits", uint64_t(64) << 30, comma, "67,108,864 KB"},
        {"remainder dropped", 1024 * 1000 + 1023, comma, "1,000 KB"},
        {"regional separator", 2147483648u, dot, "2.097.152 KB"},
    };
    for (const auto &c : cases) {
        // Both overrides must be alive while ShowPhysicalMemory runs; they end with the iteration.
        plat::ScopedFormatSettings settings(c.settings);
        plat::ScopedPhysicalMemory memory(c.bytes);
        QLabel label;
        fw::ShowPhysicalMemory(label);
        EXPECT_EQ(label.text(), c.expected) << c.name;
    }
}

TEST(LocalIPAddress, FirstIPv4AddressOrEmpty)
{
    {
        // An empty host name gives empty text, while "localhost" resolves to the loopback address,
        // which is the first IPv4 address reported.
        plat::ScopedHostName none("");
        EXPECT_EQ(fw::GetLocalIPAddress(), "");
    }
    {
        plat::ScopedHostName local("localhost");
        EXPECT_EQ(fw::GetLocalIPAddress(), "127.0.0.1");
    }
}
