/*
 * Reads text files into one buffer and hands out their lines. fromFile reads the whole file with
 * POSIX calls and passes the bytes to fromBytes. fromBytes checks for a UTF-8 or UTF-16 byte-order
 * mark: marked text is decoded whole into m_text, and unmarked bytes are kept in m_bytes as
 * Windows-1252. Each line is then recorded as a begin/end span, and line and cut decode only the
 * span asked for. The ANSI helpers convert characters both ways through the one table for the
 * bytes 0x80..0x9F, and LoadTextFileLines and DecodeTextLines expand every span into a
 * QStringList.
 */
#include "TextFile.h"

#include "Errors.h"

#include <QFile>
#include <algorithm>
#include <string>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Code points of the bytes 0x80..0x9F; the five the code page leaves undefined
// map to the C1 control of the same number, as Windows converts them, so that
// no byte is lost.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Builds one UTF-16 code unit from each byte pair after start, with the high byte first when
// bigEndian. Surrogate pairs pass through as two units and are not checked.
QString decodeUtf16(const QByteArray &bytes, qsizetype start, bool bigEndian)
{
    // Example: FF FE 41 00 42 with start 2 leaves 3 bytes, so units is 1, giving 'A', and the odd
    // byte then adds U+FFFD.
    const qsizetype units = (bytes.size() - start) / 2;
    QString s(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + start;
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned hi = bigEndian ? p[2 * i] : p[2 * i + 1];
        const unsigned lo = bigEndian ? p[2 * i + 1] : p[2 * i];
        s[i] = QChar(char16_t((hi << 8) | lo));
    }
    if ((bytes.size() - start) % 2)
        s += QChar(QChar::ReplacementCharacter);   // a lone last byte is shown, not dropped
    return s;
}

} // namespace

// Bytes below 0x80 and from 0xA0 up give the code point of the same number; only 0x80..0x9F go
// through the table.
QChar DecodeAnsiByte(unsigned char b)
{
    return QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
}

// The inverse of DecodeAnsiByte. The same direct ranges map straight back, and any other unit is
// searched among the 32 table entries, giving 0x80 plus its index. Surrogate halves are in
// neither, so a character above U+FFFF gives -1.
int EncodeAnsiChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return int(u);
    for (int k = 0; k < 32; ++k)
        if (Cp1252High[k] == u)
            return 0x80 + k;
    return -1;
}

// Tested one UTF-16 unit at a time, so a character above U+FFFF appears here as its two surrogate
// units.
QString CharactersOutsideAnsi(const QString &text)
{
    QString missing;
    for (QChar c : text)
        if (EncodeAnsiChar(c) < 0)
            missing += c;
    return missing;
}

// One character per byte, so the result has exactly as many units as there are bytes.
QString DecodeAnsi(const QByteArray &bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[i] = DecodeAnsiByte(static_cast<unsigned char>(bytes[i]));
    return s;
}

