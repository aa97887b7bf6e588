/*
 * Tests plat::Currency, a fixed-point amount whose raw integer counts ten-thousandths. They cover
 * products and quotients rounded half-even to four places, conversion from double by rounding its
 * decimal value, overflow and zero-division errors, and plain text across the whole raw range. cy
 * builds values directly from raw units so the cases can be written in them.
 */
#include "platform/core/Currency.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using plat::Currency;

namespace {

Currency cy(int64_t raw) { return Currency::fromRaw(raw); }

// One row of the product and quotient table; op picks * or /.
struct BinaryCase {
    const char *name;
    Currency a, b;
    char op;
    Currency expected;
};

TEST(Currency, ProductsAndQuotientsRoundHalfEven)
{
    // In raw units, 10 × 0.6667 = 6.667 exactly, 0.0001 × 0.5 is a tie to 0, 0.0003 × 0.5 is a tie
    // to 0.0002, and 0.5001 moves above the half. (100-12.355)/100 = 0.87645 goes to 8764 and
    // 0.87655 to 8766. The last product is 9e14 × 1e5 = 9e19 raw before scaling, beyond int64, yet
    // its result of 9e15 raw must come out exact.
    const BinaryCase cases[] = {
        {"ten times two thirds", Currency::fromInt(10), cy(6667), '*', cy(66670)},
        {"half of 0.0001 is a tie to 0", cy(1), cy(5000), '*', cy(0)},
        {"half of 0.0003 is a tie to 0.0002", cy(3), cy(5000), '*', cy(2)},
        {"negative tie to even", cy(-3), cy(5000), '*', cy(-2)},
        {"above the half rounds up", cy(3), cy(5001), '*', cy(2)},
        {"discount factor (100-12.355)/100", Currency::fromInt(100) - cy(123550), Currency::fromInt(100), '/', cy(8764)},
        {"discount factor (100-12.345)/100", Currency::fromInt(100) - cy(123450), Currency::fromInt(100), '/', cy(8766)},
        {"one third", Currency::fromInt(1), Currency::fromInt(3), '/', cy(3333)},
        {"two thirds", Currency::fromInt(2), Currency::fromInt(3), '/', cy(6667)},
        {"negative quotient", Currency::fromInt(-2), Currency::fromInt(3), '/', cy(-6667)},
        {"large product stays exact", Currency::fromInt(90000000000LL), Currency::fromInt(10), '*', Currency::fromInt(900000000000LL)},
    };
    for (const auto &c : cases) {
        Currency got = c.op == '*' ? c.a * c.b : c.a / c.b;
        EXPECT_EQ(got.raw(), c.expected.raw()) << c.name;
    }
}

TEST(Currency, FromDoubleRoundsTheDecimalHalfEven)
{
    // The double's decimal value is rounded, not its binary one: 0.87645 ties to 8764, 0.00025 to
    // 2 and 0.00035 to 4. 0.03125 is exact in binary and ties from 312.5 to 312.
    // 123456789012.34567 rounds up to …3457.
    const struct { const char *name; double value; int64_t raw; } cases[] = {
        {"0.87645 to 0.8764", 0.87645, 8764},
        {"0.87655 to 0.8766", 0.87655, 8766},
        {"2.5 exact", 2.5, 25000},
        {"0.00025 to 0.0002", 0.00025, 2},
        {"0.00035 to 0.0004", 0.00035, 4},
        {"binary-exact tie 0.03125", 0.03125, 312},
        {"negative tie", -0.03125, -312},
        {"computed 10*0.6667", 10 * 0.6667, 66670},
        {"below a half unit", 0.00004999, 0},
        {"large", 123456789012.34567, 1234567890123457},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw) << c.name;
}

// multiply uses the double's full value. 100.00015 × 0.9 = 90.000135 gives 900001, whereas
// rounding 100.00015 to 100.0002 first would give 90.00018 and then 900002.
TEST(Currency, DoubleTimesAmountUsesTheFullValue)
{
    EXPECT_EQ(Currency::multiply(0.87645, Currency::fromInt(1)).raw(), 8764);
    EXPECT_EQ(Currency::multiply(100.00005, cy(9000)).raw(), 900000);    // 90.000045 -> 90.0000
    EXPECT_EQ(Currency::multiply(100.00015, cy(9000)).raw(), 900001);    // 90.000135 -> 90.0001
    EXPECT_EQ(Currency::multiply(10.0, cy(6667)).raw(), 66670);
    EXPECT_EQ(Currency::multiply(-3.0, cy(5000)).raw(), -15000);
}

TEST(Currency, FailuresRaiseMathErrors)
{
    // Each raise comes from leaving the int64 raw range, or from dividing by a default, zero,
    // Currency; fromInt(INT64_MAX/1000) overflows because scaling by 10000 exceeds the range.
    const Currency max = cy(INT64_MAX);
    EXPECT_THROW(max + cy(1), plat::EOverflow);
    EXPECT_THROW(cy(INT64_MIN) - cy(1), plat::EOverflow);
    EXPECT_THROW(max * Currency::fromInt(2), plat::EOverflow);
    EXPECT_THROW(Currency::fromInt(1) / Currency(), plat::EZeroDivide);
    EXPECT_THROW(Currency::fromDouble(1e300), plat::EOverflow);
    EXPECT_THROW(Currency::fromInt(INT64_MAX / 1000), plat::EOverflow);
}

TEST(Currency, PlainText)
{
    // Trailing zeros are dropped (25000 prints as 2.5, 10000000 as 1000), and both extremes print
    // without loss, INT64_MIN included.
    const struct { int64_t raw; const char *text; } cases[] = {
        {25000, "2.5"}, {-1, "-0.0001"}, {0, "0"}, {10000000, "1000"},
        {INT64_MAX, "922337203685477.5807"}, {INT64_MIN, "-922337203685477.5808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cy(c.raw).toPlainString(), QString::fromLatin1(c.text)) << c.text;
    // One raw unit converts to 0.0001.
    EXPECT_EQ(cy(1).toDouble(), 0.0001);
}

} // namespace
