#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace plat {

// The lines of a text file, read once into one buffer. The line ends are
// found in the bytes, and only the characters asked for are decoded.
// Decoding and line ends as LoadTextFileLines says; positions count
// characters (UTF-16 code units of the decoded text), so a file with a
// byte-order mark is decoded whole once and cut by its characters.
class TextLines {
public:
    TextLines() = default;
    // EFOpenError naming the file when it cannot be opened, EStreamError when
    // it cannot be read.
    static TextLines fromFile(const QString &fileName);
    static TextLines fromBytes(QByteArray bytes);

    qsizetype size() const { return qsizetype(m_lines.size()); }
    QString line(qsizetype i) const;
    // The characters of line i from `start` (0-based) for `length`, as far
    // as the line reaches, without the blanks and control characters (codes
    // up to 32) at both ends; replaces what `out` held.
    void cut(qsizetype i, qsizetype start, qsizetype length, QString &out) const;

private:
    struct Span {
        qsizetype begin;
        qsizetype end;
    };
    QByteArray m_bytes;     // without a mark: the file, one byte a character
    QString m_text;         // with a mark: the decoded text
    bool m_decoded = false;
    std::vector<Span> m_lines;
};

// Reads a whole text file into lines. A byte-order mark selects UTF-8, UTF-16 LE
// or UTF-16 BE; otherwise the bytes are Windows-1252 (the ANSI code page). Lines
// end at CR LF, LF or CR; a final line end adds no empty line.
// A file that cannot be opened raises EFOpenError naming the file.
QStringList LoadTextFileLines(const QString &fileName);

// Decoding of bytes as the loader does (exposed for the fuzz target and tests).
QStringList DecodeTextLines(const QByteArray &bytes);

// Windows-1252 both ways; a character the code page lacks encodes as '?'.
QString DecodeAnsi(const QByteArray &bytes);
QByteArray EncodeAnsi(const QString &text);
QChar DecodeAnsiByte(unsigned char byte);
int EncodeAnsiChar(QChar c);   // the byte, or -1 when the code page lacks the character
// The characters of text that the code page lacks, in order; empty when it can
// store the whole text.
QString CharactersOutsideAnsi(const QString &text);

} // namespace plat
