#pragma once
// Fixed-point amount with four decimal places: the value times 10,000 in 64 bits.
// Every product, quotient and conversion from floating point rounds to four
// places, an exact half to the even neighbour. Overflow raises EOverflow, division by zero EZeroDivide.
#include <QString>
#include <compare>
#include <cstdint>

namespace plat {

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.m_raw = raw; return c; }
    // A double counts as its shortest round-trip decimal (0.87645 is 0.87645, not
    // the binary value just below it), rounded half-even to 4 places.
    static Currency fromDouble(double value);
    static Currency fromInt(int64_t value);
    // A floating value at its full (shortest decimal) value times an amount,
    // rounded half-even once: the first step of amount arithmetic on a double.
    static Currency multiply(double value, Currency factor);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const;
    bool isZero() const { return m_raw == 0; }

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency operator*(Currency o) const;            // rounded half-even
    Currency operator/(Currency o) const;            // rounded half-even
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency &) const = default;

    // Shortest text in plain form with '.' (no thousands separator, no trailing zeros).
    QString toPlainString() const;

private:
    int64_t m_raw = 0;
};

} // namespace plat
