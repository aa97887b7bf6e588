/*
 * Checks the rich-text conversions. PlainToRtf writes a one-paragraph document with a fixed
 * header. RtfToPlain reads RTF back to text. RtfToDocument builds a QTextDocument that keeps
 * paragraphs and character formats. The round-trip test ties writer and reader together, the
 * reader table covers control words, destinations and malformed input, and runsOf splits a block
 * into formatted fragments for the document tests.
 */
#include "platform/richtext/RichText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Makes the UTF-8 decoding of the escaped byte literals explicit, so the non-ASCII test texts come
// out as intended.
QString u8(const char *s) { return QString::fromUtf8(s); }

TEST(RichText, WriterMakesAOneLineDocument)
{
    // The whole output is fixed: a header with the Tahoma font table, then one paragraph at \fs16,
    // which is 8 points because RTF sizes are in half-points, ending in CRLF.
    EXPECT_EQ(PlainToRtf("P-01"),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs16 P-01\\par\r\n}\r\n");
    // Even empty text yields the full document; its paragraph just holds no characters.
    EXPECT_TRUE(PlainToRtf("").endsWith("\\fs16\\par\r\n}\r\n"));
    // Characters in the code page become \' hex escapes, and the RTF special characters (braces
    // and backslash) get a backslash in front.
    EXPECT_TRUE(PlainToRtf(u8("\xC3\xA9\xE2\x82\xAC{\\}")).contains(u8("\\fs16 \\'e9\\'80\\{\\\\\\}\\par")));
    EXPECT_TRUE(PlainToRtf(u8("\xC4\x80")).contains("\\u256?"));
    EXPECT_TRUE(PlainToRtf(u8("\xF0\x9F\x98\x80")).contains("\\u-10179?\\u-8704?"));
}

TEST(RichText, WriterAndReaderRoundTrip)
{
    // The texts cover escapes, tabs, CRLF, leading and trailing blanks and control characters;
    // each must come back unchanged.
    const QString texts[] = {
        "LastProject P-01", "", "a\\b{c}", u8("caf\xC3\xA9 \xE2\x82\xAC"), u8("\xC4\x80\xE4\xB8\xAD\xF0\x9F\x98\x80"),
        "tab\there", "  blanks around  ", "two\r\nlines", QString(QChar(0x0080)) + QChar(0x0081) + QChar(1),
    };
    for (const QString &t : texts)
        EXPECT_EQ(RtfToPlain(PlainToRtf(t)), t) << t.toStdString();
}

