/*
 * Reads and writes data packets: XML documents whose DATAPACKET root holds METADATA with field
 * declarations and an optional ROWDATA whose ROW elements carry one attribute per stored field
 * value. Reading runs bytes through strict UTF-8 decoding into XmlParser, which builds a flat
 * element vector linked by child index lists. ReadDataPacket then checks the element layout, turns
 * each FIELD into a FieldDef and converts every ROW attribute with packetValue. Writing mirrors
 * this: DataPacketWriter writes header and metadata in its constructor, one ROW per addRow through
 * cellText and appendEscaped, and the closing tags in finish. FormatDataPacketXml reparses a
 * packet and prints it indented, and malformed input is reported by throwing EDatabaseError
 * through packetError.
 */
#include "platform/dataset/DataPacket.h"

#include "platform/core/Errors.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// ---------------------------------------------------------------- XML text

// The small XML subset a data packet needs: a declaration, elements with
// attributes, whitespace, comments and processing instructions. A document
// type, text content and CDATA are refused, so nothing expands entities and
// nothing can be lost between reading and writing.
struct XmlAttr {
    QString name;
    // Holds the final text, with references expanded and blanks normalised by attrValue; the
    // writer escapes it again on output.
    QString value;
};

// children holds indices into XmlDocument::elements in document order; an element is appended when
// its start tag is read, so a parent's index is always below its children's.
struct XmlElement {
    QString name;
    std::vector<XmlAttr> attrs;
    std::vector<int> children;
};

// parse only returns a document once the root has been read, so elements[0] is valid for every
// caller; declaration keeps its pseudo-attributes in reading order, version first.
struct XmlDocument {
    bool hasDeclaration = false;
    std::vector<XmlAttr> declaration;
    std::vector<XmlElement> elements;   // [0] is the root
};

// Limit on open elements, checked before each child start tag; counting the root, no element sits
// deeper than 64 levels, which also bounds the recursion in writeIndented.
constexpr int MaxDepth = 64;

// Parser errors and packet layout errors both end here, so callers catch one exception type whose
// message always has the same prefix.
[[noreturn]] void packetError(const QString &what)
{
    throw EDatabaseError(QStringLiteral("Cannot read the data packet: %1").arg(what));
}

// Keeps quoted input short in messages: a 45-character value prints as its first 40 characters
// followed by '...'.
QString shortened(const QString &s)
{
    constexpr int Max = 40;
    return s.size() <= Max ? s : s.left(Max) + QStringLiteral("...");
}

// The decoder still returns text for invalid bytes; only hasError reports them, so callers must
// test ok before using the result.
QString decodeUtf8Strict(const QByteArray &bytes, bool *ok)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

// Only the four XML blanks count; other Unicode spaces are ordinary characters and are therefore
// refused as text between elements.
bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Any non-ASCII code unit counts as a name start, so non-Latin names pass without a character
// table; digits, '.' and '-' may follow but may not begin a name.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':' || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'.' || c == u'-';
}

// Single-pass parser over decoded text: p is the cursor, every helper advances it past what it
// consumes, and anything outside the subset calls fail, so no partial document is ever returned.
class XmlParser {
public:
    // Only a reference is kept: the text must outlive the parser, as it does in parseXml, where
    // the temporary parser is used inside the text's lifetime.
    explicit XmlParser(const QString &text) : s(text) {}

    XmlDocument parse()
    {
        XmlDocument doc;
        // A declaration counts only at offset zero and only with a blank after '<?xml', so
        // '<?xml-stylesheet ...?>' is later taken as an ordinary processing instruction.
        if (lookingAt(u"<?xml") && p + 5 < s.size() && isXmlSpace(s[p + 5])) {
            p += 5;
            doc.hasDeclaration = true;
            declaration(doc.declaration);
        }
        skipMisc();
        if (atEnd())
            fail(QStringLiteral("no root element"));
        if (s[p] != u'<')
            fail(QStringLiteral("text outside the root element"));

        // Stack of indices of still-open elements; the root gets index 0 as the first element
        // pushed. A self-closing root leaves the stack empty and the loop never runs.
        std::vector<int> open;
        if (startTag(doc))
            open.push_back(0);
        // Between tags only blanks, comments, processing instructions, end tags and start tags may
        // appear; any other character fails with the name of the innermost open element.
        while (!open.empty()) {
            while (!atEnd() && isXmlSpace(s[p]))
                ++p;
            if (atEnd())
                fail(QStringLiteral("element '%1' is not closed").arg(doc.elements[open.back()].name));
            if (s[p] != u'<')
                fail(QStringLiteral("text inside element '%1'").arg(doc.elements[open.back()].name));
            if (lookingAt(u"</")) {
                p += 2;
                const QString closing = name();
                skipSpace();
                expect(u'>');
                const QString &expected = doc.elements[open.back()].name;
                if (closing != expected)
                    fail(QStringLiteral("end tag '%1' does not match '%2'").arg(closing, expected));
                open.pop_back();
            } else if (lookingAt(u"<!--")) {
                comment();
            } else if (lookingAt(u"<?")) {
                processingInstruction();
            } else if (lookingAt(u"<!")) {
                fail(QStringLiteral("unexpected markup inside element '%1'").arg(doc.elements[open.back()].name));
            } else {
                if (int(open.size()) >= MaxDepth)
                    fail(QStringLiteral("elements nested too deeply"));
                const int parent = open.back();
                // The child's index is the current vector size because startTag appends it next;
                // it is linked to its parent even when self-closing, but is only pushed when it
                // has content.
                const int child = int(doc.elements.size());
                const bool hasContent = startTag(doc);
                doc.elements[parent].children.push_back(child);
                if (hasContent)
                    open.push_back(child);
            }
        }
        // Comments and processing instructions may follow the root; anything else after it is
        // refused.
        skipMisc();
        if (!atEnd())
            fail(QStringLiteral("content after the root element"));
        return doc;
    }

private:
    const QString &s;
    qsizetype p = 0;

