/*
 * Tests reading numbers from text and writing them back under the FormatSettings each test makes
 * current. The Try forms return false on bad text, and the others throw EConvertError whose
 * message quotes the text as given. Currency keeps four implied decimals in raw(), and Bcd values
 * are compared through toPlainString. Trim is tested last.
 */
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// One row for TryStrToFloat; value is compared only when ok is true.
struct FloatCase {
    const char *name;
    const char *text;
    bool ok;
    double value;
};

TEST(NumberText, StrToFloatWithDotSeparator)
{
    ScopedFormatSettings scope(testsupport::fullStopSettings());
    // Only the settings' decimal separator is read, with no grouping or inner blanks, and blanks
    // and control characters around are dropped. A value below the smallest double reads as 0, but
    // one beyond the largest fails.
    const FloatCase cases[] = {
        {"plain", "1.5", true, 1.5},
        {"blanks, sign, exponent", " -2.5e3 ", true, -2500},
        {"no whole digits", "+.5", true, 0.5},
        {"no fraction digits", "5.", true, 5},
        {"capital exponent with sign", "1E-2", true, 0.01},
        {"control characters around", "\t7\r\n", true, 7},
        {"below the smallest double", "1e-400", true, 0},
        {"empty", "", false, 0},
        {"blank", "   ", false, 0},
        {"regional separator only", "1,5", false, 0},
        {"thousands separator", "1,000.5", false, 0},
        {"two separators", "1.2.3", false, 0},
        {"exponent without digits", "1e", false, 0},
        {"letters", "abc", false, 0},
        {"double sign", "--1", false, 0},
        {"inner blank", "1 000", false, 0},
        {"currency sign", "$1", false, 0},
        {"separator alone", ".", false, 0},
        {"beyond the largest double", "1e400", false, 0},
    };
    for (const auto &c : cases) {
        // Preset to -1, which no passing row expects, so a success that stores nothing is caught.
        double v = -1;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.name;
        }
    }
}

TEST(NumberText, StrToFloatWithCommaSeparatorAndMessage)
{
    ScopedFormatSettings scope(testsupport::commaSettings());
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_EQ(StrToFloat("-0,25E1"), -2.5);
    try {
        StrToFloat("1.5");
        ADD_FAILURE() << "1.5 accepted with a comma separator";
    } catch (const EConvertError &e) {
        // Under comma settings the full stop is rejected, and the message quotes the text, empty
        // text included.
        EXPECT_EQ(e.message(), "'1.5' is not a valid floating point value");
    }
    try {
        StrToFloat("");
        ADD_FAILURE() << "empty text accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), "'' is not a valid floating point value");
    }
}

TEST(NumberText, StrToCurrIsExactToFourPlaces)
{
    ScopedFormatSettings scope(testsupport::fullStopSettings());
    // Rounding at the fourth place goes to even: 0.87645 is 8764.5 raw and stays 8764, while
    // 0.87655 is 8765.5 and becomes 8766. The text is read exactly, so 922337203685477.5807 is
    // INT64_MAX and one more unit fails.
    const struct { const char *text; int64_t raw; } cases[] = {
        {"0.87645", 8764}, {"0.87655", 8766}, {"1.23456", 12346}, {"-12.355", -123550},
        {"2.5", 25000}, {"1e2", 1000000}, {"922337203685477.5807", INT64_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToCurr(QString::fromLatin1(c.text)).raw(), c.raw) << c.text;
    for (const char *bad : {"", "1,5", "922337203685477.5808", "x"}) {
        try {
            StrToCurr(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString("'%1' is not a valid floating point value").arg(bad));
        }
    }
}

TEST(NumberText, StrToBcdReadsTheRegionalSeparator)
{
    ScopedFormatSettings scope(testsupport::commaSettings());
    // Unlike StrToFloat, empty or blank text reads as zero here. The exponent applies, so 1,5e2 is
    // 150.
    const struct { const char *text; const char *plain; } cases[] = {
        {"", "0"}, {"  ", "0"}, {"12,5", "12.5"}, {" -0,0001 ", "-0.0001"}, {"1,5e2", "150"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToBcd(QString::fromLatin1(c.text)).toPlainString(), QString::fromLatin1(c.plain)) << c.text;
    try {
        StrToBcd("12.5");
        ADD_FAILURE() << "12.5 accepted with a comma separator";
    } catch (const EConvertError &e) {
        // The BCD message does not quote the text.
        EXPECT_EQ(e.message(), "12.5 is not a valid BCD value");
    }
}

TEST(NumberText, StrToInt)
{
    // Only whole numbers within int range pass. 2147483648 is one past INT32_MAX.
    const struct { const char *text; bool ok; int value; } cases[] = {
        {"42", true, 42}, {" -7 ", true, -7}, {"+0", true, 0}, {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"", false, 0}, {"1.0", false, 0}, {"1a", false, 0},
    };
    for (const auto &c : cases) {
        int v = 0;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    try {
        StrToInt("x1");
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), "'x1' is not a valid integer value");
    }
}

TEST(NumberText, NumbersToText)
{
    {
        ScopedFormatSettings scope(testsupport::commaSettings());
        EXPECT_EQ(CurrToStr(Currency::fromRaw(25000)), "2,5");
        EXPECT_EQ(CurrToStr(Currency::fromInt(1000)), "1000");
        // 0.1 + 0.2 is not exactly 0.3 as a double, yet it prints as 0,3 because FloatToStr keeps
        // at most 15 significant digits, as the 1.0 / 3 row below shows.
        EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
        EXPECT_EQ(BcdToStr(Bcd(150, 2)), "1,5");
    }
    ScopedFormatSettings scope(testsupport::fullStopSettings());
    // Up to 15 integer digits print plainly, so 1e14 appears in full and 1e15 switches to exponent
    // form. Small values switch below 0.0001.
    const struct { double value; const char *text; } cases[] = {
        {2.5, "2.5"}, {-0.1, "-0.1"}, {1.0 / 3, "0.333333333333333"}, {100000000000000.0, "100000000000000"},
        {1e15, "1E15"}, {1.5e20, "1.5E20"}, {0.0001, "0.0001"}, {0.00001, "1E-5"}, {0.0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(CurrToStr(Currency::fromRaw(-1)), "-0.0001");
}

TEST(NumberText, TrimRemovesCodesUpTo32)
{
    // Trim drops codes 0 to 32 at both ends, NUL included, and keeps 0xA0.
    const struct { QString in, out; } cases[] = {
        {QString::fromLatin1("\x01 a b\t\r\n"), "a b"},
        {QString(QChar(0)) + "x" + QChar(0), "x"},
        {QString(QChar(0x00A0)) + "x", QString(QChar(0x00A0)) + "x"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trim(c.in), c.out) << c.in.toStdString();
}

} // namespace
