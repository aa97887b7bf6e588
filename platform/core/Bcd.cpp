/*
 * Each value is a 64-bit unscaled integer with a decimal scale. Parsing and conversion from double
 * go through detail::DecimalNumber and ToScaled. Arithmetic instead widens to __int128, aligns
 * scales with powers of ten, and narrows back through checked, which raises EOverflow. Whenever
 * the scale drops, divideHalfEven does the rounding.
 */
#include "Bcd.h"

#include "Decimal.h"
#include "Errors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// 10^18 still fits in int64, whose maximum is about 9.22e18.
constexpr int MaxScale = 18;

[[noreturn]] void bcdOverflow()
{
    throw EOverflow(QStringLiteral("BCD overflow"));
}

// Exact while n is at most 38. Callers that divide keep n within 30.
__int128 pow10(int n)
{
    __int128 p = 1;
    for (int k = 0; k < n; ++k)
        p *= 10;
    return p;
}

int64_t checked(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        bcdOverflow();
    return int64_t(v);
}

// d is always a positive power of ten here. 25/10 gives 2 and 35/10 gives 4, because a tie goes to
// the even quotient. -25/10 gives -2.
__int128 divideHalfEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q & 1)))
        q += (n < 0) ? -1 : 1;
    return q;
}

// The decimal at the scale its text gives (trailing zeros count), with fraction
// digits rounded off half-even when the value would not fit 64 bits.
Bcd fromDecimal(const detail::DecimalNumber &n, int textScale)
{
    int scale = std::clamp(textScale, 0, MaxScale);
    int64_t unscaled = 0;
    // Drops fraction places until the value fits in 64 bits. For example, "12345678901.123456789"
    // fails at scale 9 with 20 digits, then fits at scale 8 as 1234567890112345679.
    while (!detail::ToScaled(n, scale, detail::Rounding::HalfEven, unscaled)) {
        // If the value does not fit even at scale 0, the whole part alone exceeds int64.
        if (scale == 0)
            bcdOverflow();
        --scale;
    }
    return Bcd(unscaled, scale);
}

} // namespace

Bcd Bcd::fromCurrency(Currency c)
{
    // A Currency raw value is already the amount at scale 4, so no rounding takes place.
    return Bcd(c.raw(), 4);
}

Bcd Bcd::fromDouble(double v, int scale)
{
    // NaN and the infinities both raise EOverflow here.
    if (!std::isfinite(v))
        bcdOverflow();
    int64_t unscaled = 0;
    // The double counts as its shortest decimal. fromDouble(0.125, 2) rounds half-even to unscaled
    // 12.
    if (!detail::ToScaled(detail::DoubleToDecimal(v), scale, detail::Rounding::HalfEven, unscaled))
        bcdOverflow();
    return Bcd(unscaled, scale);
}

Bcd Bcd::fromPlainString(const QString &text)
{
    return parse(text, u'.');
}

Bcd Bcd::parse(const QString &text, QChar separator)
{
    // Empty text, or text made only of characters up to code 32, reads as zero at scale 0.
    bool blank = true;
    for (QChar c : text)
        if (c.unicode() > 32)
            blank = false;
    if (blank)
        return Bcd();
    detail::DecimalNumber n;
    if (!detail::ParseDecimal(text, separator, n))
        throw EConvertError(QStringLiteral("%1 is not a valid BCD value").arg(text));
    // The scale the text wrote: "1.50" keeps two places, "1e3" none.
    const int textScale = std::clamp(-n.exponent, 0, MaxScale);
    return fromDecimal(n, textScale);
}

Bcd Bcd::rescaled(int scale) const
{
    if (scale == m_scale)
        return *this;
    // Raising the scale is exact. For example, (15, 1) at scale 3 becomes 1500.
    if (scale > m_scale)
        return Bcd(checked(__int128(m_unscaled) * pow10(scale - m_scale)), scale);
    // Any int64 magnitude is below 10^19, so dividing it by more than 10^30 always rounds to 0.
    if (m_scale - scale > 30)
        return Bcd(0, scale);
    return Bcd(checked(divideHalfEven(m_unscaled, pow10(m_scale - scale))), scale);
}

int Bcd::precision() const
{
    // The negation is done in 128 bits so that INT64_MIN's magnitude fits. Zero counts as one
    // digit.
    unsigned __int128 mag = m_unscaled < 0 ? (unsigned __int128)(-(__int128)m_unscaled) : (unsigned __int128)m_unscaled;
    int digits = 1;
    while (mag >= 10) {
        mag /= 10;
        ++digits;
    }
    return digits;
}

double Bcd::toDouble() const
{
    // For example, (12345, 2) becomes "12345e-2", which from_chars reads to the nearest double,
    // 123.45.
    std::string s = std::to_string(m_unscaled) + "e-" + std::to_string(m_scale);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

Currency Bcd::toCurrency() const
{
    // At scale 4 or below the value is multiplied up exactly. Above 4 it is rounded: (123456, 5)
    // divided by 10 is 12345.6, which gives raw 12346, that is 1.2346.
    if (m_scale <= 4)
        return Currency::fromRaw(checked(__int128(m_unscaled) * pow10(4 - m_scale)));
    return Currency::fromRaw(m_scale - 4 > 30 ? 0 : checked(divideHalfEven(m_unscaled, pow10(m_scale - 4))));
}

Currency Bcd::mulCurrency(Currency factor) const
{
    __int128 product = __int128(m_unscaled) * factor.raw();   // at scale m_scale + 4
    if (m_scale == 0)
        return Currency::fromRaw(checked(product));
    // For example, 1.5, stored as (15, 1), times raw 20001 gives 300015. Dividing by 10 gives
    // 30001.5, and the half-even tie moves to 30002, that is 3.0002.
    return Currency::fromRaw(checked(divideHalfEven(product, pow10(m_scale))));
}

QString Bcd::toPlainString() const
{
    return detail::ToPlainText(detail::FromScaled(m_unscaled, m_scale), u'.');
}

Bcd Bcd::operator+(const Bcd &o) const
{
    // The result keeps the larger scale. 1.5 + 0.25 becomes 150 + 25 = 175 at scale 2, that is
    // 1.75.
    int s = std::max(m_scale, o.m_scale);
    Bcd a = rescaled(s), b = o.rescaled(s);
    return Bcd(checked(__int128(a.m_unscaled) + b.m_unscaled), s);
}

Bcd Bcd::operator-(const Bcd &o) const
{
    int s = std::max(m_scale, o.m_scale);
    Bcd a = rescaled(s), b = o.rescaled(s);
    return Bcd(checked(__int128(a.m_unscaled) - b.m_unscaled), s);
}

int Bcd::compare(const Bcd &o) const
{
    int s = std::max(m_scale, o.m_scale);
    // Scales are aligned exactly, without rounding, so (150, 2) and (15, 1) compare equal.
    __int128 a = __int128(m_unscaled) * pow10(s - m_scale);
    __int128 b = __int128(o.m_unscaled) * pow10(s - o.m_scale);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace plat
