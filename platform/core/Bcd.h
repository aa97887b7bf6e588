#pragma once
// Fixed-point decimal of a given scale (the BCD fields: 16,2; 15,4; 15,2; 14,6).
// A value is an unscaled integer and a scale; rescaling rounds half-even.
// Overflow of the 64-bit unscaled value raises EOverflow "BCD overflow".
#include "Currency.h"
#include <QString>
#include <cstdint>

namespace plat {

class Bcd {
public:
    Bcd() = default;
    Bcd(int64_t unscaled, int scale) : m_unscaled(unscaled), m_scale(scale) {}
    static Bcd fromCurrency(Currency c);
    static Bcd fromDouble(double v, int scale);      // rounded half-even to scale
    // Plain text with '.' as separator, optional sign and exponent; EConvertError
    // "%s is not a valid BCD value" otherwise. Empty text is 0.
    static Bcd fromPlainString(const QString &text);
    // The same rules with the given decimal separator (StrToBcd passes the regional one).
    // The scale is the one the text writes ("1.50": 2), at most 18; fraction digits
    // beyond 64 bits are rounded off half-even; too many whole digits raise EOverflow.
    static Bcd parse(const QString &text, QChar separator);

    int64_t unscaled() const { return m_unscaled; }
    int scale() const { return m_scale; }
    Bcd rescaled(int scale) const;                   // half-even
    int precision() const;                           // digits of the unscaled value
    bool isZero() const { return m_unscaled == 0; }

    double toDouble() const;
    Currency toCurrency() const;                     // rounded half-even to 4 places
    Currency mulCurrency(Currency factor) const;     // exact product, rounded half-even once
    QString toPlainString() const;                   // '.' separator, trailing zeros dropped

    Bcd operator+(const Bcd &o) const;
    Bcd operator-(const Bcd &o) const;
    int compare(const Bcd &o) const;
    bool operator==(const Bcd &o) const { return compare(o) == 0; }
    bool operator<(const Bcd &o) const { return compare(o) < 0; }

private:
    int64_t m_unscaled = 0;
    int m_scale = 0;
};

} // namespace plat
