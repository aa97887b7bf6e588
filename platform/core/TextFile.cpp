#include "TextFile.h"

#include "Errors.h"

#include <QFile>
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

QString decodeUtf16(const QByteArray &bytes, qsizetype start, bool bigEndian)
{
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

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QChar DecodeAnsiByte(unsigned char b)
{
    return QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
}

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

QString CharactersOutsideAnsi(const QString &text)
{
    QString missing;
    for (QChar c : text)
        if (EncodeAnsiChar(c) < 0)
            missing += c;
    return missing;
}

QString DecodeAnsi(const QByteArray &bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[i] = DecodeAnsiByte(static_cast<unsigned char>(bytes[i]));
    return s;
}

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

QStringList DecodeTextLines(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        text = decodeUtf16(bytes, 2, false);
    else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        text = decodeUtf16(bytes, 2, true);
    else
        text = DecodeAnsi(bytes);
    return splitLines(text);
}

QStringList LoadTextFileLines(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    auto openError = [&](int err) {
        return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
    };
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw openError(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw openError(err);
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EStreamError(QStringLiteral("Cannot read file \"%1\". %2")
                                   .arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (got == 0)
            break;
        bytes.append(buf, got);
    }
    ::close(fd);
    return DecodeTextLines(bytes);
}

} // namespace plat
