/*
 * Tests finding a named section in ELF files and parsing the version table it carries. BuildElf
 * writes a minimal relocatable ELF around a payload made by Table, in 32- or 64-bit form, in
 * either byte order, and optionally with extended section numbering. The parametrised cases read
 * the section back and look a value up through it. Damaged, truncated or non-ELF files and
 * malformed tables must give no result at all. The test program and a fixture library, both built
 * with a table, must expose their values exactly.
 */
#include "platform/sysinfo/ElfSection.h"
#include "platform/sysinfo/VersionResource.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

QByteArray Table(std::initializer_list<std::array<const char *, 3>> triples)
{
    QByteArray t(kVersionMagic);
    t += '\0';
    for (const auto &[block, key, value] : triples) {
        t += block;
        t += '\0';
        t += key;
        t += '\0';
        t += value;
        t += '\0';
    }
    t += '\0';
    return t;
}

// A minimal relocatable ELF file: a null section, the payload section and the
// section-name table, with the section headers at the end as linkers put them.
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    QByteArray sectionName = kVersionSectionName;
    // The default payload, which the layout tests expect back byte for byte.
    QByteArray payload = Table({{"040904E4", "FileVersion", "2.4.6.8"}});
    quint32 type = 1;                  // PROGBITS
    bool extendedNumbering = false;    // counts kept in section header 0
};

// Collects the file's bytes, writing each integer at the width its ELF field needs and in the
// chosen byte order.
class ElfBytes {
public:
    explicit ElfBytes(bool bigEndian) : m_big(bigEndian) {}
    void put(quint64 v, int width)
    {
        for (int i = 0; i < width; ++i)
            m_out += char((v >> (8 * (m_big ? width - 1 - i : i))) & 0xff);
    }
    QByteArray m_out;

private:
    bool m_big;
};

QByteArray BuildElf(const ElfSpec &s)
{
    // Address-sized fields are 8 bytes in ELF64 and 4 in ELF32. The file header is 64 or 52 bytes,
    // and each section header is 64 or 40.
    const int addr = s.is64 ? 8 : 4;
    const int ehsize = s.is64 ? 64 : 52;
    const int shentsize = s.is64 ? 64 : 40;
    // The empty name sits at offset 0, ".shstrtab" at offset 1, and the payload's name at offset
    // 11, which is the length of the literal. The section headers below refer to these offsets.
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + s.sectionName + '\0';
    const quint64 namesOffset = ehsize;
    const quint64 payloadOffset = namesOffset + names.size();
    // The name table follows the file header and the payload follows the names. The section
    // headers come last, so their offset is the sum of everything before them.
    const quint64 shoff = payloadOffset + s.payload.size();

    ElfBytes b(s.bigEndian);
    b.m_out = QByteArray("\x7f" "ELF", 4);
    // The identification bytes give the class (2 for 64-bit, 1 for 32-bit), the data encoding (2
    // for big-endian), and version 1. Nine zero bytes then fill the 16-byte identification field.
    b.m_out += char(s.is64 ? 2 : 1);
    b.m_out += char(s.bigEndian ? 2 : 1);
    b.m_out += char(1);
    b.m_out += QByteArray(9, '\0');
    b.put(1, 2);                       // e_type: relocatable
    b.put(s.is64 ? 62 : 3, 2);         // e_machine
    b.put(1, 4);                       // e_version
    b.put(0, addr);                    // e_entry
    b.put(0, addr);                    // e_phoff
    b.put(shoff, addr);                // e_shoff
    b.put(0, 4);                       // e_flags
    b.put(ehsize, 2);
    b.put(0, 2);                       // e_phentsize
    b.put(0, 2);                       // e_phnum
    b.put(shentsize, 2);
    // With extended numbering, e_shnum is 0 and e_shstrndx is 0xffff. A reader must then take the
    // section count and the name-table index from section header 0.
    b.put(s.extendedNumbering ? 0 : 3, 2);
    b.put(s.extendedNumbering ? 0xffff : 2, 2);
    b.m_out += names;
    b.m_out += s.payload;

    // Writes one section header. sh_flags, sh_addr, sh_offset, sh_size, sh_addralign and
    // sh_entsize follow the address width, so one field order serves both classes.
    auto header = [&](quint32 name, quint32 type, quint64 offset, quint64 size, quint32 link) {
        b.put(name, 4);
        b.put(type, 4);
        b.put(0, addr);                // flags
        b.put(0, addr);                // addr
        b.put(offset, addr);
        b.put(size, addr);
        b.put(link, 4);
        b.put(0, 4);                   // info
        b.put(1, addr);                // addralign
        b.put(0, addr);                // entsize
    };
    if (s.extendedNumbering)
        header(0, 0, 0, 3, 2);
    else
        header(0, 0, 0, 0, 0);
    // The payload section, named from offset 11. With type 8 (no file contents), the reader must
    // not return its bytes.
    header(11, s.type, payloadOffset, s.payload.size(), 0);
    // Section 2 is the name table itself. Type 3 marks it as a string table, and its name comes
    // from offset 1.
    header(1, 3, namesOffset, names.size(), 0);
    return b.m_out;
}

