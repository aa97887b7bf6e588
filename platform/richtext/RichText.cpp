/*
 * Turns RTF into plain text or a QTextDocument, and plain text into a one-line RTF document.
 * Parser walks the RTF string once and keeps a stack of State copies for brace groups. It passes
 * each run of text, with the state the run began under, to a Sink, along with paragraph ends and
 * line breaks. PlainSink joins these into CR LF separated text. DocumentSink inserts them at a
 * cursor with character and block formats, reading font names back through its parser pointer,
 * which must be set before run(). appendEscaped does the reverse for PlainToRtf.
 */
#include "RichText.h"

#include "platform/core/TextFile.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace plat {

namespace {

// ---- reading ---------------------------------------------------------------

enum class Align { Left, Center, Right, Justify };

// The formatting in force at one point of the text. Parser copies it on each '{' and restores it
// on the matching '}', so a change made inside a group ends with that group.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;      // RTF's default size, 12 pt
    int font = -1;            // -1: the document's default font
    int uc = 1;               // fallback characters after \uN
    Align align = Align::Left;
    bool skip = false;        // inside a destination that is not shown
    bool fontTable = false;   // inside \fonttbl: text is font names
};

// Receives the document as runs of text and paragraph ends.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void text(const QString &run, const State &state) = 0;
    virtual void paragraphEnd(const State &state) = 0;
    virtual void lineBreak(const State &state) = 0;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// An exact, case-sensitive match against the destinations whose contents are never shown. It is
// reached for every control word that no earlier branch of word_ handled.
bool isHiddenDestination(QStringView word)
{
    static const QStringList names = {
        "colortbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "object", "fldinst", "datastore", "themedata", "colorschememapping",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "filetbl", "revtbl",
        "pgdsctbl", "pntext", "pntxta", "pntxtb", "listtext", "nonshppict", "bkmkstart", "bkmkend", "xe", "tc",
        "private", "userprops", "template", "docvar", "mmathPr", "wgrffmtfilter", "passwordhash",
    };
    for (const QString &n : names)
        if (word == n)
            return true;
    return false;
}

class Parser {
public:
    Parser(const QString &rtf, Sink &sink) : m_s(rtf), m_sink(sink) {}

    // Text is flushed before each group boundary, so a run never spans two groups. Bare CR and LF
    // are ignored, since line ends in RTF are not text.
    void run()
    {
        const qsizetype n = m_s.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_s[i];
            if (c == u'{') {
                flush();
                m_pendingSkip = 0;
                m_stack.push_back(m_state);
                ++i;
            } else if (c == u'}') {
                flush();
                m_pendingSkip = 0;
                if (m_stack.empty())
                    break;
                m_state = m_stack.back();
                m_stack.pop_back();
                ++i;
                // Anything after the outermost group is dropped. Example: "{\rtf1 a}b" pushes at
                // '{' and pops at '}'; the stack is then empty, so 'b' is never read.
                if (m_stack.empty())
                    break;   // the document's own group is closed
            } else if (c == u'\\') {
                i = control(i);
            } else if (c == u'\r' || c == u'\n') {
                ++i;
            } else {
                character(c);
                ++i;
            }
        }
        flush();
    }

    const QHash<int, QString> &fontNames() const { return m_fontNames; }
    int defaultFont() const { return m_defaultFont; }