// One byte per UTF-16 unit, so a character above U+FFFF becomes two '?'.
QByteArray EncodeAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = EncodeAnsiChar(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

TextLines TextLines::fromBytes(QByteArray bytes)
{
    TextLines t;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        t.m_text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        t.m_text = decodeUtf16(bytes, 2, false);
    else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        t.m_text = decodeUtf16(bytes, 2, true);
    else
        t.m_bytes = std::move(bytes);
    // Decoded means the spans index m_text. An empty unmarked input also counts as decoded, with
    // an empty m_text, and yields zero lines the same way.
    t.m_decoded = t.m_bytes.isEmpty();
    bytes = QByteArray();   // decoded: the file's bytes go before the lines are found

    // Line ends: the next CR and the next LF, each looked for again only
    // once passed. The lines are counted first, so that their list takes no
    // more than it needs (a file of bare line ends has a line per byte).
    auto split = [&t](const auto *text, qsizetype size, auto find) {
        // Calls line(begin, end) once per line; the same walk runs twice, first only to count.
        auto walk = [&](auto &&line) {
            // A search result equal to size means that character does not occur again.
            qsizetype cr = find(text, u'\r', 0, size), lf = find(text, u'\n', 0, size);
            qsizetype start = 0;
            while (start < size) {
                // Only an end that start has passed is searched again, from start, so each search
                // crosses the text once and the walk stays linear.
                if (cr < start)
                    cr = find(text, u'\r', start, size);
                if (lf < start)
                    lf = find(text, u'\n', start, size);
                const qsizetype end = std::min(cr, lf);
                // No line end remains, so the rest is the last line. A text ending in a line end
                // leaves start equal to size and stops before this, so no empty line follows it.
                if (end == size) {
                    line(start, size);
                    break;
                }
                line(start, end);
                // A CR followed at once by an LF is one two-character line end; a lone CR or LF is
                // one character. Example: "a\r\n\rb" gives "a" (0..1), then start 3 gives ""
                // (3..3), then start 4 gives "b" (4..5).
                start = end + (end == cr && lf == end + 1 ? 2 : 1);
            }
        };
        std::size_t count = 0;
        walk([&count](qsizetype, qsizetype) { ++count; });
        t.m_lines.reserve(count);
        walk([&t](qsizetype begin, qsizetype end) { t.m_lines.push_back({begin, end}); });
    };
    // Marked text is searched by QChar and kept bytes by memchr; both searches report a miss as
    // size.
    if (t.m_decoded) {
        split(t.m_text.constData(), t.m_text.size(), [](const QChar *text, char16_t c, qsizetype from, qsizetype size) {
            const QChar *hit = std::char_traits<QChar>::find(text + from, std::size_t(size - from), QChar(c));
            return hit ? qsizetype(hit - text) : size;
        });
    } else {
        split(t.m_bytes.constData(), t.m_bytes.size(), [](const char *text, char16_t c, qsizetype from, qsizetype size) {
            const void *hit = std::memchr(text + from, int(c), std::size_t(size - from));
            return hit ? qsizetype(static_cast<const char *>(hit) - text) : size;
        });
    }
    return t;
}

QString TextLines::line(qsizetype i) const
{
    // m_lines is indexed without a check, so i must be below size().
    const Span s = m_lines[std::size_t(i)];
    if (m_decoded)
        return m_text.mid(s.begin, s.end - s.begin);
    // Kept bytes decode one character each, so the result has exactly end - begin characters.
    QString out(s.end - s.begin, Qt::Uninitialized);
    QChar *o = out.data();
    for (qsizetype k = s.begin; k < s.end; ++k)
        *o++ = DecodeAnsiByte(static_cast<unsigned char>(m_bytes[k]));
    return out;
}

void TextLines::cut(qsizetype i, qsizetype start, qsizetype length, QString &out) const
{
    const Span s = m_lines[std::size_t(i)];
    qsizetype b = s.begin + start;
    // A start at or past the line's end gives an empty range rather than reading beyond it, and
    // the end is clipped to the line. Example: span 10..20, start 4, length 20 takes 14..20.
    qsizetype e = b >= s.end ? b : std::min(s.end, b + length);
    if (m_decoded) {
        const QChar *text = m_text.constData();
        // Trimming compares UTF-16 units, so only units up to 32 are dropped.
        while (b < e && text[b].unicode() <= 32)
            ++b;
        while (e > b && text[e - 1].unicode() <= 32)
            --e;
        // out is resized to the trimmed length and fully overwritten, so none of its old content
        // remains.
        out.resize(e - b);
        std::copy(text + b, text + e, out.data());
        return;
    }
    // A byte up to 32 is that character; every other byte decodes above 32.
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    while (b < e && bytes[b] <= 32)
        ++b;
    while (e > b && bytes[e - 1] <= 32)
        --e;
    out.resize(e - b);
    QChar *o = out.data();
    for (qsizetype k = b; k < e; ++k)
        *o++ = DecodeAnsiByte(bytes[k]);
}

namespace {

// Decodes every line into a list reserved to the line count.
QStringList allLines(const TextLines &t)
{
    QStringList lines;
    lines.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i)
        lines.append(t.line(i));
    return lines;
}

} // namespace

QStringList DecodeTextLines(const QByteArray &bytes)
{
    return allLines(TextLines::fromBytes(bytes));
}

TextLines TextLines::fromFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    auto openError = [&](int err) {
        return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
    };
    // O_CLOEXEC keeps the descriptor from passing to any process started by exec while it is open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw openError(errno);
    struct stat st {};
    // A directory can be opened read-only but not read as text, so it is refused with EISDIR. The
    // descriptor is closed before every throw.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // When fstat fails, st stays zeroed, so S_ISDIR is false and fstat's errno is reported.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw openError(err);
    }
    // One buffer of the file's size; a file that grows meanwhile is read to
    // its end all the same.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // Because of the spare byte beyond st_size, a file of its stated size reaches the
        // zero-length read at its end without doubling; only a file that grew needs this.
        if (got == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EStreamError(QStringLiteral("Cannot read file \"%1\". %2")
                                   .arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // Drops the unused tail so that only the bytes read are split into lines.
    bytes.truncate(got);
    return fromBytes(std::move(bytes));
}

QStringList LoadTextFileLines(const QString &fileName)
{
    return allLines(TextLines::fromFile(fileName));
}

} // namespace plat
