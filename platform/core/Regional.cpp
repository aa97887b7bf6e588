/*
 * Converts between text and numbers, currency, Bcd values and dates under one process-wide set of
 * regional settings, which are read from the system locale on first use and swapped for a scope by
 * ScopedFormatSettings. Numbers go through the exact decimals of Decimal.h: a double is first cut
 * to 15 significant digits, and a Currency or Bcd is expanded from its scaled integer, before any
 * pattern rounds it. Number patterns are split into positive, negative and zero sections, each
 * measured for its placeholders and then rendered digit by digit. Date patterns are walked token
 * by token, and some tokens expand into the settings' own formats, nested at most two levels deep.
 */
#include "Regional.h"

#include "Decimal.h"
#include "Errors.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace plat {

namespace {

// One settings object serves the whole process; current() reads it, and ScopedFormatSettings
// overwrites it and later restores it in place.
FormatSettings &currentSettings()
{
    static FormatSettings settings = FormatSettings::fromSystemLocale();
    return settings;
}

// Locale separators are strings, and only their first character is kept; an empty one takes the
// fallback, so an empty group separator becomes ','.
QChar firstChar(const QString &s, QChar fallback)
{
    return s.isEmpty() ? fallback : s.front();
}

// ASCII letters only, so letters of other scripts count as literals in every pattern walked here.
bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Qt's short date format as day/month/year fields in the locale's order, written
// with Delphi's letters and '/' standing for the date separator.
void shortDateFromQt(const QString &qt, QString &format, QChar &separator)
{
    struct Part { QChar letter; int width; };
    std::vector<Part> parts;
    // The first character that is not a letter, a space or a comma becomes the date separator.
    QChar sep;
    bool named = false;
    // Each run of one repeated character is one field, so 'dd' is a day of width 2; quoted text is
    // skipped whole, and an unclosed quote ends the scan.
    for (qsizetype i = 0; i < qt.size();) {
        QChar c = qt[i];
        if (c == u'\'') {
            qsizetype end = qt.indexOf(u'\'', i + 1);
            i = end < 0 ? qt.size() : end + 1;
            continue;
        }
        qsizetype j = i;
        while (j < qt.size() && qt[j] == c)
            ++j;
        const int width = int(j - i);
        // Day runs longer than two are weekday names and are dropped here, not taken as the day
        // field.
        if (c == u'd' && width <= 2)
            parts.push_back({u'd', width});
        else if (c == u'M') {
            // A month name (three or more M) becomes a two-digit month; named then also pads the
            // day to two digits below.
            parts.push_back({u'M', std::min(width, 2)});
            named = named || width > 2;
        } else if (c == u'y')
            parts.push_back({u'y', width <= 2 ? 2 : 4});
        else if (!isLetter(c) && c != u' ' && c != u',' && sep.isNull())
            sep = c;
        i = j;
    }
    // The result must hold exactly one day, one month and one year field; anything else, or no
    // separator, falls back to dd/MM/yyyy with '/'.
    bool ok = parts.size() == 3;
    if (ok) {
        int d = 0, m = 0, y = 0;
        for (const Part &p : parts)
            (p.letter == u'd' ? d : p.letter == u'M' ? m : y)++;
        ok = d == 1 && m == 1 && y == 1;
    }
    if (!ok || sep.isNull()) {
        format = QStringLiteral("dd/MM/yyyy");
        separator = u'/';
        return;
    }
    format.clear();
    for (const Part &p : parts) {
        if (!format.isEmpty())
            format += u'/';
        // For Qt's 'dd-MMM-yyyy' the parts are d2, M2 (named) and y4 with separator '-', giving
        // 'dd/MM/yyyy'; 'd.M.yy' gives 'd/M/yy' with '.'.
        int width = (named && p.letter != u'y') ? 2 : p.width;
        format += QString(width, p.letter);
    }
    separator = sep;
}

// Qt's time format in Delphi's letters (n for minutes, ampm for the day half).
QString timeFormatFromQt(const QString &qt, QChar &separator)
{
    QString out;
    bool haveSeparator = false;
    // Runs are grouped without case: h or H becomes h, lowercase m becomes n, lowercase s stays s,
    // a or A becomes ampm, each width capped at 2; other letters are dropped.
    for (qsizetype i = 0; i < qt.size();) {
        QChar c = qt[i];
        // Qt's single-quoted literals are rewrapped in double quotes, which appendDateTime copies
        // without the quotes.
        if (c == u'\'') {
            qsizetype end = qt.indexOf(u'\'', i + 1);
            QString lit = qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1);
            out += u'"' + lit + u'"';
            i = end < 0 ? qt.size() : end + 1;
            continue;
        }
        qsizetype j = i;
        while (j < qt.size() && qt[j].toLower() == c.toLower())
            ++j;
        const int width = int(j - i);
        const QChar lower = c.toLower();
        if (lower == u'h')
            out += QString(std::min(width, 2), u'h');
        else if (c == u'm')
            out += QString(std::min(width, 2), u'n');
        else if (c == u's')
            out += QString(std::min(width, 2), u's');
        else if (lower == u'a')
            out += QStringLiteral("ampm");
        else if (isLetter(c)) {
            // zones and fractions are not part of the regional time
        } else if (c == u' ') {
            out += QString(width, u' ');
        } else {
            // The first punctuation met becomes the separator and is written as ':', which
            // appendDateTime turns back into the separator; other punctuation stays literal, so
            // 'HH.mm.ss' gives 'hh:nn:ss' with '.'.
            if (!haveSeparator) {
                separator = c;
                haveSeparator = true;
            }
            for (int k = 0; k < width; ++k)
                out += (c == separator) ? QChar(u':') : c;
        }
        i = j;
    }
    // Trimming removes spaces left where dropped fields stood, so 'h:mm:ss t' gives 'h:nn:ss'.
    return out.trimmed();
}