// The project version with four numbers, missing ones 0.
QString ExpectedProjectVersion()
{
    QStringList parts = QString(KESTROVA_PROJECT_VERSION).split('.');
    while (parts.size() < 4)
        parts << "0";
    return parts.join('.');
}

} // namespace

struct ElfLayoutCase {
    const char *name;
    bool is64;
    bool bigEndian;
    bool extendedNumbering;
};

class ElfLayouts : public ::testing::TestWithParam<ElfLayoutCase> {};

TEST_P(ElfLayouts, FindTheVersionSection)
{
    QTemporaryDir dir;
    ElfSpec spec;
    spec.is64 = GetParam().is64;
    spec.bigEndian = GetParam().bigEndian;
    spec.extendedNumbering = GetParam().extendedNumbering;
    const QString path = dir.filePath("f.o");
    testsupport::writeBytes(path, BuildElf(spec));

    // The section must come back exactly as written, whatever the class, byte order or numbering.
    EXPECT_EQ(ReadElfSection(path, kVersionSectionName), spec.payload);
    const auto resource = ReadVersionResource(path);
    ASSERT_TRUE(resource);
    // A query path is StringFileInfo, the block and the key, separated by backslashes.
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\FileVersion"), QString("2.4.6.8"));
}

// The empty prefix and the name generator give test names such as FindTheVersionSection/Elf32Big.
INSTANTIATE_TEST_SUITE_P(, ElfLayouts,
    ::testing::Values(ElfLayoutCase{"Elf64Little", true, false, false}, ElfLayoutCase{"Elf64Big", true, true, false},
                      ElfLayoutCase{"Elf32Little", false, false, false}, ElfLayoutCase{"Elf32Big", false, true, false},
                      ElfLayoutCase{"Elf64ExtendedNumbering", true, false, true},
                      ElfLayoutCase{"Elf32ExtendedNumbering", false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ElfSection, FilesWithoutTheSectionGiveNone)
{
    QTemporaryDir dir;
    ElfSpec otherName;
    otherName.sectionName = ".kestrova_versionX";
    ElfSpec nobits;
    nobits.type = 8;
    const QByteArray good = BuildElf(ElfSpec{});

    // Dropping the last 10 bytes leaves the final section header incomplete. Keeping 64 bytes
    // leaves only the ELF64 file header, whose section headers lie past the end.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"other name", BuildElf(otherName)},
        {"no contents", BuildElf(nobits)},
        {"cut in the section headers", good.left(good.size() - 10)},
        {"cut after the file header", good.left(64)},
        {"empty", QByteArray()},
        {"text", QByteArray("<?xml version=\"1.0\"?>\r\n")},
        {"ELF magic only", QByteArray("\x7f" "ELF", 4)},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        testsupport::writeBytes(path, c.bytes);
        EXPECT_EQ(ReadElfSection(path, kVersionSectionName), std::nullopt) << c.name;
        EXPECT_FALSE(ReadVersionResource(path).has_value()) << c.name;
    }
    // A missing file and a directory also give no resource rather than an error.
    EXPECT_FALSE(ReadVersionResource(dir.filePath("missing")).has_value());
    EXPECT_FALSE(ReadVersionResource(dir.path()).has_value());
}

TEST(VersionResource, TheRunningTestProgramCarriesTheBuildsTable)
{
    const auto resource = ReadVersionResource(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(resource);
    // The test program's table takes its versions from the project version, padded to four
    // numbers.
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\FileVersion"), ExpectedProjectVersion());
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\ProductVersion"), ExpectedProjectVersion());
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\ProductName"), QString("Kestrova Financial Accounting"));
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\CompanyName"), QString("Kestrova Software"));
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\FileDescription"), QString("System facts tests"));
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\InternalName"), QString("sysinfo_tests"));
}

TEST(VersionResource, ALibraryKeepsItsValuesByteForByte)
{
    const auto resource = ReadVersionResource(VERSIONED_FIXTURE);
    ASSERT_TRUE(resource);
    ASSERT_EQ(resource->tables.size(), 1u);
    EXPECT_EQ(resource->tables[0].block, "040904E4");
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\FileVersion"), QString("1.3.0.11"));
    // Quotes and non-ASCII text come back unchanged, decoded as UTF-8.
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\ProductName"), QString::fromUtf8("Fixture \"Product\" Ünïcode"));
    // An empty value is present and reads as an empty string, not as absent.
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\CompanyName"), QString(""));
    EXPECT_EQ(resource->queryValue("StringFileInfo\\040904E4\\InternalName"), QString("sysinfo_fixture_versioned"));
}

