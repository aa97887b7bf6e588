#pragma once
// Exact decimal text shared by Currency, Bcd and the regional conversions, so that
// every conversion rounds the decimal a person reads, not a binary approximation.
#include <QChar>
#include <QStringView>
#include <cstdint>
#include <string>

namespace plat::detail {

// value = (negative ? -1 : 1) * digits * 10^exponent; digits has no leading zeros
// and is empty for zero (the exponent then keeps the places the text wrote).
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

enum class Rounding { HalfEven, HalfAwayFromZero };

// Optional sign, digits with at most one `separator`, optional exponent (e/E, sign,
// digits); at least one mantissa digit; characters 0..32 allowed at both ends.
bool ParseDecimal(QStringView text, QChar separator, DecimalNumber &out);

// The shortest decimal that reads back as the same double (finite values only).
DecimalNumber DoubleToDecimal(double value);

// The number times 10^scale rounded to a whole number; false when it does not fit.
bool ToScaled(const DecimalNumber &n, int scale, Rounding mode, int64_t &out);

// Unscaled integer at a scale as a decimal (trailing zeros kept in the digits).
DecimalNumber FromScaled(int64_t unscaled, int scale);

// Rounds the magnitude to `decimals` places; the result's exponent is >= -decimals.
DecimalNumber RoundTo(const DecimalNumber &n, int decimals, Rounding mode);

// Plain text: '-', integer digits, `separator` and fraction digits without trailing zeros.
QString ToPlainText(const DecimalNumber &n, QChar separator);

// Floor of log10 helpers: number of digits before the decimal point (<= 0 for |x| < 1).
inline int IntegerDigits(const DecimalNumber &n) { return n.digits.empty() ? 0 : int(n.digits.size()) + n.exponent; }

} // namespace plat::detail