// True for empty text or text made only of spaces and control characters, the same set Trim
// strips.
bool isBlankOnly(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

// ---- FormatFloat ----------------------------------------------------------

struct Section {
    QString text;
};

// Splits at semicolons outside quotes, keeping the quote characters in the section text; 'a;;b'
// gives an empty second section, which formatDecimal later replaces with the first.
std::vector<QString> splitSections(const QString &pattern)
{
    std::vector<QString> sections(1);
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Counts from a section's digit placeholders: integer places before the point, integer places from
// the first '0' on, all places after the point, and places after the point up to the last '0'.
struct SectionShape {
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;
    int maxDecimals = 0;
    int minDecimals = 0;
    bool grouping = false;
    bool hasPoint = false;
};

// '#,##0.0#' gives 4 integer placeholders with the first '0' at index 3, so minIntegerDigits 1,
// maxDecimals 2, minDecimals 1 and grouping on; quoted text is ignored.
SectionShape shapeOf(const QString &section)
{
    SectionShape s;
    QChar quote;
    int firstZero = -1;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!s.hasPoint) {
                if (c == u'0' && firstZero < 0)
                    firstZero = s.integerPlaceholders;
                ++s.integerPlaceholders;
            } else {
                ++s.maxDecimals;
                if (c == u'0')
                    s.minDecimals = s.maxDecimals;
            }
        } else if (c == u'.') {
            s.hasPoint = true;
        } else if (c == u',') {
            s.grouping = true;
        }
    }
    if (firstZero >= 0)
        s.minIntegerDigits = s.integerPlaceholders - firstZero;
    return s;
}

