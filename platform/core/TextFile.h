#pragma once
#include <QString>
#include <QStringList>

namespace plat {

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