TEST(VersionResource, AProgramBuiltWithoutOneHasNone)
{
    EXPECT_FALSE(ReadVersionResource(PLAIN_FIXTURE).has_value());
}

TEST(VersionResource, LookupsNameBlockAndKeyWithoutRegardToCase)
{
    const auto resource = ParseVersionResource(Table({{"040904E4", "FileVersion", "1.0.0.1"}, {"040904E4", "Comments", ""}}));
    ASSERT_TRUE(resource);
    // Lookups compare each path part whole, without regard to case. An unknown key or block, a
    // first part other than StringFileInfo, a path of only two parts, or a trailing separator
    // gives nullopt. An empty value gives an empty string.
    const struct {
        const char *path;
        std::optional<QString> value;
    } cases[] = {
        {"StringFileInfo\\040904E4\\FileVersion", QString("1.0.0.1")},
        {"stringfileinfo\\040904e4\\FILEVERSION", QString("1.0.0.1")},
        {"StringFileInfo\\040904E4\\Comments", QString("")},
        {"StringFileInfo\\040904E4\\ProductName", std::nullopt},
        {"StringFileInfo\\04090000\\FileVersion", std::nullopt},
        {"VarFileInfo\\040904E4\\FileVersion", std::nullopt},
        {"StringFileInfo\\040904E4", std::nullopt},
        {"StringFileInfo\\040904E4\\FileVersion\\", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resource->queryValue(c.path), c.value) << c.path;
}

TEST(VersionResource, DamagedSectionsGiveNone)
{
    const QByteArray good = Table({{"040904E4", "FileVersion", "1.0.0.1"}});
    EXPECT_TRUE(ParseVersionResource(good + QByteArray(7, '\0')).has_value()) << "alignment padding";
    EXPECT_FALSE(ParseVersionResource(good.mid(1)).has_value()) << "no magic";
    EXPECT_FALSE(ParseVersionResource(good.left(good.size() - 1)).has_value()) << "no closing string";
    EXPECT_FALSE(ParseVersionResource(good.left(good.size() - 3)).has_value()) << "cut in a value";
    EXPECT_FALSE(ParseVersionResource(QByteArray()).has_value());
}