// Writes a rounded magnitude into a section: digits fill the placeholders from
// the right, extra whole digits go to the first one, literals stay in place.
QString renderSection(const QString &section, const SectionShape &shape, const detail::DecimalNumber &rounded,
                      bool withMinus, const FormatSettings &fs)
{
    std::string intDigits, fracDigits;
    {
        // Splits the rounded decimal into whole and fraction digits: digits '12345' at exponent -2
        // give '123' and '45', '5' at -3 gives no whole digits and '005', and '12' at 2 gives
        // '1200'.
        const int intCount = detail::IntegerDigits(rounded);
        if (intCount > 0) {
            intDigits = rounded.digits.substr(0, size_t(std::min<int>(intCount, int(rounded.digits.size()))));
            if (intCount > int(rounded.digits.size()))
                intDigits.append(size_t(intCount - int(rounded.digits.size())), '0');
        }
        const int fracCount = rounded.digits.empty() ? 0 : std::max(0, -rounded.exponent);
        if (fracCount > 0) {
            std::string all = rounded.digits;
            if (int(all.size()) < fracCount)
                all.insert(0, size_t(fracCount - int(all.size())), '0');
            fracDigits = all.substr(all.size() - size_t(fracCount));
        }
    }
    // Trailing fraction zeros beyond the required decimals are removed, then missing required ones
    // added: with minDecimals 1, '50' becomes '5' and '' becomes '0'.
    while (!fracDigits.empty() && int(fracDigits.size()) > shape.minDecimals && fracDigits.back() == '0')
        fracDigits.pop_back();
    if (int(fracDigits.size()) < shape.minDecimals)
        fracDigits.append(size_t(shape.minDecimals - int(fracDigits.size())), '0');
    // Leading zeros are added up to the places from the first '0' on; with no '0' before the
    // point, a value below one shows no whole digit.
    if (int(intDigits.size()) < shape.minIntegerDigits)
        intDigits.insert(0, size_t(shape.minIntegerDigits - int(intDigits.size())), '0');

    const int n = int(intDigits.size());
    // Writes one whole digit and, when the section groups, the thousand separator after each digit
    // with a positive multiple of three digits to its right, so '1234567' reads '1,234,567'; a
    // null separator writes none.
    auto emitDigit = [&](QString &out, int index) {
        out += QChar(u'0' + (intDigits[size_t(index)] - '0'));
        const int fromRight = n - 1 - index;
        if (shape.grouping && fromRight > 0 && fromRight % 3 == 0 && !fs.thousandSeparator.isNull())
            out += fs.thousandSeparator;
    };

    QString out;
    if (withMinus)
        out += u'-';
    QChar quote;
    int placeholder = 0;   // integer placeholders seen
    int fracIndex = 0;
    bool afterPoint = false;
    // Quoted characters are copied without their quotes; placeholders, '.' and ',' inside quotes
    // are literal text.
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            // index maps a placeholder to its digit from the right: with 4 placeholders and 6
            // digits the first placeholder writes digits 0 to 2 and the others 3, 4 and 5; with 2
            // digits the first two placeholders get negative indexes and write nothing.
            const int index = n - shape.integerPlaceholders + placeholder;
            if (placeholder == 0) {
                for (int k = 0; k <= index && k < n; ++k)
                    emitDigit(out, k);
            } else if (index >= 0) {
                emitDigit(out, index);
            }
            ++placeholder;
        } else if (c == u'0' || c == u'#') {
            // A fraction placeholder past the kept digits writes nothing, so '#' places vanish
            // once trailing zeros are gone.
            if (fracIndex < int(fracDigits.size()))
                out += QChar(u'0' + (fracDigits[size_t(fracIndex)] - '0'));
            ++fracIndex;
        } else if (c == u'.') {
            // The decimal separator appears only at the first '.' and only when fraction digits
            // remain, so 5 under '0.##' gives '5'.
            if (!afterPoint && !fracDigits.empty())
                out += fs.decimalSeparator;
            afterPoint = true;
        } else if (c == u',') {
            // grouping only; the separators come with the digits
        } else {
            out += c;
        }
    }
    return out;
}

