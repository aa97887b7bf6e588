/*
 * Tests plat::Bcd, a decimal made of an unscaled integer and a scale, whose value is unscaled /
 * 10^scale. They cover text parsing and printing, the error raised for bad text, half-even
 * rounding when the scale drops or a double or Currency conversion is made, and arithmetic and
 * comparison across scales. Each table case traces its text or name so that a failure names the
 * input.
 */
#include "platform/core/Bcd.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using plat::Bcd;

namespace {

TEST(Bcd, TextRoundTrips)
{
    // Parsing keeps the text's scale (1.50 is 150 at scale 2) and folds an exponent in: 12.345e-2
    // is 12345 at scale 3+2=5, and 1e3 is 1000 at scale 0. Printing drops trailing zeros, so 0.00
    // prints as 0, and the reparsed text must compare equal even at a smaller scale.
    const struct { const char *text; int64_t unscaled; int scale; const char *plain; } cases[] = {
        {"123456789012.3456", 1234567890123456, 4, "123456789012.3456"},
        {"-0.0001", -1, 4, "-0.0001"},
        {"99999999999999.99", 9999999999999999, 2, "99999999999999.99"},
        {"0.000001", 1, 6, "0.000001"},
        {"1.50", 150, 2, "1.5"},
        {"1e3", 1000, 0, "1000"},
        {"12.345e-2", 12345, 5, "0.12345"},
        {" +7 ", 7, 0, "7"},
        {"0.00", 0, 2, "0"},
    };
    for (const auto &c : cases) {
        Bcd b = Bcd::fromPlainString(QString::fromLatin1(c.text));
        EXPECT_EQ(b.unscaled(), c.unscaled) << c.text;
        EXPECT_EQ(b.scale(), c.scale) << c.text;
        EXPECT_EQ(b.toPlainString(), QString::fromLatin1(c.plain)) << c.text;
        EXPECT_EQ(Bcd::fromPlainString(b.toPlainString()), b) << c.text;
    }
}

TEST(Bcd, InvalidTextNamesTheText)
{
    // Each rejected form raises EConvertError naming the text. An empty text instead parses as
    // zero, and 21 digits raise EOverflow.
    for (const char *text : {"1,5", "abc", "1.2.3", "1e", "--1", "1 000"}) {
        try {
            Bcd::fromPlainString(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const plat::EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(text) + " is not a valid BCD value");
        }
    }
    EXPECT_TRUE(Bcd::fromPlainString("").isZero());
    EXPECT_THROW(Bcd::fromPlainString("123456789012345678901"), plat::EOverflow);
}

TEST(Bcd, RescalingRoundsHalfEven)
{
    // 2.345 and -2.345 are ties that go to the even 4, 2.355 goes to 6, and 2.3451 is above the
    // half and rounds up; widening 1.5 from scale 1 to scale 4 multiplies by 1000.
    const struct { const char *name; Bcd from; int scale; int64_t unscaled; } cases[] = {
        {"2.345 to 2.34", Bcd(2345, 3), 2, 234},
        {"2.355 to 2.36", Bcd(2355, 3), 2, 236},
        {"-2.345 to -2.34", Bcd(-2345, 3), 2, -234},
        {"2.3451 to 2.35", Bcd(23451, 4), 2, 235},
        {"widening", Bcd(15, 1), 4, 15000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.from.rescaled(c.scale).unscaled(), c.unscaled) << c.name;
    // The double's decimal form is rounded half-even, so 2.675 and 2.665 are both ties and go to
    // the even 268 and 266.
    EXPECT_EQ(Bcd::fromDouble(2.675, 2).unscaled(), 268);
    EXPECT_EQ(Bcd::fromDouble(2.665, 2).unscaled(), 266);
    // toCurrency rounds to four places: 0.123456 is above the half and gives 1235, while 0.123450
    // is a tie and gives 1234. mulCurrency by 1 turns 0.87645 into the tie 8764.
    EXPECT_EQ(Bcd(123456, 6).toCurrency().raw(), 1235);   // 0.123456 -> 0.1235
    EXPECT_EQ(Bcd(123450, 6).toCurrency().raw(), 1234);
    EXPECT_EQ(Bcd(87645, 5).mulCurrency(plat::Currency::fromInt(1)).raw(), 8764);
}

TEST(Bcd, ArithmeticAndComparisonAcrossScales)
{
    // Sums take the larger scale, so 1.50 + 0.025 = 1.525 and 1 - 0.0001 = 0.9999. Values equal
    // across scales compare equal, precision counts digits without the sign (5 for -123.45), and
    // overflow raises instead of wrapping.
    EXPECT_EQ((Bcd(150, 2) + Bcd(25, 3)).toPlainString(), "1.525");
    EXPECT_EQ((Bcd(1, 0) - Bcd(1, 4)).toPlainString(), "0.9999");
    EXPECT_EQ(Bcd(150, 2), Bcd(15, 1));
    EXPECT_LT(Bcd(-1, 0), Bcd(1, 6));
    EXPECT_EQ(Bcd(-12345, 2).precision(), 5);
    EXPECT_NEAR(Bcd(123456, 3).toDouble(), 123.456, 0);
    EXPECT_THROW(Bcd(INT64_MAX, 0) + Bcd(1, 0), plat::EOverflow);
}

} // namespace