private:
    // A fallback character after \uN is dropped; other text goes to the run.
    void character(QChar c)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (m_state.skip)
            return;
        // Font-table text builds the name of the font last selected by \f, and ';' ends and trims
        // that name. Names stop growing at 256 characters, and text before any \f is dropped.
        if (m_state.fontTable) {
            if (c == u';')
                m_fontNames[m_fontNumber] = m_fontNames.value(m_fontNumber).trimmed();
            else if (m_fontNumber >= 0 && m_fontNames.value(m_fontNumber).size() < 256)
                m_fontNames[m_fontNumber] += c;
            return;
        }
        // The run keeps the state its first character was read under.
        if (m_run.isEmpty())
            m_runState = m_state;
        m_run += c;
    }

    void flush()
    {
        if (!m_run.isEmpty()) {
            m_sink.text(m_run, m_runState);
            m_run.clear();
        }
    }

    void emitParagraph()
    {
        flush();
        if (!m_state.skip && !m_state.fontTable)
            m_sink.paragraphEnd(m_state);
    }

    void emitLine()
    {
        flush();
        if (!m_state.skip && !m_state.fontTable)
            m_sink.lineBreak(m_state);
    }

    // Reads one control word or symbol starting at the backslash; returns the
    // index after it.
    qsizetype control(qsizetype i)
    {
        const qsizetype n = m_s.size();
        // A backslash at the very end of the text has nothing to read.
        if (i + 1 >= n)
            return n;
        const QChar next = m_s[i + 1];
        if (next == u'\'') {
            const int hi = i + 2 < n ? hexValue(m_s[i + 2]) : -1;
            const int lo = i + 3 < n ? hexValue(m_s[i + 3]) : -1;
            // A bad or missing hex digit consumes only the backslash and quote, so the characters
            // after them are read as text.
            if (hi < 0 || lo < 0)
                return std::min(n, i + 2);
            character(DecodeAnsiByte(static_cast<unsigned char>(hi * 16 + lo)));
            return i + 4;
        }
        // Any other non-letter after the backslash is a one-character control symbol.
        if (!isAsciiLetter(next)) {
            symbol(next);
            return i + 2;
        }
        qsizetype j = i + 1;
        // Only the first 32 letters form the word; the loop after it consumes the rest, so an
        // over-long word matches nothing known.
        while (j < n && j - i - 1 < 32 && isAsciiLetter(m_s[j]))
            ++j;
        const QStringView word = QStringView(m_s).mid(i + 1, j - i - 1);
        while (j < n && isAsciiLetter(m_s[j]))   // an over-long word: the rest is part of it
            ++j;
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A '-' is taken as a sign only when an ASCII digit follows it.
        if (j < n && m_s[j] == u'-' && j + 1 < n && m_s[j + 1].isDigit() && m_s[j + 1].unicode() < 128) {
            negative = true;
            ++j;
        }
        while (j < n && m_s[j] >= u'0' && m_s[j] <= u'9') {
            hasParam = true;
            // Accumulation stops once the value reaches 100000000, which keeps the int conversion
            // below from overflowing, but every digit is still consumed. Example: \fs999999999999
            // stops at 999999999 and is then clamped to 3276.
            if (param < 100000000)
                param = param * 10 + (m_s[j].unicode() - u'0');
            ++j;
        }
        if (negative)
            param = -param;
        // One space after the word is its delimiter, not text.
        if (j < n && m_s[j] == u' ')
            ++j;
        // \binN skips N characters of raw data unread, even when the data holds braces or
        // backslashes.
        if (word == u"bin" && hasParam && param > 0) {
            flush();
            return std::min<qsizetype>(n, j + qsizetype(param));   // binary data is never text
        }
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return j;
        }
        word_(word, hasParam, int(param));
        return j;
    }

    void symbol(QChar c)
    {
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            character(c);
            break;
        case u'~':
            character(QChar(0x00A0));
            break;
        case u'_':
            character(QChar(0x2011));
            break;
        // A backslash before a line end is a paragraph end, unless a fallback character is still
        // pending.
        case u'\r':
        case u'\n':
            if (m_pendingSkip > 0)
                --m_pendingSkip;
            else
                emitParagraph();
            break;
        // \* hides the rest of its group whether or not the word after it is known; the restore on
        // '}' ends the hiding.
        case u'*':
            flush();
            m_state.skip = true;
            break;
        default:
            if (m_pendingSkip > 0)
                --m_pendingSkip;   // \- \: \| and unknown symbols show nothing
            break;
        }
    }

    void word_(QStringView w, bool hasParam, int param)
    {
        // A toggle word with no parameter, or with a nonzero one, turns the property on. So \b is
        // on and \b0 is off.
        const bool on = !hasParam || param != 0;
        if (w == u"par" || w == u"row" || w == u"page" || w == u"sect") {
            emitParagraph();
        } else if (w == u"line") {
            emitLine();
        } else if (w == u"tab" || w == u"cell") {
            // Table cells read as tab-separated text.
            character(u'\t');
        } else if (w == u"u" && hasParam) {
            character(QChar(char16_t(param < 0 ? param + 65536 : param)));
            m_pendingSkip = m_state.uc;
        } else if (w == u"uc" && hasParam) {
            m_state.uc = std::clamp(param, 0, 16);
        } else if (w == u"emdash") {
            character(QChar(0x2014));
        } else if (w == u"endash") {
            character(QChar(0x2013));
        } else if (w == u"lquote") {
            character(QChar(0x2018));
        } else if (w == u"rquote") {
            character(QChar(0x2019));
        } else if (w == u"ldblquote") {
            character(QChar(0x201C));
        } else if (w == u"rdblquote") {
            character(QChar(0x201D));
        } else if (w == u"bullet") {
            character(QChar(0x2022));
        } else if (w == u"emspace" || w == u"enspace" || w == u"qmspace") {
            character(u' ');
        } else if (w == u"fonttbl") {
            flush();
            m_state.fontTable = true;
        } else if (isHiddenDestination(w)) {
            flush();
            m_state.skip = true;
        } else if (w == u"f" && hasParam) {
            flush();
            if (m_state.fontTable) {
                m_fontNumber = param;
                m_fontNames[param].clear();
            } else {
                m_state.font = param;
            }
        } else if (w == u"deff" && hasParam) {
            // Kept outside State, so it holds for the whole document whatever group sets it.
            m_defaultFont = param;
        } else if (w == u"b") {
            flush();
            m_state.bold = on;
        } else if (w == u"i") {
            flush();
            m_state.italic = on;
        } else if (w == u"ul" || w == u"uld" || w == u"uldb" || w == u"ulw" || w == u"ulwave" || w == u"uldash"
                   || w == u"ulth") {
            flush();
            m_state.underline = on;
        } else if (w == u"ulnone") {
            flush();
            m_state.underline = false;
        } else if (w == u"fs" && hasParam) {
            flush();
            // The size is in half points: the clamp to 2..3276 means 1 pt to 1638 pt.
            m_state.halfPoints = std::clamp(param, 2, 3276);
        } else if (w == u"plain") {
            flush();
            m_state.bold = m_state.italic = m_state.underline = false;
            m_state.halfPoints = 24;
            m_state.font = -1;
        } else if (w == u"pard") {
            flush();
            m_state.align = Align::Left;
        } else if (w == u"ql") {
            // Alignment words need no flush. DocumentSink also applies the current alignment at
            // each paragraph end, so a block takes the alignment in force when its \par arrives.
            m_state.align = Align::Left;
        } else if (w == u"qc") {
            m_state.align = Align::Center;
        } else if (w == u"qr") {
            m_state.align = Align::Right;
        } else if (w == u"qj") {
            m_state.align = Align::Justify;
        }
    }

    // This is a reference, so the string given to the constructor must outlive run().
    const QString &m_s;
    Sink &m_sink;
    std::vector<State> m_stack;
    State m_state;
    State m_runState;
    QString m_run;
    int m_pendingSkip = 0;
    // The font whose name the font table is collecting; -1 until \f appears there.
    int m_fontNumber = -1;
    int m_defaultFont = 0;
    QHash<int, QString> m_fontNames;
};