// Rounds half away from zero to the positive section's decimals to choose the section; when
// nothing remains the zero section is used, so -0.004 under '0.00' takes the zero section.
QString formatDecimal(const QString &pattern, const detail::DecimalNumber &value)
{
    const FormatSettings &fs = FormatSettings::current();
    const std::vector<QString> sections = splitSections(pattern);
    auto sectionAt = [&](size_t i) -> const QString & {
        // A missing or empty section falls back to the first one.
        return (i < sections.size() && !sections[i].isEmpty()) ? sections[i] : sections[0];
    };
    const QString &positive = sections[0];
    SectionShape shape = shapeOf(positive);
    detail::DecimalNumber rounded = detail::RoundTo(value, shape.maxDecimals, detail::Rounding::HalfAwayFromZero);
    if (rounded.digits.empty()) {
        const QString &zero = sectionAt(2);
        SectionShape z = shapeOf(zero);
        return renderSection(zero, z, rounded, false, fs);
    }
    if (!rounded.negative)
        return renderSection(positive, shape, rounded, false, fs);
    // With no negative section of its own, the first section is reused with a '-' in front; a
    // negative section of its own carries any sign in its text.
    const bool ownNegative = sections.size() > 1 && !sections[1].isEmpty();
    const QString &negative = sectionAt(1);
    SectionShape ns = shapeOf(negative);
    // Rounding is redone to the negative section's decimals and can reach zero only there: -0.4
    // under '0.0;0' rounds to 0 and renders the zero section, here the first, as '0.0'.
    detail::DecimalNumber r = detail::RoundTo(value, ns.maxDecimals, detail::Rounding::HalfAwayFromZero);
    if (r.digits.empty()) {
        const QString &zero = sectionAt(2);
        return renderSection(zero, shapeOf(zero), r, false, fs);
    }
    // The sign is cleared because renderSection writes the magnitude and adds '-' only through
    // withMinus.
    r.negative = false;
    return renderSection(negative, ns, r, !ownNegative, fs);
}

// 15 significant digits of a double, the precision the run-time library formats with.
detail::DecimalNumber doubleAt15Digits(double v)
{
    // Zero and non-finite values give the empty decimal, which callers read as zero.
    detail::DecimalNumber n;
    if (v == 0 || !std::isfinite(v))
        return n;
    char buf[64];
    // Precision 14 in scientific form gives 15 significant digits, so 0.1 + 0.2 becomes
    // 3.00000000000000e-01; trailing zeros then move into the exponent, leaving digits '3' at
    // exponent -1, which prints 0.3.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    QString text = QString::fromLatin1(buf, qsizetype(r.ptr - buf));
    detail::ParseDecimal(text, u'.', n);
    size_t trail = n.digits.find_last_not_of('0');
    if (trail != std::string::npos) {
        n.exponent += int(n.digits.size() - 1 - trail);
        n.digits.erase(trail + 1);
    }
    return n;
}

