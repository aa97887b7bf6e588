#include "Currency.h"

#include "Decimal.h"
#include "Errors.h"

#include <cmath>
#include <limits>

namespace plat {

namespace {

[[noreturn]] void overflow()
{
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

int64_t checked(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        overflow();
    return int64_t(v);
}

// n / d rounded to the nearest whole number, an exact half to the even one.
__int128 divideHalfEven(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;   // same sign as n
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q & 1))) {
        q += (n < 0) ? -1 : 1;
    }
    return q;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (!std::isfinite(value))
        overflow();
    int64_t raw = 0;
    if (!detail::ToScaled(detail::DoubleToDecimal(value), 4, detail::Rounding::HalfEven, raw))
        overflow();
    return fromRaw(raw);
}

Currency Currency::fromInt(int64_t value)
{
    return fromRaw(checked(__int128(value) * Scale));
}

Currency Currency::multiply(double value, Currency factor)
{
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (!std::isfinite(value))
        overflow();
    // The double's shortest decimal has at most 17 digits: the exact product with
    // the raw amount fits 128 bits before it is brought back to four places.
    detail::DecimalNumber n = detail::DoubleToDecimal(value);
    if (n.digits.empty() || factor.m_raw == 0)
        return {};
    if (detail::IntegerDigits(n) > 20)
        overflow();
    __int128 mantissa = 0;
    for (char c : n.digits)
        mantissa = mantissa * 10 + (c - '0');
    if (n.negative)
        mantissa = -mantissa;
    __int128 product = mantissa * factor.m_raw;   // value * 10^-exponent * raw
    if (n.exponent >= 0) {
        for (int k = 0; k < n.exponent; ++k) {
            if (product > std::numeric_limits<int64_t>::max() || product < std::numeric_limits<int64_t>::min())
                overflow();
            product *= 10;
        }
        return fromRaw(checked(product));
    }
    if (-n.exponent > 36)   // far below a hundredth of a unit of the last place
        return {};
    __int128 divisor = 1;
    for (int k = 0; k < -n.exponent; ++k)
        divisor *= 10;
    return fromRaw(checked(divideHalfEven(product, divisor)));
}

double Currency::toDouble() const
{
    // Via the decimal text so that the nearest double is chosen (0.1 stays 0.1).
    return detail::ToPlainText(detail::FromScaled(m_raw, 4), u'.').toDouble();
}

Currency Currency::operator+(Currency o) const
{
    return fromRaw(checked(__int128(m_raw) + o.m_raw));
}

Currency Currency::operator-(Currency o) const
{
    return fromRaw(checked(__int128(m_raw) - o.m_raw));
}

Currency Currency::operator-() const
{
    return fromRaw(checked(-__int128(m_raw)));
}

Currency Currency::operator*(Currency o) const
{
    return fromRaw(checked(divideHalfEven(__int128(m_raw) * o.m_raw, Scale)));
}

Currency Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    return fromRaw(checked(divideHalfEven(__int128(m_raw) * Scale, o.m_raw)));
}

QString Currency::toPlainString() const
{
    return detail::ToPlainText(detail::FromScaled(m_raw, 4), u'.');
}

} // namespace plat