// Paragraph ends become CR LF; the last one adds nothing, as a rich-text
// control keeps its final paragraph mark out of its lines.
class PlainSink : public Sink {
public:
    QString out;

    void text(const QString &run, const State &) override
    {
        // The CR LF for a paragraph end is written only when more text or another end follows, so
        // a final \par adds nothing. Example: "a\par b\par" gives "a\r\nb". "a\par\par b" keeps
        // the empty line and gives "a\r\n\r\nb".
        lineEndIfPending();
        out += run;
    }
    void paragraphEnd(const State &) override
    {
        lineEndIfPending();
        m_pending = true;
    }
    void lineBreak(const State &s) override { paragraphEnd(s); }

private:
    void lineEndIfPending()
    {
        if (m_pending)
            out += QStringLiteral("\r\n");
        m_pending = false;
    }
    bool m_pending = false;
};

class DocumentSink : public Sink {
public:
    explicit DocumentSink(QTextDocument &doc) : m_cursor(&doc) {}

    // Must point to the running Parser before any text arrives, since text() reads font names and
    // the default font through it.
    const Parser *parser = nullptr;

    void text(const QString &run, const State &s) override
    {
        blockIfPending(s);
        applyAlignment(s);
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontPointSize(s.halfPoints / 2.0);
        // A run without \f uses the \deff font. A number with no name in the font table leaves the
        // family unset.
        const int font = s.font >= 0 ? s.font : parser->defaultFont();
        const QString family = parser->fontNames().value(font);
        if (!family.isEmpty())
            f.setFontFamilies({family});
        m_cursor.insertText(run, f);
    }
    void paragraphEnd(const State &s) override
    {
        // A new block is opened only when something follows, as in PlainSink, so the final \par
        // leaves no empty block. The alignment is set on the block being closed.
        blockIfPending(s);
        applyAlignment(s);
        m_pending = true;
    }
    void lineBreak(const State &s) override
    {
        blockIfPending(s);
        // A line break stays inside the block as U+2028 rather than starting a new block.
        m_cursor.insertText(QString(QChar::LineSeparator));
    }

private:
    void blockIfPending(const State &)
    {
        if (m_pending)
            m_cursor.insertBlock();
        m_pending = false;
    }
    void applyAlignment(const State &s)
    {
        QTextBlockFormat b = m_cursor.blockFormat();
        Qt::Alignment a = Qt::AlignLeft;
        switch (s.align) {
        case Align::Left: a = Qt::AlignLeft; break;
        case Align::Center: a = Qt::AlignHCenter; break;
        case Align::Right: a = Qt::AlignRight; break;
        case Align::Justify: a = Qt::AlignJustify; break;
        }
        // The block format is written only when the alignment actually changes.
        if (b.alignment() != a) {
            b.setAlignment(a);
            m_cursor.setBlockFormat(b);
        }
    }