QString nonFinite(double v)
{
    // The text FloatToStr and FormatFloat give for values no decimal can hold.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- FormatDateTime -------------------------------------------------------

QString pad(int v, int width)
{
    // Pads with zeros on the left up to width; a wider number is kept whole, never cut.
    return QString::number(v).rightJustified(width, u'0');
}

void appendDateTime(QString &out, const QString &pattern, DateTime dt, const FormatSettings &fs, int depth)
{
    int year, month, day, hour, minute, second, msec;
    dt.decode(year, month, day, hour, minute, second, msec);
    const QLocale locale = QLocale::system();
    const int dayOfWeek = dt.date().dayOfWeek();
    QChar lastToken;
    // Any am/pm, a/p or ampm anywhere in the pattern puts every h field on a 12-hour clock, even
    // one written before it; each nested pattern decides this for itself.
    bool twelveHour = pattern.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive)
        || pattern.contains(QStringLiteral("a/p"), Qt::CaseInsensitive)
        || pattern.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // Text in double or single quotes is copied without its quotes; an unclosed quote copies
        // the rest of the pattern.
        if (c == u'"' || c == u'\'') {
            qsizetype end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // '/' and ':' stand for the settings' separators, which is why the converted regional
        // formats are written with them.
        if (c == u'/') {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        // Letters match without case; an m run right after an h run, even across ':', means
        // minutes, so 'hh:mm' gives hour and minute while 'mm' alone gives the month.
        QChar token = c.toUpper();
        if (token == u'A') {
            const QStringView rest = QStringView(pattern).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                QString s = hour >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
                out += rest.at(0).isUpper() ? s.toUpper() : s;
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                QString s = hour >= 12 ? QStringLiteral("p") : QStringLiteral("a");
                out += rest.at(0).isUpper() ? s.toUpper() : s;
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += hour >= 12 ? locale.pmText() : locale.amText();
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern[j].toUpper() == token)
            ++j;
        int count = int(j - i);
        if (token == u'M' && lastToken == u'H')
            token = u'N';
        switch (token.unicode()) {
        case u'Y':
            // One or two y give the last two digits of the year, three or more the full year
            // padded to four.
            out += count <= 2 ? pad(year % 100, 2) : pad(year, 4);
            break;
        case u'M':
            if (count == 1)
                out += QString::number(month);
            else if (count == 2)
                out += pad(month, 2);
            else
                out += locale.monthName(month, count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'D':
            if (count == 1)
                out += QString::number(day);
            else if (count == 2)
                out += pad(day, 2);
            else if (count <= 4)
                out += locale.dayName(dayOfWeek, count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else if (depth < 2)
                appendDateTime(out, count == 5 ? fs.shortDateFormat : locale.dateFormat(QLocale::LongFormat), dt, fs,
                               depth + 1);
            break;
        case u'H': {
            int h = hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12 on the 12-hour clock, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : pad(h, 2);
            break;
        }
        case u'N':
            out += count == 1 ? QString::number(minute) : pad(minute, 2);
            break;
        case u'S':
            out += count == 1 ? QString::number(second) : pad(second, 2);
            break;
        case u'Z':
            // Milliseconds, padded to three digits when the letter is repeated.
            out += count == 1 ? QString::number(msec) : pad(msec, 3);
            break;
        case u'T':
            // t and tt expand the short and long time formats; expansions stop at depth 2, so a
            // format that names its own token writes nothing there rather than recursing without
            // end.
            if (depth < 2)
                appendDateTime(out, count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, dt, fs, depth + 1);
            break;
        case u'C':
            // c writes the short date unless the whole part is zero while a fraction is present,
            // then the long time when there is a fraction, with a space only when both appear; 2.0
            // gives only the date, 0.5 only the time.
            if (depth < 2) {
                const double v = dt.value();
                const bool hasTime = v != std::trunc(v);
                if (std::trunc(v) != 0 || !hasTime)
                    appendDateTime(out, fs.shortDateFormat, dt, fs, depth + 1);
                if (hasTime) {
                    if (std::trunc(v) != 0)
                        out += u' ';
                    appendDateTime(out, fs.longTimeFormat, dt, fs, depth + 1);
                }
            }
            break;
        default:
            // Any other letter run is copied as it stands.
            out += pattern.mid(i, count);
            break;
        }
        lastToken = token;
        i = j;
    }
}

bool parseDigits(QStringView s, int &value, int &width)
{
    // Accepts one to four ASCII digits and reports how many were written; TryStrToDate uses that
    // width to tell a two-digit year from a full one.
    if (s.isEmpty() || s.size() > 4)
        return false;
    value = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    width = int(s.size());
    return true;
}

} // namespace

// ---- settings --------------------------------------------------------------

FormatSettings FormatSettings::fromSystemLocale()
{
    return fromLocale(QLocale::system());
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings s;
    s.decimalSeparator = firstChar(locale.decimalPoint(), u'.');
    s.thousandSeparator = firstChar(locale.groupSeparator(), u',');
    shortDateFromQt(locale.dateFormat(QLocale::ShortFormat), s.shortDateFormat, s.dateSeparator);
    // Both conversions write this one variable: the short format's first punctuation wins when it
    // has any, otherwise the long format's or ':' remains.
    QChar timeSeparator = u':';
    s.longTimeFormat = timeFormatFromQt(locale.timeFormat(QLocale::LongFormat), timeSeparator);
    s.shortTimeFormat = timeFormatFromQt(locale.timeFormat(QLocale::ShortFormat), timeSeparator);
    s.timeSeparator = timeSeparator;
    // A time format made only of dropped fields converts to empty text, so the usual layouts take
    // its place.
    if (s.longTimeFormat.isEmpty())
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
    if (s.shortTimeFormat.isEmpty())
        s.shortTimeFormat = QStringLiteral("hh:nn");
    return s;
}

// The reference stays valid, but what it reads changes while a ScopedFormatSettings is alive.
const FormatSettings &FormatSettings::current()
{
    return currentSettings();
}

// Copies the settings in force and overwrites them; the destructor writes the copy back, so nested
// scopes restore correctly only when they end in reverse order.
ScopedFormatSettings::ScopedFormatSettings(const FormatSettings &s)
    : m_previous(currentSettings())
{
    currentSettings() = s;
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    currentSettings() = m_previous;
}

// ---- text to number --------------------------------------------------------

bool TryStrToFloat(const QString &s, double &out)
{
    detail::DecimalNumber n;
    // Only the current decimal separator is accepted, at most once, and no thousand separators.
    if (!detail::ParseDecimal(s, FormatSettings::current().decimalSeparator, n))
        return false;
    // Zero arrives as empty digits and skips from_chars, so '-0' reads as positive zero.
    if (n.digits.empty()) {
        out = 0.0;
        return true;
    }
    // Rebuilds the exact decimal in the plain form from_chars reads: '-1,5' with ',' as separator
    // becomes '15e-1', then -1.5.
    const std::string text = n.digits + "e" + std::to_string(n.exponent);
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Out of range with whole digits means too large and fails; without them the value lies below
    // the smallest double, as in '1e-400', and reads as zero.
    if (r.ec == std::errc::result_out_of_range) {
        if (detail::IntegerDigits(n) > 0)
            return false;   // beyond the largest double
        v = 0.0;            // below the smallest: reads as zero
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = n.negative ? -v : v;
    return true;
}

double StrToFloat(const QString &s)
{
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

bool TryStrToCurr(const QString &s, Currency &out)
{
    detail::DecimalNumber n;
    if (!detail::ParseDecimal(s, FormatSettings::current().decimalSeparator, n))
        return false;
    int64_t raw = 0;
    // Currency keeps four decimal places rounded half to even: '0.00005' gives raw 0 and '0.00015'
    // raw 2; a value too large for the raw integer fails.
    if (!detail::ToScaled(n, 4, detail::Rounding::HalfEven, raw))
        return false;
    out = Currency::fromRaw(raw);
    return true;
}

Currency StrToCurr(const QString &s)
{
    Currency c;
    if (!TryStrToCurr(s, c))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return c;
}

Bcd StrToBcd(const QString &s)
{
    // Empty or blank text gives a default Bcd instead of going to Bcd::parse.
    if (isBlankOnly(s))
        return Bcd();
    return Bcd::parse(s, FormatSettings::current().decimalSeparator);
}

bool TryStrToInt(const QString &s, int &out)
{
    // Accepts only an optional sign and ASCII digits after Trim.
    const QString t = Trim(s);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return false;
        v = v * 10 + (t[i].unicode() - u'0');
        // Stopping just past 2147483648 keeps the long long from overflowing on long digit strings
        // yet lets '-2147483648' through; the range check below then rejects '+2147483648'.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    out = int(v);
    return true;
}

int StrToInt(const QString &s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

// ---- number to text --------------------------------------------------------

QString CurrToStr(Currency c)
{
    // The raw value counts ten-thousandths; ToPlainText drops the trailing zeros FromScaled keeps,
    // so raw 15000 prints '1.5'.
    return detail::ToPlainText(detail::FromScaled(c.raw(), 4), FormatSettings::current().decimalSeparator);
}

QString FloatToStr(double d)
{
    if (!std::isfinite(d))
        return nonFinite(d);
    detail::DecimalNumber n = doubleAt15Digits(d);
    if (n.digits.empty())
        return QStringLiteral("0");
    const QChar sep = FormatSettings::current().decimalSeparator;
    // Position of the decimal point counted from the first digit, as 0.ddd x 10^point.
    const int point = detail::IntegerDigits(n);
    // Switches to scientific form when the point lies more than 15 places right or more than 3
    // left of the first digit: 1e20 gives '1E20' and 0.00001234 gives '1.234E-5', while 0.0001234
    // stays plain.
    if (point > 15 || point < -3) {
        QString s;
        if (n.negative)
            s += u'-';
        s += QChar(u'0' + (n.digits[0] - '0'));
        if (n.digits.size() > 1) {
            s += sep;
            s += QString::fromLatin1(n.digits.data() + 1, qsizetype(n.digits.size() - 1));
        }
        s += u'E';
        s += QString::number(point - 1);
        return s;
    }
    return detail::ToPlainText(n, sep);
}

QString BcdToStr(const Bcd &b)
{
    return detail::ToPlainText(detail::FromScaled(b.unscaled(), b.scale()), FormatSettings::current().decimalSeparator);
}

QString FormatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // The pattern rounds the 15-digit decimal, not the binary value, so 1.005 under '0.00' gives
    // '1.01'.
    return formatDecimal(pattern, doubleAt15Digits(value));
}

QString FormatCurr(const QString &pattern, Currency value)
{
    return formatDecimal(pattern, detail::FromScaled(value.raw(), 4));
}

QString FormatBcd(const QString &pattern, const Bcd &value)
{
    return formatDecimal(pattern, detail::FromScaled(value.unscaled(), value.scale()));
}

// ---- dates -----------------------------------------------------------------

QString FormatDateTime(const QString &pattern, DateTime dt)
{
    QString out;
    // An empty pattern means 'c', the date and time as the settings write them.
    appendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, dt, FormatSettings::current(), 0);
    return out;
}

QString DateToStr(DateTime dt)
{
    return FormatDateTime(FormatSettings::current().shortDateFormat, dt);
}

QString DateTimeToStr(DateTime dt)
{
    return FormatDateTime(QStringLiteral("c"), dt);
}

bool TryStrToDate(const QString &s, DateTime &out)
{
    const FormatSettings &fs = FormatSettings::current();
    // The order of day, month and year in the short date format.
    QString order;
    for (QChar c : fs.shortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    if (order.size() != 3)
        order = QStringLiteral("DMY");
    // Only the date separator splits the text; whitespace around each part's digits is trimmed.
    const QStringList parts = Trim(s).split(fs.dateSeparator);
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    int value[3] = {0, 0, 0}, width[3] = {0, 0, 0};
    for (int k = 0; k < int(parts.size()); ++k)
        if (!parseDigits(QStringView(parts[k]).trimmed(), value[k], width[k]))
            return false;
    int day = 0, month = 0, year = 0, yearWidth = 4;
    if (parts.size() == 3) {
        for (int k = 0; k < 3; ++k) {
            switch (order[k].unicode()) {
            case u'D': day = value[k]; break;
            case u'M': month = value[k]; break;
            default: year = value[k]; yearWidth = width[k]; break;
            }
        }
    } else {
        // Two numbers: day and month in the format's order, this year.
        const qsizetype d = order.indexOf(u'D'), m = order.indexOf(u'M');
        // Under 'MDY' the text '3/4' means month 3, day 4.
        day = d < m ? value[0] : value[1];
        month = d < m ? value[1] : value[0];
        year = QDate::currentDate().year();
    }
    // The width counts the digits typed, so '05' and '5' are moved into the current century, while
    // '0005' is taken as year 5.
    if (yearWidth <= 2) {
        // Two-digit years fall within fifty years either side of today.
        const int thisYear = QDate::currentDate().year();
        year += thisYear / 100 * 100;
        if (year < thisYear - 50)
            year += 100;
        else if (year >= thisYear + 50)
            year -= 100;
    }
    return TryEncodeDate(year, month, day, out);
}

QString QuotedStr(const QString &text)
{
    // Doubles each single quote inside and wraps the whole, so it's becomes 'it''s'.
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString UpperCase(const QString &s)
{
    QString out = s;
    // Only ASCII letters change; accented and other letters stay as they are.
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Strips spaces and control characters (code 32 or below) from both ends, but not other
    // Unicode blanks.
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace plat
