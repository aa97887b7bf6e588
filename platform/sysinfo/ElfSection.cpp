/*
 * Finds one named section in an ELF file using only the section header table. It reads the file
 * header, the section header table and the section-name string table, then scans the headers for
 * the name. Layout gives the field offsets for each class, Reader decodes integers in the file's
 * byte order, and readAt reads an exact byte range, failing on anything outside the file. Every
 * failure returns nullopt.
 */
#include "ElfSection.h"

#include <QFile>
#include <cstring>

namespace plat {
namespace {

// Limits that keep a damaged or hostile file from making us read huge buffers.
constexpr quint64 kMaxSectionHeaders = 1u << 20;
constexpr quint64 kMaxNameTable = 16u << 20;
constexpr quint64 kMaxSection = 16u << 20;

constexpr quint32 kShtNobits = 8;
// When the name-table index equals this, the real index is held in section 0's link field.
constexpr quint16 kShnXindex = 0xffff;

// Field reads of one byte order; callers check the bounds.
class Reader {
public:
    Reader(const QByteArray &bytes, bool bigEndian) : m_bytes(bytes), m_big(bigEndian) {}
    // Byte i of a little-endian value lands in bits 8*i; big-endian takes the bytes from the far
    // end. Example: bytes 01 02 read with width 2 give 0x0201 little-endian and 0x0102 big-endian.
    quint64 u(qsizetype offset, int width) const
    {
        quint64 v = 0;
        const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.constData()) + offset;
        for (int i = 0; i < width; ++i)
            v |= quint64(p[m_big ? width - 1 - i : i]) << (8 * i);
        return v;
    }

private:
    const QByteArray &m_bytes;
    bool m_big;
};

struct Layout {
    int addr;           // width of addresses and offsets: 4 or 8
    qsizetype shoff, shentsize, shnum, shstrndx;       // in the file header
    qsizetype shName, shType, shOffset, shSize, shLink; // in a section header
    // The smallest section header entry that still holds every field sectionAt reads: 40 bytes or
    // 64.
    quint64 minShentsize;
};

constexpr Layout kElf32{4, 0x20, 0x2E, 0x30, 0x32, 0, 4, 16, 20, 24, 40};
constexpr Layout kElf64{8, 0x28, 0x3A, 0x3C, 0x3E, 0, 4, 24, 32, 40, 64};

struct Section {
    quint32 name = 0, type = 0, link = 0;
    quint64 offset = 0, size = 0;
};

std::optional<QByteArray> readAt(QFile &file, quint64 offset, quint64 size)
{
    // The size is compared with the room left after the offset, so offset plus size is never
    // computed and cannot overflow.
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset)
        return std::nullopt;
    if (!file.seek(qint64(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(size));
    if (quint64(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> ReadElfSection(const QString &fileName, const QByteArray &sectionName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    const QByteArray header = file.read(64);
    // 52 bytes is a 32-bit header. A 64-bit header needs 64, which is checked once the class is
    // known.
    if (header.size() < 52 || !header.startsWith("\x7f" "ELF"))
        return std::nullopt;
    const char elfClass = header[4];
    const char elfData = header[5];
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2))
        return std::nullopt;
    const Layout &l = elfClass == 1 ? kElf32 : kElf64;
    if (elfClass == 2 && header.size() < 64)
        return std::nullopt;
    const Reader h(header, elfData == 2);

    const quint64 shoff = h.u(l.shoff, l.addr);
    const quint64 shentsize = h.u(l.shentsize, 2);
    quint64 shnum = h.u(l.shnum, 2);
    quint64 shstrndx = h.u(l.shstrndx, 2);
    // With shentsize at least the minimum, every field sectionAt reads stays inside its entry.
    if (shoff == 0 || shentsize < l.minShentsize)
        return std::nullopt;

    auto sectionAt = [&](const QByteArray &table, quint64 index) {
        const Reader r(table, elfData == 2);
        // index stays below shnum, and the table holds exactly shnum * shentsize bytes, so base
        // plus any field stays in bounds. With at most 2^20 entries of at most 65535 bytes, the
        // product cannot overflow.
        const qsizetype base = qsizetype(index * shentsize);
        Section s;
        s.name = quint32(r.u(base + l.shName, 4));
        s.type = quint32(r.u(base + l.shType, 4));
        s.offset = r.u(base + l.shOffset, l.addr);
        s.size = r.u(base + l.shSize, l.addr);
        s.link = quint32(r.u(base + l.shLink, 4));
        return s;
    };

    // Files with 0xff00 sections or more keep the real count and name-table
    // index in the first section header.
    if (shnum == 0 || shstrndx == kShnXindex) {
        const auto first = readAt(file, shoff, shentsize);
        if (!first)
            return std::nullopt;
        const Section s0 = sectionAt(*first, 0);
        if (shnum == 0)
            shnum = s0.size;
        if (shstrndx == kShnXindex)
            shstrndx = s0.link;
    }
    // Checked after the extended values are taken, so the limit and the index test cover them too.
    if (shnum == 0 || shnum > kMaxSectionHeaders || shstrndx >= shnum)
        return std::nullopt;

    const auto table = readAt(file, shoff, shnum * shentsize);
    if (!table)
        return std::nullopt;

    const Section names = sectionAt(*table, shstrndx);
    if (names.type == kShtNobits || names.size > kMaxNameTable)
        return std::nullopt;
    const auto nameTable = readAt(file, names.offset, names.size);
    if (!nameTable)
        return std::nullopt;

    // Section 0 is the reserved null section.
    for (quint64 i = 1; i < shnum; ++i) {
        const Section s = sectionAt(*table, i);
        if (s.name >= quint64(nameTable->size()))
            continue;
        const char *name = nameTable->constData() + s.name;
        const auto room = size_t(nameTable->size() - qsizetype(s.name));
        const size_t length = strnlen(name, room);
        // A name that runs to the end of the table without a NUL is not taken. The match is exact,
        // and the first equal name decides the result.
        if (length == room || QByteArray(name, qsizetype(length)) != sectionName)
            continue;
        // The first match ends the search, even when it has no contents or is too large.
        if (s.type == kShtNobits || s.size > kMaxSection)
            return std::nullopt;
        return readAt(file, s.offset, s.size);
    }
    return std::nullopt;
}

} // namespace plat