    QTextCursor m_cursor;
    bool m_pending = false;
};

// ---- writing ---------------------------------------------------------------

void appendEscaped(QString &out, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n') {
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\par\r\n");
        } else if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out += c;
        } else {
            static const char hex[] = "0123456789abcdef";
            const int b = EncodeAnsiChar(c);
            if (b >= 0) {
                out += QStringLiteral("\\'");
                out += QChar(hex[b >> 4]);
                out += QChar(hex[b & 15]);
            } else {
                out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
            }
        }
    }
}

} // namespace

bool IsRtf(const QString &text)
{
    // A case-sensitive prefix test, so leading whitespace makes the text not RTF.
    return text.startsWith(QLatin1String("{\\rtf"));
}

QString PlainToRtf(const QString &text)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
                                 "\\viewkind4\\uc1\\pard\\f0\\fs16");
    // The space ends \fs16, so text that starts with digits is not read as part of its parameter.
    if (!text.isEmpty())
        out += u' ';
    appendEscaped(out, text);
    // The closing \par is the final paragraph end that RtfToPlain leaves out. So for printable
    // ASCII text, RtfToPlain(PlainToRtf(t)) gives t back, with a lone CR or LF becoming CR LF.
    out += QStringLiteral("\\par\r\n}\r\n");
    return out;
}

QString RtfToPlain(const QString &rtf)
{
    if (!IsRtf(rtf))
        return rtf;
    PlainSink sink;
    Parser parser(rtf, sink);
    parser.run();
    return sink.out;
}

void RtfToDocument(const QString &rtf, QTextDocument &document)
{
    // Cleared first, so a reused document holds only the new content.
    document.clear();
    if (!IsRtf(rtf)) {
        document.setPlainText(rtf);
        return;
    }
    DocumentSink sink(document);
    Parser parser(rtf, sink);
    // Set before run(), because DocumentSink::text reads fonts through the parser.
    sink.parser = &parser;
    parser.run();
}

std::unique_ptr<QTextDocument> RtfToDocument(const QString &rtf)
{
    auto doc = std::make_unique<QTextDocument>();
    RtfToDocument(rtf, *doc);
    return doc;
}

} // namespace plat