    [[noreturn]] void fail(const QString &what) const
    {
        int line = 1;
        qsizetype lineStart = 0;
        const qsizetype end = std::min(p, s.size());
        for (qsizetype i = 0; i < end; ++i) {
            if (s[i] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        packetError(QStringLiteral("%1 (line %2, column %3)")
                            .arg(what, QString::number(line), QString::number(end - lineStart + 1)));
    }

    bool atEnd() const { return p >= s.size(); }
    bool lookingAt(QStringView t) const { return QStringView(s).sliced(p).startsWith(t); }

    void skipSpace()
    {
        while (!atEnd() && isXmlSpace(s[p]))
            ++p;
    }

    void expect(QChar c)
    {
        if (atEnd() || s[p] != c)
            fail(QStringLiteral("'%1' expected").arg(c));
        ++p;
    }

    // Skips what may surround the root. A '<!' that is not a comment would be a document type or
    // similar, refused so that no entity declaration is ever read.
    void skipMisc()
    {
        for (;;) {
            skipSpace();
            if (lookingAt(u"<!--"))
                comment();
            else if (lookingAt(u"<?"))
                processingInstruction();
            else if (lookingAt(u"<!"))
                fail(QStringLiteral("document type declarations are not accepted"));
            else
                return;
        }
    }

    void comment()
    {
        // The search starts after '<!--', so '<!-->' does not close itself; the comment body is
        // not examined.
        const qsizetype end = s.indexOf(u"-->", p + 4);
        if (end < 0)
            fail(QStringLiteral("comment is not closed"));
        p = end + 3;
    }

    void processingInstruction()
    {
        p += 2;
        // A target name is required; 'xml' in any letter case is refused here because a
        // declaration is valid only at the very start.
        const QString target = name();
        if (target.compare(u"xml", Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("XML declaration not at the start"));
        const qsizetype end = s.indexOf(u"?>", p);
        if (end < 0)
            fail(QStringLiteral("processing instruction is not closed"));
        p = end + 2;
    }

    QString name()
    {
        const qsizetype start = p;
        if (atEnd() || !isNameStart(s[p]))
            fail(QStringLiteral("a name expected"));
        ++p;
        while (!atEnd() && isNameChar(s[p]))
            ++p;
        return s.sliced(start, p - start);
    }

    // Called with the cursor just after '<?xml'; reads pseudo-attributes exactly like element
    // attributes until '?>'.
    void declaration(std::vector<XmlAttr> &attrs)
    {
        for (;;) {
            skipSpace();
            if (lookingAt(u"?>")) {
                p += 2;
                break;
            }
            XmlAttr a;
            a.name = name();
            skipSpace();
            expect(u'=');
            skipSpace();
            a.value = attrValue();
            attrs.push_back(std::move(a));
        }
        // XML requires the version first; without it the declaration could
        // not be written back in a form that reads again.
        if (attrs.empty() || attrs.front().name != u"version")
            fail(QStringLiteral("XML declaration without a version"));
        for (const XmlAttr &a : attrs) {
            // The bytes were already decoded as UTF-8 before parsing, so a declaration naming any
            // other encoding would describe text that was misread.
            if (a.name == u"encoding" && a.value.compare(u"UTF-8", Qt::CaseInsensitive) != 0
                && a.value.compare(u"UTF8", Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("encoding '%1' is not supported").arg(a.value));
        }
    }

    // Parses "<name attrs...>" or "<name .../>"; true when the element has content.
    bool startTag(XmlDocument &doc)
    {
        expect(u'<');
        XmlElement e;
        e.name = name();
        QSet<QString> seen;
        for (;;) {
            // Recorded before the blanks are skipped so that each attribute must follow a blank:
            // both '<a x="1"y="2">' and '<ab="1">' fail here.
            const bool spaced = !atEnd() && isXmlSpace(s[p]);
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("tag '%1' is not closed").arg(e.name));
            if (s[p] == u'/') {
                ++p;
                expect(u'>');
                doc.elements.push_back(std::move(e));
                return false;
            }
            if (s[p] == u'>') {
                ++p;
                doc.elements.push_back(std::move(e));
                return true;
            }
            if (!spaced)
                fail(QStringLiteral("blank expected between attributes"));
            XmlAttr a;
            a.name = name();
            skipSpace();
            expect(u'=');
            skipSpace();
            a.value = attrValue();
            // Rows have a few dozen attributes at most: a scan is cheapest there.
            bool twice = false;
            if (e.attrs.size() < 16) {
                for (const XmlAttr &x : e.attrs)
                    twice = twice || x.name == a.name;
            } else {
                // From the 17th attribute on, the set is filled once from the 16 already kept and
                // then grows with each new name, so long rows check duplicates without rescanning.
                if (seen.isEmpty())
                    for (const XmlAttr &x : e.attrs)
                        seen.insert(x.name);
                twice = seen.contains(a.name);
                seen.insert(a.name);
            }
            if (twice)
                fail(QStringLiteral("attribute '%1' appears twice").arg(a.name));
            e.attrs.push_back(std::move(a));
        }
    }

    QString attrValue()
    {
        // Either quote style opens a value, and only the same quote ends it, so the other quote
        // may appear literally inside.
        if (atEnd() || (s[p] != u'"' && s[p] != u'\''))
            fail(QStringLiteral("quoted value expected"));
        const QChar quote = s[p++];
        QString v;
        for (;;) {
            // Plain characters are taken a run at a time.
            const qsizetype run = p;
            while (!atEnd() && s[p] != quote && s[p] != u'<' && s[p] != u'&' && s[p] != u'\r' && s[p] != u'\t'
                   && s[p] != u'\n')
                ++p;
            if (p > run)
                v += QStringView(s).sliced(run, p - run);
            if (atEnd())
                fail(QStringLiteral("value is not closed"));
            const QChar c = s[p];
            if (c == quote) {
                ++p;
                return v;
            }
            if (c == u'<')
                fail(QStringLiteral("'<' inside a value"));
            // References are expanded after blank normalisation, so '&#10;' yields a real newline;
            // this is how appendEscaped keeps control characters exact.
            if (c == u'&') {
                reference(v);
                continue;
            }
            if (c == u'\r') {
                // Line ends are normalised, then blanks, as XML prescribes.
                v += u' ';
                ++p;
                if (!atEnd() && s[p] == u'\n')
                    ++p;
                continue;
            }
            // Tab and newline each become one space.
            v += (c == u'\t' || c == u'\n') ? QChar(u' ') : c;
            ++p;
        }
    }

    // Expands the reference at the cursor, which sits on '&'. Character references are decimal or,
    // with a lowercase 'x', hexadecimal: '&#x41;' gives 65, the letter 'A'.
    void reference(QString &out)
    {
        ++p; // '&'
        if (!atEnd() && s[p] == u'#') {
            ++p;
            int base = 10;
            if (!atEnd() && s[p] == u'x') {
                base = 16;
                ++p;
            }
            char32_t code = 0;
            int digits = 0;
            while (!atEnd() && s[p] != u';') {
                const char16_t c = s[p].unicode();
                int d = -1;
                if (c >= u'0' && c <= u'9')
                    d = c - u'0';
                else if (base == 16 && c >= u'a' && c <= u'f')
                    d = c - u'a' + 10;
                else if (base == 16 && c >= u'A' && c <= u'F')
                    d = c - u'A' + 10;
                if (d < 0)
                    fail(QStringLiteral("invalid character reference"));
                code = code * base + char32_t(d);
                // Checked after each digit, so the value before multiplying is at most 0x10FFFF
                // and code * 16 + 15 cannot overflow; leading zeros are allowed.
                if (code > 0x10FFFF)
                    fail(QStringLiteral("character reference out of range"));
                ++digits;
                ++p;
            }
            if (atEnd() || digits == 0)
                fail(QStringLiteral("invalid character reference"));
            ++p; // ';'
            // Code points above U+FFFF need a surrogate pair, built by fromUcs4; smaller ones,
            // including the lone surrogate values appendEscaped writes, go in as one code unit.
            if (code > 0xFFFF) {
                const char32_t c[1] = {code};
                out += QString::fromUcs4(c, 1);
            } else {
                out += QChar(char16_t(code));
            }
            return;
        }
        // Each name includes its ';' so that lookingAt matches the whole reference; only the five
        // predefined entities are known.
        static const struct {
            const char16_t *name;
            char16_t ch;
        } entities[] = {{u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
        for (const auto &e : entities) {
            if (lookingAt(e.name)) {
                p += qsizetype(std::char_traits<char16_t>::length(e.name));
                out += QChar(e.ch);
                return;
            }
        }
        fail(QStringLiteral("unknown entity reference"));
    }
};

// Shared by reading and formatting; the decoded text stays alive here for as long as the parser
// uses it.
XmlDocument parseXml(const QByteArray &bytes)
{
    bool ok = false;
    const QString text = decodeUtf8Strict(bytes, &ok);
    if (!ok)
        packetError(QStringLiteral("the text is not valid UTF-8"));
    return XmlParser(text).parse();
}

// Escapes an attribute value. Characters that XML 1.0 cannot carry literally
// (controls, lone surrogates, U+FFFE/U+FFFF) go as character references, so
// that every text reads back exactly.
void appendEscaped(QByteArray &out, QStringView v)
{
    // Encodes UTF-8 by hand so escaping and encoding happen in one pass: U+00E9 becomes C3 A9, and
    // the surrogate pair for U+1F600 becomes F0 9F 98 80.
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = v[i].unicode();
        if (c < 0x80) {
            // Values are always written in double quotes, so the apostrophe needs no escape.
            switch (c) {
            case u'&': out += "&amp;"; break;
            case u'<': out += "&lt;"; break;
            case u'>': out += "&gt;"; break;
            case u'"': out += "&quot;"; break;
            default:
                // Tab, newline and CR fall in this range too, so attrValue's blank normalisation
                // never changes them on reading: a tab goes out as '&#9;'.
                if (c < 0x20) {
                    out += "&#";
                    out += QByteArray::number(int(c));
                    out += ';';
                } else {
                    out += char(c);
                }
            }
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(v[i + 1].unicode())) {
            const char32_t u = QChar::surrogateToUcs4(c, v[i + 1].unicode());
            ++i;
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += "&#";
            out += QByteArray::number(int(c));
            out += ';';
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// Writes ' name="value"' with both parts escaped, so any name the parser accepted is reproduced.
void appendAttr(QByteArray &out, QStringView name, QStringView value)
{
    out += ' ';
    appendEscaped(out, name);
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

// ---------------------------------------------------------------- values

const QDate OleEpoch(1899, 12, 30);
// Dates are stored as days from OleEpoch with the time as a fraction of a day, so 2.5 means noon
// two days after it.
constexpr qint64 MsPerDay = 86400000;

// Only called with n from 0 to 18, where 10^n fits in qint64.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Truncates toward zero, so the time is dropped for negative values too: -1.25 gives the day
// before the epoch.
QString dateText(double oleDate)
{
    const QDate d = OleEpoch.addDays(qint64(std::trunc(oleDate)));
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
}

// Writes yyyymmddThh:nn:sszzz with the milliseconds joined to the seconds. The time is the
// absolute fractional part, matching parseDateTime: -1.25 gives day -1 at 06:00:00000. Rounding
// can reach a full day, so it is clamped to the last millisecond.
QString dateTimeText(double oleDate)
{
    const double days = std::trunc(oleDate);
    qint64 ms = std::llround(std::fabs(oleDate - days) * double(MsPerDay));
    if (ms >= MsPerDay)
        ms = MsPerDay - 1;
    const QDate d = OleEpoch.addDays(qint64(days));
    return QString::asprintf("%04d%02d%02dT%02d:%02d:%02d%03d", d.year(), d.month(), d.day(), int(ms / 3600000),
                             int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

// Turns a scaled integer into text and drops trailing fractional zeros: 12345 at scale 3 gives
// '12.345', 5 at scale 3 is padded to '0005' and gives '0.005', 1200 at scale 2 gives '12'.
QString fixedText(qint64 unscaled, int scale)
{
    const bool negative = unscaled < 0;
    // Magnitude as unsigned so that the smallest 64-bit value prints too.
    quint64 mag = negative ? quint64(0) - quint64(unscaled) : quint64(unscaled);
    QString digits = QString::number(mag);
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, u'0') + digits;
        QString frac = digits.right(scale);
        digits.chop(scale);
        while (frac.endsWith(u'0'))
            frac.chop(1);
        if (!frac.isEmpty())
            digits += u'.' + frac;
    }
    return negative ? u'-' + digits : digits;
}

// Takes an optional sign, then at least one ASCII digit and nothing else. The guard keeps v * 10 +
// 9 within qint64 before each step, and min and max are checked after the sign is applied.
bool parseInteger(QStringView t, qint64 min, qint64 max, qint64 *out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    if (i == t.size())
        return false;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            return false;
        v = v * 10 + (c - u'0');
    }
    if (negative)
        v = -v;
    if (v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Reads a decimal as an integer scaled by 10^scale with fewer than 10^precision units. With
// precision 5 and scale 2, '123.4' gives 1234 and then 12340, '1.230' skips the zero third place
// and gives 123, and '1234.5' reaches 123450 and is refused. A lone sign or '.' has no digits.
bool parseFixed(QStringView t, int precision, int scale, qint64 *out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 v = 0;
    int intDigits = 0;
    int fracDigits = 0;
    bool point = false;
    const qint64 limit = pow10(precision);
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        if (point) {
            if (++fracDigits > scale) {
                if (c != u'0')
                    return false;   // more places than the field keeps
                continue;
            }
        } else {
            ++intDigits;
        }
        v = v * 10 + (c - u'0');
        // Checked after every digit; precision is at most 18, so v stays below 10^18 and cannot
        // overflow.
        if (v >= limit)
            return false;
    }
    if (intDigits == 0 && fracDigits == 0)
        return false;
    v *= pow10(scale - std::min(fracDigits, scale));
    if (v >= limit)
        return false;
    *out = negative ? -v : v;
    return true;
}

// Needs exactly eight ASCII digits as yyyymmdd; the digit scan comes first because parseInteger
// would accept a sign. QDate rejects impossible days such as the 31st of a 30-day month, and the
// result is a signed day count from OleEpoch.
bool parseDatePart(QStringView t, qint64 *days)
{
    if (t.size() != 8)
        return false;
    for (QChar c : t)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    qint64 y, m, d;
    if (!parseInteger(t.sliced(0, 4), 1, 9999, &y) || !parseInteger(t.sliced(4, 2), 1, 12, &m)
        || !parseInteger(t.sliced(6, 2), 1, 31, &d))
        return false;
    const QDate date{int(y), int(m), int(d)};
    if (!date.isValid())
        return false;
    *days = OleEpoch.daysTo(date);
    return true;
}

bool parseDateTime(QStringView t, double *out)
{
    // yyyymmddThh:nn:ss with optional zzz
    if (t.size() != 17 && t.size() != 20)
        return false;
    qint64 days;
    if (!parseDatePart(t.sliced(0, 8), &days) || t[8] != u'T' || t[11] != u':' || t[14] != u':')
        return false;
    // parseInteger would take '+5' or '-1' in a two-character slot, so each time slot is checked
    // for digits first.
    auto digitsOnly = [](QStringView v) {
        for (QChar c : v)
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
        return true;
    };
    qint64 h, n, sec, ms = 0;
    if (!digitsOnly(t.sliced(9, 2)) || !digitsOnly(t.sliced(12, 2)) || !digitsOnly(t.sliced(15, 2)))
        return false;
    if (!parseInteger(t.sliced(9, 2), 0, 23, &h) || !parseInteger(t.sliced(12, 2), 0, 59, &n)
        || !parseInteger(t.sliced(15, 2), 0, 59, &sec))
        return false;
    if (t.size() == 20 && (!digitsOnly(t.sliced(17, 3)) || !parseInteger(t.sliced(17, 3), 0, 999, &ms)))
        return false;
    // A time of 06:30:00 gives 23,400,000 ms, about 0.2708 of a day; before the epoch the fraction
    // is subtracted, which is what dateTimeText's absolute fraction reads back.
    const double frac = double(((h * 60 + n) * 60 + sec) * 1000 + ms) / double(MsPerDay);
    *out = days >= 0 ? double(days) + frac : double(days) - frac;
    return true;
}

// Accepts only the standard alphabet, a length that is a multiple of four, and '=' only at the end
// and at most twice; Qt's decoder then aborts on anything still malformed.
bool strictBase64(const QString &text, QByteArray *out)
{
    if (text.size() % 4 != 0)
        return false;
    QByteArray ascii;
    ascii.reserve(text.size());
    qsizetype pad = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool alpha = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
                || c == u'+' || c == u'/';
        if (c == u'=') {
            ++pad;
        } else if (!alpha || pad > 0) {
            return false;
        }
        ascii += char(c);
    }
    if (pad > 2)
        return false;
    auto result = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *out = std::move(*result);
    return true;
}

// Readable kind names, used only in row error messages.
QString kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::String: return QStringLiteral("text");
    case FieldKind::Memo: return QStringLiteral("memo");
    case FieldKind::Blob: return QStringLiteral("Base64");
    case FieldKind::SmallInt: return QStringLiteral("16-bit integer");
    case FieldKind::Integer: return QStringLiteral("32-bit integer");
    case FieldKind::Boolean: return QStringLiteral("Boolean");
    case FieldKind::Float: return QStringLiteral("floating point");
    case FieldKind::Bcd: return QStringLiteral("fixed-point");
    case FieldKind::Date: return QStringLiteral("date");
    case FieldKind::DateTime: return QStringLiteral("date-time");
    }
    return {};
}

// Converts one ROW attribute to a stored value; false when it does not fit.
bool packetValue(const FieldDef &f, const QString &text, DataCell *cell)
{
    // The cell is assigned only on success, so a failure leaves it unchanged; an empty Blob also
    // leaves it unchanged.
    switch (f.kind) {
    case FieldKind::String:
        // A present attribute is a value, an empty one an empty text.
        if (text.size() > f.size)
            return false;
        *cell = text;
        return true;
    case FieldKind::Memo: {
        QByteArray bytes;
        // Memo text travels as Base64 of its UTF-8 bytes, and those bytes must decode without
        // error.
        if (!strictBase64(text, &bytes))
            return false;
        bool ok = false;
        QString s = decodeUtf8Strict(bytes, &ok);
        if (!ok)
            return false;
        *cell = std::move(s);
        return true;
    }
    case FieldKind::Blob: {
        QByteArray bytes;
        if (!strictBase64(text, &bytes))
            return false;
        if (!bytes.isEmpty())
            *cell = std::move(bytes);
        return true;
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        const bool small = f.kind == FieldKind::SmallInt;
        qint64 v;
        // Both integer kinds are stored as qint64; only the accepted range differs.
        if (!parseInteger(text, small ? -32768 : std::numeric_limits<qint32>::min(),
                          small ? 32767 : std::numeric_limits<qint32>::max(), &v))
            return false;
        *cell = v;
        return true;
    }
    case FieldKind::Boolean:
        // Accepted in any letter case and stored as 1 or 0.
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
            *cell = qint64(1);
        else if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
            *cell = qint64(0);
        else
            return false;
        return true;
    case FieldKind::Float: {
        bool ok = false;
        // Empty text, and text with leading or trailing blanks, is refused, so only a bare number
        // is taken.
        const double d = text.toLatin1().toDouble(&ok);
        if (!ok || text.isEmpty() || text.trimmed().size() != text.size())
            return false;
        *cell = d;
        return true;
    }
    case FieldKind::Bcd: {
        qint64 v;
        // size is the WIDTH digit limit and scale the DECIMALS count; the stored value is the
        // scaled integer that fixedText prints.
        if (!parseFixed(text, f.size, f.scale, &v))
            return false;
        *cell = v;
        return true;
    }
    case FieldKind::Date: {
        qint64 days;
        if (!parseDatePart(text, &days))
            return false;
        *cell = double(days);
        return true;
    }
    case FieldKind::DateTime: {
        double d;
        if (!parseDateTime(text, &d))
            return false;
        *cell = d;
        return true;
    }
    }
    return false;
}

// Inverse of packetValue for writing. The cell must hold the alternative packetValue stores for
// the kind, or std::get throws bad_variant_access.
QString cellText(const FieldDef &f, const DataCell &cell)
{
    switch (f.kind) {
    case FieldKind::String:
        return std::get<QString>(cell);
    case FieldKind::Memo:
        return QString::fromLatin1(std::get<QString>(cell).toUtf8().toBase64());
    case FieldKind::Blob:
        return QString::fromLatin1(std::get<QByteArray>(cell).toBase64());
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return QString::number(std::get<qint64>(cell));
    case FieldKind::Boolean:
        return std::get<qint64>(cell) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldKind::Float:
        // The shortest 'g' form reads back to the same double.
        return QString::number(std::get<double>(cell), 'g', QLocale::FloatingPointShortest);
    case FieldKind::Bcd:
        return fixedText(std::get<qint64>(cell), f.scale);
    case FieldKind::Date:
        return dateText(std::get<double>(cell));
    case FieldKind::DateTime:
        return dateTimeText(std::get<double>(cell));
    }
    return {};
}

// Linear scan; names are unique within an element because startTag refuses duplicates.
const XmlAttr *findAttr(const XmlElement &e, QStringView name)
{
    for (const XmlAttr &a : e.attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

// number is the field's 1-based position, used only when there is no name to quote.
FieldDef fieldFromElement(const XmlElement &e, int number)
{
    const XmlAttr *attrName = findAttr(e, u"attrname");
    if (!attrName || attrName->value.isEmpty())
        packetError(QStringLiteral("field %1 has no attrname").arg(number));
    FieldDef f;
    f.name = attrName->value;
    const XmlAttr *type = findAttr(e, u"fieldtype");
    if (!type)
        packetError(QStringLiteral("field '%1' has no fieldtype").arg(f.name));

    // Reads an integer attribute within [min, max]. An absent optional attribute yields fallback;
    // an absent required one, or any present but invalid value, is an error.
    auto intAttr = [&](QStringView attr, qint64 min, qint64 max, bool needed, qint64 fallback) {
        const XmlAttr *a = findAttr(e, attr);
        if (!a) {
            if (needed)
                packetError(QStringLiteral("field '%1' has no %2").arg(f.name, attr));
            return fallback;
        }
        qint64 v;
        if (!parseInteger(a->value, min, max, &v))
            packetError(QStringLiteral("field '%1' has an invalid %2 \"%3\"").arg(f.name, attr, shortened(a->value)));
        return v;
    };

    const QString &t = type->value;
    if (t == u"string") {
        f.kind = FieldKind::String;
        // Strings need a WIDTH of at least 1, which packetValue uses as the length limit.
        f.size = int(intAttr(u"WIDTH", 1, std::numeric_limits<int>::max(), true, 0));
    } else if (t == u"bin.hex") {
        const XmlAttr *sub = findAttr(e, u"SUBTYPE");
        // A bin.hex field without SUBTYPE is binary.
        if (!sub || sub->value == u"Binary")
            f.kind = FieldKind::Blob;
        else if (sub->value == u"Text")
            f.kind = FieldKind::Memo;
        else
            packetError(QStringLiteral("field '%1' has an unknown SUBTYPE \"%2\"").arg(f.name, shortened(sub->value)));
    } else if (t == u"i2") {
        f.kind = FieldKind::SmallInt;
    } else if (t == u"i4") {
        f.kind = FieldKind::Integer;
    } else if (t == u"boolean") {
        f.kind = FieldKind::Boolean;
    } else if (t == u"r8") {
        f.kind = FieldKind::Float;
    } else if (t == u"fixed") {
        f.kind = FieldKind::Bcd;
        // A WIDTH of at most 18 keeps every accepted value below 10^18 in qint64; DECIMALS
        // defaults to 0 and may not exceed WIDTH.
        f.size = int(intAttr(u"WIDTH", 1, 18, true, 0));
        f.scale = int(intAttr(u"DECIMALS", 0, f.size, false, 0));
    } else if (t == u"date") {
        f.kind = FieldKind::Date;
    } else if (t == u"dateTime") {
        f.kind = FieldKind::DateTime;
    } else {
        packetError(QStringLiteral("field '%1' has an unknown fieldtype \"%2\"").arg(f.name, shortened(t)));
    }
    // Only 'true' in any letter case sets required and any other value clears it; an absent
    // attribute keeps FieldDef's default.
    if (const XmlAttr *req = findAttr(e, u"required"))
        f.required = req->value.compare(u"true", Qt::CaseInsensitive) == 0;
    return f;
}

} // namespace

// ---------------------------------------------------------------- reading

DataPacketContent ReadDataPacket(const QByteArray &packet)
{
    const XmlDocument doc = parseXml(packet);
    const auto &els = doc.elements;
    const XmlElement &root = els[0];
    if (root.name != u"DATAPACKET")
        packetError(QStringLiteral("the root element is '%1', not 'DATAPACKET'").arg(shortened(root.name)));

    const XmlElement *metadata = nullptr;
    const XmlElement *rowData = nullptr;
    // METADATA must come first and ROWDATA after it, each at most once; any other child or order
    // is refused.
    for (int c : root.children) {
        const XmlElement &e = els[c];
        if (e.name == u"METADATA" && !metadata && !rowData)
            metadata = &e;
        else if (e.name == u"ROWDATA" && metadata && !rowData)
            rowData = &e;
        else
            packetError(QStringLiteral("unexpected element '%1' in DATAPACKET").arg(shortened(e.name)));
    }
    if (!metadata)
        packetError(QStringLiteral("METADATA is missing"));

    const XmlElement *fields = nullptr;
    // Exactly one FIELDS is required; any number of PARAMS may appear and are ignored.
    for (int c : metadata->children) {
        const XmlElement &e = els[c];
        if (e.name == u"FIELDS" && !fields)
            fields = &e;
        else if (e.name != u"PARAMS")
            packetError(QStringLiteral("unexpected element '%1' in METADATA").arg(shortened(e.name)));
    }
    if (!fields)
        packetError(QStringLiteral("FIELDS is missing"));

    DataPacketContent content;
    QHash<QString, int> byName;
    QHash<QString, int> byExactName;   // rows name their fields as declared: no case folding needed
    for (int c : fields->children) {
        const XmlElement &e = els[c];
        if (e.name != u"FIELD")
            packetError(QStringLiteral("unexpected element '%1' in FIELDS").arg(shortened(e.name)));
        for (int p : e.children)
            if (els[p].name != u"PARAM")
                packetError(QStringLiteral("unexpected element '%1' in FIELD").arg(shortened(els[p].name)));
        FieldDef f = fieldFromElement(e, int(content.fields.size()) + 1);
        // Names are unique regardless of case: declaring both 'Id' and 'ID' fails.
        const QString key = f.name.toCaseFolded();
        if (byName.contains(key))
            packetError(QStringLiteral("field '%1' is declared twice").arg(f.name));
        byName.insert(key, int(content.fields.size()));
        byExactName.insert(f.name, int(content.fields.size()));
        content.fields.push_back(std::move(f));
    }

    // Without ROWDATA the result has fields and no rows.
    if (!rowData)
        return content;
    const std::size_t width = content.fields.size();
    content.rows.reserve(rowData->children.size());
    int rowNumber = 0;
    for (int c : rowData->children) {
        const XmlElement &e = els[c];
        ++rowNumber;
        if (e.name != u"ROW")
            packetError(QStringLiteral("unexpected element '%1' in ROWDATA").arg(shortened(e.name)));
        if (!e.children.empty())
            packetError(QStringLiteral("row %1 has child elements").arg(rowNumber));
        // A field with no attribute in the row keeps its default-constructed cell.
        std::vector<DataCell> cells(width);
        std::vector<bool> seen(width, false);
        bool skip = false;
        // Attribute names are matched exactly first and case-folded second, so 'id' still finds a
        // field declared 'ID'.
        for (const XmlAttr &a : e.attrs) {
            if (a.name == u"RowState") {
                qint64 state;
                if (!parseInteger(a.value, 0, std::numeric_limits<qint32>::max(), &state))
                    packetError(QStringLiteral("row %1 has an invalid RowState \"%2\"").arg(rowNumber).arg(shortened(a.value)));
                // Bit 2 marks a deleted row: its values are still checked and the row is then
                // dropped. Bits 1 and 8 are refused and other bits are ignored, so RowState '4'
                // keeps the row, while '3' counts as deleted because bit 2 is tested first.
                if (state & 2)
                    skip = true;                       // deleted
                else if (state & (1 | 8))
                    packetError(QStringLiteral("row %1 belongs to a change log of edited records, which is not supported")
                                        .arg(rowNumber));
                continue;
            }
            auto it = byExactName.constFind(a.name);
            if (it == byExactName.cend()) {
                it = byName.constFind(a.name.toCaseFolded());
                if (it == byName.cend())
                    packetError(QStringLiteral("row %1 has a value for the unknown field '%2'").arg(rowNumber).arg(shortened(a.name)));
            }
            const int fi = it.value();
            // Each field may be given once per row, even when two spellings differ only in case.
            if (seen[fi])
                packetError(QStringLiteral("row %1 has two values for field '%2'").arg(rowNumber).arg(content.fields[fi].name));
            seen[fi] = true;
            const FieldDef &f = content.fields[fi];
            if (!packetValue(f, a.value, &cells[fi]))
                packetError(QStringLiteral("row %1: \"%2\" is not a valid %3 value for field '%4'")
                                    .arg(rowNumber)
                                    .arg(shortened(a.value), kindName(f.kind), f.name));
        }
        if (!skip)
            content.rows.push_back(std::move(cells));
    }
    return content;
}

// ---------------------------------------------------------------- writing

DataPacketWriter::DataPacketWriter(const std::vector<FieldDef> &fields) : m_fields(fields)
{
    // The declaration, DATAPACKET and complete METADATA are written at once, so the field list is
    // fixed for the writer's life; ROWDATA follows through addRow and finish.
    m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>";
    if (fields.empty()) {
        m_out += "<FIELDS/>";
    } else {
        m_out += "<FIELDS>";
        for (const FieldDef &f : fields) {
            m_out += "<FIELD";
            appendAttr(m_out, u"attrname", f.name);
            // fieldtype values are fixed ASCII literals and are appended without escaping.
            auto type = [&](const char *t) { m_out += " fieldtype=\""; m_out += t; m_out += '"'; };
            switch (f.kind) {
            case FieldKind::String:
                type("string");
                // WIDTH is written for String and Bcd because fieldFromElement requires it for
                // those types.
                m_out += " WIDTH=\"" + QByteArray::number(f.size) + '"';
                break;
            case FieldKind::Memo: type("bin.hex"); m_out += " SUBTYPE=\"Text\""; break;
            case FieldKind::Blob: type("bin.hex"); m_out += " SUBTYPE=\"Binary\""; break;
            case FieldKind::SmallInt: type("i2"); break;
            case FieldKind::Integer: type("i4"); break;
            case FieldKind::Boolean: type("boolean"); break;
            case FieldKind::Float: type("r8"); break;
            case FieldKind::Bcd:
                type("fixed");
                m_out += " WIDTH=\"" + QByteArray::number(f.size) + "\" DECIMALS=\"" + QByteArray::number(f.scale) + '"';
                break;
            case FieldKind::Date: type("date"); break;
            case FieldKind::DateTime: type("dateTime"); break;
            }
            if (f.required)
                m_out += " required=\"true\"";
            m_out += "/>";
        }
        m_out += "</FIELDS>";
    }
    // An empty PARAMS is always written; the reader accepts and ignores it.
    m_out += "<PARAMS/></METADATA>";
    // Escaped field names are built once here so that addRow does not escape them again for every
    // row.
    m_attrNames.reserve(fields.size());
    for (const FieldDef &f : fields) {
        QByteArray name;
        appendEscaped(name, f.name);
        m_attrNames.push_back(name);
    }
}

// cells must point to at least as many cells as there are fields, in field order; a monostate cell
// writes no attribute.
void DataPacketWriter::addRow(const DataCell *cells)
{
    // Only the first row opens ROWDATA, so finish knows whether to close it or write an empty one.
    if (!m_anyRow) {
        m_out += "<ROWDATA>";
        m_anyRow = true;
    }
    m_out += "<ROW";
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (std::holds_alternative<std::monostate>(cells[i]))
            continue;
        m_out += ' ';
        m_out += m_attrNames[i];
        m_out += "=\"";
        appendEscaped(m_out, cellText(m_fields[i], cells[i]));
        m_out += '"';
    }
    m_out += "/>";
}

// Closes the packet and moves the buffer out, so call it once, after the last addRow; with no rows
// it writes '<ROWDATA/>', which ReadDataPacket reads as zero rows.
QByteArray DataPacketWriter::finish()
{
    m_out += m_anyRow ? "</ROWDATA></DATAPACKET>" : "<ROWDATA/></DATAPACKET>";
    return std::move(m_out);
}

// ---------------------------------------------------------------- formatting

namespace {

// Prints one element and its subtree with two spaces per level and CRLF after each tag; an element
// without children is self-closed.
void writeIndented(QByteArray &out, const XmlDocument &doc, int index, int depth)
{
    const XmlElement &e = doc.elements[index];
    const QByteArray indent(depth * 2, ' ');
    out += indent;
    out += '<';
    appendEscaped(out, e.name);
    for (const XmlAttr &a : e.attrs)
        appendAttr(out, a.name, a.value);
    if (e.children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (int c : e.children)
        writeIndented(out, doc, c, depth + 1);
    out += indent;
    out += "</";
    appendEscaped(out, e.name);
    out += ">\r\n";
}

} // namespace

// Comments and processing instructions are skipped by the parser and so vanish, and attribute
// values are escaped again. Malformed XML throws the same EDatabaseError as reading, but the
// packet layout itself is not checked.
QByteArray FormatDataPacketXml(const QByteArray &xml)
{
    const XmlDocument doc = parseXml(xml);
    QByteArray out;
    // Reserves half again the input size as an estimate for the added indentation and line ends.
    out.reserve(xml.size() + xml.size() / 2);
    if (doc.hasDeclaration) {
        out += "<?xml";
        for (const XmlAttr &a : doc.declaration)
            appendAttr(out, a.name, a.value);
        out += "?>\r\n";
    }
    writeIndented(out, doc, 0, 0);
    return out;
}

} // namespace plat
