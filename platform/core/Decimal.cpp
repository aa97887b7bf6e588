/*
 * A DecimalNumber is a sign, a digit string without leading zeros, and a power-of-ten exponent. An
 * empty digit string means zero. ParseDecimal and DoubleToDecimal produce it, and RoundTo cuts it
 * to a number of decimals. ToScaled and FromScaled convert to and from scaled 64-bit integers, and
 * ToPlainText prints the value. Every producer ends with normalise, which strips leading zeros and
 * clears the sign of zero.
 */
#include "Decimal.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat::detail {

namespace {

// Once the accumulated exponent passes this limit, further exponent digits are still consumed but
// no longer added, so long long cannot overflow.
constexpr int ExponentLimit = 100000;   // far beyond any representable value

void normalise(DecimalNumber &n)
{
    // An all-zero string such as "000" becomes zero with no sign, so "-0" prints as "0".
    size_t lead = n.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        n.digits.clear();   // the exponent stays: "0.00" keeps its two places
        n.negative = false;
        return;
    }
    n.digits.erase(0, lead);
}

} // namespace

bool ParseDecimal(QStringView text, QChar separator, DecimalNumber &out)
{
    qsizetype b = 0, e = text.size();
    // Leading and trailing characters up to code 32 (spaces and control characters) are ignored.
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    qsizetype i = b;
    DecimalNumber n;
    if (i < e && (text[i] == u'+' || text[i] == u'-')) {
        n.negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false, seenSeparator = false;
    int fractionDigits = 0;
    // Only the first separator counts. A second one stops the digit loop and then fails the end
    // check, so "1.2.3" is refused, while ".5" and "5." are accepted.
    for (; i < e; ++i) {
        QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            n.digits.push_back(char(c.unicode()));
            if (seenSeparator)
                ++fractionDigits;
        } else if (c == separator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    // A lone sign or separator has no digit and is refused.
    if (!anyDigit)
        return false;
    long long exponent = 0;
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < e && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        bool anyExponentDigit = false;
        for (; i < e && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            anyExponentDigit = true;
            if (exponent < ExponentLimit)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        // "1e" and "1e+" are refused.
        if (!anyExponentDigit)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != e)
        return false;
    // For "1.50e1", the digits are "150" and the exponent is 1 - 2 = -1, which gives 15.0.
    n.exponent = int(exponent) - fractionDigits;
    normalise(n);
    out = std::move(n);
    return true;
}

DecimalNumber DoubleToDecimal(double value)
{
    DecimalNumber n;
    // Zero, NaN and the infinities all return zero.
    if (value == 0 || !std::isfinite(value))
        return n;
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // for example "1e-01" for 0.1, with at most 17 digits.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, size_t(r.ptr - buf));
    size_t pos = 0;
    if (s[pos] == '-') {
        n.negative = true;
        ++pos;
    }
    size_t ePos = s.find('e');
    int fraction = 0;
    bool afterPoint = false;
    for (size_t k = pos; k < ePos; ++k) {
        if (s[k] == '.') {
            afterPoint = true;
            continue;
        }
        n.digits.push_back(s[k]);
        if (afterPoint)
            ++fraction;
    }
    int exp10 = 0;
    // from_chars does not accept a leading '+', so it is skipped here.
    std::from_chars(s.data() + ePos + 1 + (s[ePos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    n.exponent = exp10 - fraction;
    size_t trail = n.digits.find_last_not_of('0');
    // The value is non-zero, so trail is found. Trailing zeros are removed and the exponent goes
    // up by their count.
    n.exponent += int(n.digits.size() - 1 - trail);
    n.digits.erase(trail + 1);
    normalise(n);
    return n;
}

DecimalNumber RoundTo(const DecimalNumber &n, int decimals, Rounding mode)
{
    // Values with no more places than asked for, including zero, come back unchanged.
    if (n.digits.empty() || n.exponent >= -decimals)
        return n;
    DecimalNumber r;
    r.negative = n.negative;
    // For 0.125 to 2 decimals, the digits are "125" and the exponent is -3, so drop is 1 and keep
    // is 2.
    const int drop = -decimals - n.exponent;   // digits to remove from the right
    const int keep = int(n.digits.size()) - drop;
    r.exponent = -decimals;
    bool up = false;
    // A negative keep means every digit lies below the dropped digit's place, so the result is 0.
    // With keep 0, 0.05 rounds half-even to 0 but half away from zero to 0.1.
    if (keep >= 0) {
        r.digits = n.digits.substr(0, size_t(keep));
        char first = n.digits[size_t(keep)];
        bool restNonZero = n.digits.find_first_not_of('0', size_t(keep) + 1) != std::string::npos;
        if (first > '5' || (first == '5' && restNonZero))
            up = true;
        else if (first == '5') {
            if (mode == Rounding::HalfAwayFromZero)
                up = true;
            else
                up = !r.digits.empty() && ((r.digits.back() - '0') & 1);
        }
    }
    if (up) {
        int k = int(r.digits.size()) - 1;
        // The carry propagates: "199" becomes "200", and "99" becomes "100" through the insert.
        while (k >= 0 && r.digits[size_t(k)] == '9') {
            r.digits[size_t(k)] = '0';
            --k;
        }
        if (k < 0)
            r.digits.insert(r.digits.begin(), '1');
        else
            ++r.digits[size_t(k)];
    }
    normalise(r);
    // The sign is kept only for a non-zero result, so -0.004 rounded to 2 places gives 0.
    if (!r.digits.empty())
        r.negative = n.negative;
    return r;
}

bool ToScaled(const DecimalNumber &n, int scale, Rounding mode, int64_t &out)
{
    DecimalNumber r = RoundTo(n, scale, mode);
    if (r.digits.empty()) {
        out = 0;
        return true;
    }
    // For 1.5 at scale 4, the digits are "15", the exponent is -1 and zeros is 3, which gives
    // 15000.
    const long long zeros = (long long)r.exponent + scale;   // >= 0 after rounding
    // More than 19 digits always exceeds int64. Values of exactly 19 digits are tested against the
    // limit below.
    if ((long long)r.digits.size() + zeros > 19)
        return false;
    unsigned __int128 v = 0;
    for (char c : r.digits)
        v = v * 10 + unsigned(c - '0');
    for (long long k = 0; k < zeros; ++k)
        v *= 10;
    // The negative limit is one larger so that INT64_MIN is accepted.
    const unsigned __int128 limit = r.negative ? (unsigned __int128)std::numeric_limits<int64_t>::max() + 1
                                               : (unsigned __int128)std::numeric_limits<int64_t>::max();
    if (v > limit)
        return false;
    out = r.negative ? int64_t(-(__int128)v) : int64_t(v);
    return true;
}

DecimalNumber FromScaled(int64_t unscaled, int scale)
{
    DecimalNumber n;
    n.negative = unscaled < 0;
    unsigned __int128 mag = n.negative ? (unsigned __int128)(-(__int128)unscaled) : (unsigned __int128)unscaled;
    while (mag) {
        n.digits.insert(n.digits.begin(), char('0' + int(mag % 10)));
        mag /= 10;
    }
    // Trailing zeros stay in the digits, for example (1500, 2) gives "1500" with exponent -2.
    // ToPlainText removes them.
    n.exponent = -scale;
    normalise(n);
    return n;
}

QString ToPlainText(const DecimalNumber &n, QChar separator)
{
    if (n.digits.empty())
        return QStringLiteral("0");
    std::string digits = n.digits;
    int exponent = n.exponent;
    size_t trail = digits.find_last_not_of('0');
    if (exponent < 0) {
        // Only zeros to the right of the separator are dropped. "1500" with exponent -2 prints as
        // "15".
        int removable = std::min<int>(int(digits.size() - 1 - trail), -exponent);
        digits.erase(digits.size() - size_t(removable));
        exponent += removable;
    }
    QString s;
    if (n.negative)
        s += u'-';
    if (exponent >= 0) {
        s += QString::fromLatin1(digits.data(), qsizetype(digits.size()));
        s += QString(exponent, u'0');
        return s;
    }
    const int fraction = -exponent;
    // Digits "5" with exponent -3 print as "0.005". Digits "12345" with exponent -2 print as
    // "123.45".
    if (int(digits.size()) <= fraction) {
        s += u'0';
        s += separator;
        s += QString(fraction - int(digits.size()), u'0');
        s += QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    } else {
        const size_t intLen = digits.size() - size_t(fraction);
        s += QString::fromLatin1(digits.data(), qsizetype(intLen));
        s += separator;
        s += QString::fromLatin1(digits.data() + intLen, qsizetype(fraction));
    }
    return s;
}

} // namespace plat::detail
