/*
 * Tests decoding file bytes into lines and fields. DecodeTextLines and TextLines::fromBytes pick
 * the encoding from a byte-order mark, use Windows-1252 when there is none, and then split the
 * text on line ends. TextLines::cut takes a trimmed field by character position. LoadTextFileLines
 * reads a file and throws EFOpenError naming it.
 */
#include "platform/core/Errors.h"
#include "platform/core/TextFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

QByteArray bytes(const char *s, int n) { return QByteArray(s, n); }
// The length comes from sizeof, so literals keep the embedded NUL bytes the UTF-16 rows need,
// minus the terminator.
#define B(lit) bytes(lit, int(sizeof(lit) - 1))

TEST(TextFile, DecodesLines)
{
    // LF, CR and CR LF each end a line, and a final line end adds no empty line, but LF then CR is
    // two ends. Without a mark, bytes are read as Windows-1252 even when they form valid UTF-8.
    const struct { const char *name; QByteArray in; QStringList lines; } cases[] = {
        {"empty file", B(""), {}},
        {"one line without end", B("a"), {"a"}},
        {"final CR LF adds no line", B("a\r\n"), {"a"}},
        {"CR LF between", B("a\r\nb"), {"a", "b"}},
        {"LF, CR and CR LF", B("a\nb\rc\r\n"), {"a", "b", "c"}},
        {"a lone line end", B("\r\n"), {""}},
        {"empty line before the end", B("a\r\n\r\n"), {"a", ""}},
        {"LF then CR are two ends", B("a\n\rb"), {"a", "", "b"}},
        {"UTF-8 mark", B("\xEF\xBB\xBF" "caf\xC3\xA9\r\nx"), {QString::fromUtf8("caf\xC3\xA9"), "x"}},
        {"UTF-16 LE mark", B("\xFF\xFE" "a\0\xE9\0\n\0b\0"), {QString::fromUtf8("a\xC3\xA9"), "b"}},
        {"UTF-16 BE mark", B("\xFE\xFF" "\0a\x20\xAC\0\r"), {QString::fromUtf8("a\xE2\x82\xAC")}},
        {"Windows-1252 without mark", B("\x80\x93\xE9\x81\x9F"),
         {QString::fromUtf8("\xE2\x82\xAC\xE2\x80\x9C\xC3\xA9\xC2\x81\xC5\xB8")}},
        {"UTF-8 text without mark is 1252", B("\xC3\xA9"), {QString::fromUtf8("\xC3\x83\xC2\xA9")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeTextLines(c.in), c.lines) << c.name;
}

TEST(TextFile, FieldsAreCutByCharactersAndTrimmed)
{
    // start is a 0-based character index and length a character count, both cut short at the
    // line's end, and blanks and controls are then trimmed. A start past the end gives empty text.
    const struct { const char *name; QByteArray in; qsizetype line, start, length; QString field; } cases[] = {
        {"inside the line", B("01 AB  CD\r\n"), 0, 2, 5, "AB"},
        {"blanks and controls trimmed", B("x\t\x01 A B \x1f\ny"), 0, 1, 9, "A B"},
        {"as far as the line reaches", B("0123\r\n45678"), 0, 2, 10, "23"},
        {"beyond the line's end", B("0123\n45678"), 0, 4, 3, ""},
        {"second line of a CR file", B("ab\rcdef"), 1, 1, 2, "de"},
        {"1252 characters", B("\x80\x81\xE9"), 0, 0, 3, QString::fromUtf8("\xE2\x82\xAC\xC2\x81\xC3\xA9")},
        {"UTF-8 counts characters, not bytes", B("\xEF\xBB\xBF" "\xC3\xA9\xC3\xA9 AB\r\n"), 0, 2, 4, "AB"},
        {"UTF-16 counts characters, not bytes", B("\xFF\xFE" "\xE9\0 \0A\0B\0\n\0"), 0, 1, 3, "AB"},
    };
    for (const auto &c : cases) {
        const TextLines t = TextLines::fromBytes(c.in);
        // The preset text must be overwritten even when the field is empty.
        QString out = "left over";
        t.cut(c.line, c.start, c.length, out);
        EXPECT_EQ(out, c.field) << c.name;
    }
}

TEST(TextFile, Windows1252BothWays)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 byte values survive the round trip, and a character with no byte in the code page
    // becomes '?'.
    EXPECT_EQ(EncodeAnsi(DecodeAnsi(all)), all);
    EXPECT_EQ(EncodeAnsi(QString::fromUtf8("\xE2\x82\xAC\xC3\xA9 \xC4\x80")), B("\x80\xE9 ?"));
}

TEST(TextFile, LoadsAFileAndNamesAMissingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lines.csv");
    testsupport::writeBytes(path, "01,A\r\n02,B\r\n");
    EXPECT_EQ(LoadTextFileLines(path), QStringList({"01,A", "02,B"}));

    const struct { QString file; QString reason; } failures[] = {
        {dir.filePath("missing.csv"), "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const auto &c : failures) {
        try {
            LoadTextFileLines(c.file);
            ADD_FAILURE() << c.file.toStdString();
        } catch (const EFOpenError &e) {
            // The reason is the system's text for the failed open.
            EXPECT_EQ(e.message(), QString("Cannot open file \"%1\". %2").arg(c.file, c.reason));
        }
    }
}

} // namespace