TEST(RichText, ReaderGivesThePlainText)
{
    // Each case names the behaviour it pins down, and that name is printed when the case fails.
    const struct { const char *name; const char *rtf; const char *plain; } cases[] = {
        {"not rich text comes back as is", "  plain text  ", "  plain text  "},
        {"empty", "", ""},
        {"paragraphs and line breaks", "{\\rtf1 a\\par b\\line c}", "a\r\nb\r\nc"},
        {"last paragraph end adds no line", "{\\rtf1 a\\par\\par}", "a\r\n"},
        {"tab", "{\\rtf1 x\\tab y}", "x\ty"},
        {"code page bytes", "{\\rtf1\\ansi caf\\'e9 \\'80\\'95}", "caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\xA2"},
        {"unicode with one fallback", "{\\rtf1\\uc1 \\u8364?x}", "\xE2\x82\xAC" "x"},
        {"unicode with two fallbacks", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\xE2\x82\xAC" "x"},
        {"no fallback", "{\\rtf1\\uc0 \\u8364 x}", "\xE2\x82\xAC" "x"},
        {"fallback ends with the group", "{\\rtf1\\uc3 {\\u8364?}x}", "\xE2\x82\xAC" "x"},
        {"surrogate pair", "{\\rtf1\\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        {"hidden destinations",
         "{\\rtf1{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title T}}{\\*\\generator Riched20;}{\\*\\unknown stuff}{\\pict\\pngblip 89504e47}"
         "{\\header H}{\\footer F}shown}",
         "shown"},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        {"escaped characters", "{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"groups with formatting", "{\\rtf1 a{\\b bold}c}", "aboldc"},
        {"symbols", "{\\rtf1 a\\~b\\emdash\\ldblquote q\\rdblquote\\-}", "a\xC2\xA0" "b\xE2\x80\x94\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"raw line ends are not text", "{\\rtf1 a\r\nb}", "ab"},
        {"escaped line end is a paragraph", "{\\rtf1 a\\\nb}", "a\r\nb"},
        {"binary data skipped", "{\\rtf1 a{\\*\\blob\\bin3 {}}}b}", "ab"},
        {"unclosed groups end at the end", "{\\rtf1 open{{{ text", "open text"},
        {"text after the document is ignored", "{\\rtf1 a}b}", "a"},
        {"trailing backslash", "{\\rtf1 a\\", "a"},
        {"bad hex escape", "{\\rtf1 a\\'zz}", "azz"},
        {"numeric parameter and delimiter", "{\\rtf1\\fs20 big\\fs-5 x}", "bigx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfToPlain(QString::fromUtf8(c.rtf)), QString::fromUtf8(c.plain)) << c.name;
}

// One fragment of a block, with the formats the document test compares.
struct TextRun {
    QString text;
    bool bold, italic, underline;
    double points;
};

// Walks the block's fragments in order. A fragment is a maximal run of one character format, so
// neighbouring text with equal formats comes back as a single run.
std::vector<TextRun> runsOf(const QTextBlock &block)
{
    std::vector<TextRun> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat cf = f.charFormat();
        runs.push_back({f.text(), cf.fontWeight() == QFont::Bold, cf.fontItalic(), cf.fontUnderline(), cf.fontPointSize()});
    }
    return runs;
}

TEST(RichText, DocumentKeepsParagraphsAndCharacterFormats)
{
    // The header sets \fs16 for the body. The title group raises it to \fs20, \plain resets the
    // character format, and \qc then \pard switch the alignment of the following paragraphs.
    const auto doc = RtfToDocument(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs16 {\\b\\fs20 Title\\par}"
        "plain {\\i it}{\\ul u}\\b bold\\b0  \\plain p\\par\\qc centre\\par\\pard left\\par}");
    // There are four paragraphs: the title (its \par sits inside the bold group), the body, the
    // centred one and the left one.
    ASSERT_EQ(doc->blockCount(), 4);
    const QTextBlock title = doc->firstBlock();
    EXPECT_EQ(title.text(), "Title");
    const QTextBlock body = title.next();
    EXPECT_EQ(body.text(), "plain itubold p");
    // Sizes are in points. \fs16 gives 8, and the run after \plain gets 12, the RTF default of 24
    // half-points.
    const struct { const char *text; bool bold, italic, underline; double points; } expected[] = {
        {"plain ", false, false, false, 8}, {"it", false, true, false, 8}, {"u", false, false, true, 8},
        {"bold", true, false, false, 8}, {" ", false, false, false, 8}, {"p", false, false, false, 12},
    };
    const std::vector<TextRun> runs = runsOf(body);
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].text, expected[k].text) << k;
        EXPECT_EQ(runs[k].bold, expected[k].bold) << k;
        EXPECT_EQ(runs[k].italic, expected[k].italic) << k;
        EXPECT_EQ(runs[k].underline, expected[k].underline) << k;
        EXPECT_EQ(runs[k].points, expected[k].points) << k;
    }
    const std::vector<TextRun> titleRuns = runsOf(title);
    ASSERT_EQ(titleRuns.size(), 1u);
    EXPECT_TRUE(titleRuns[0].bold);
    // The \fs20 inside the title group gives 10 points.
    EXPECT_EQ(titleRuns[0].points, 10);
    // The family comes from \f0 looked up in the font table.
    EXPECT_EQ(title.begin().fragment().charFormat().fontFamilies().toStringList(), QStringList{"Tahoma"});
    EXPECT_EQ(body.next().text(), "centre");
    EXPECT_EQ(body.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // \pard resets the paragraph format, so the centring from \qc ends at this paragraph.
    EXPECT_EQ(body.next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RichText, DocumentOfTextThatIsNotRtf)
{
    QTextDocument doc;
    // Text without an RTF header is loaded as plain text, each line becoming a paragraph.
    RtfToDocument("line1\nline2", doc);
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.toPlainText(), "line1\nline2");
    // Loading again into the same document replaces its content instead of appending to it.
    RtfToDocument("{\\rtf1 again}", doc);
    EXPECT_EQ(doc.toPlainText(), "again");
}

} // namespace
