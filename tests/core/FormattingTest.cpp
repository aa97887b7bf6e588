/*
 * Tests the regional formatting and parsing in Regional.h against fixed FormatSettings. Each test
 * makes its settings current through a ScopedFormatSettings, which FormatFloat, FormatCurr,
 * FormatBcd, FormatDateTime and TryStrToDate then read until the scope ends and the earlier
 * settings return. testsupport supplies a full-stop settings object and a comma one.
 * FormatSettings::fromLocale is checked on its own, without making its result current.
 */
#include "platform/core/Regional.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(Formatting, FormatFloatPatterns)
{
    ScopedFormatSettings scope(testsupport::fullStopSettings());
    // Sections split by ';' serve positive, negative and zero values. 0.005 and 2.675 must round
    // half away from zero, even though the double nearest 2.675 lies just below it. -0.001 rounds
    // to zero and shows no minus sign. '#' prints nothing for zero, so 0 under the KB pattern
    // gives only the literal. A pattern without placeholders, such as 'Total:', prints only its
    // text.
    const struct { const char *pattern; double value; const char *text; } cases[] = {
        {"#,0.00;-#,0.00", 1234.5, "1,234.50"},
        {"#,0.00;-#,0.00", -1234.5, "-1,234.50"},
        {"#,0.00;-#,0.00", 0, "0.00"},
        {"#,0.00;-#,0.00", 0.005, "0.01"},
        {"#,0.00;-#,0.00", 2.675, "2.68"},
        {"#,0.00;-#,0.00", 1234567.891, "1,234,567.89"},
        {"#,0.00;-#,0.00", -0.001, "0.00"},
        {"#,###\" KB\"", 2097152, "2,097,152 KB"},
        {"#,###\" KB\"", 4194303, "4,194,303 KB"},
        {"#,###\" KB\"", 999, "999 KB"},
        {"#,###\" KB\"", 0, " KB"},
        {"# doc(s)", 5, "5 doc(s)"},
        {"# doc(s)", 1234, "1234 doc(s)"},
        {"# doc(s)", 0, " doc(s)"},
        {"# records", 12, "12 records"},
        {"Total:", 7, "Total:"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1234.4, "1234"},
        {"0", 0, "0"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1, "1"},
        {"000", 7, "007"},
        {"'$'#,0", 1234, "$1,234"},
        {"#,0;(#,0);zero", -1234, "(1,234)"},
        {"#,0;(#,0);zero", 0, "zero"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern << " " << c.value;
}

TEST(Formatting, RegionalSeparatorsAndExactAmounts)
{
    // Under the comma settings the two separators swap. Currency raw values carry four implied
    // decimals, so 26750 is exactly 2.675 and rounds to 2,68. Bcd(-125, 2) is -1.25, which rounds
    // away from zero to -1,3.
    ScopedFormatSettings scope(testsupport::commaSettings());
    EXPECT_EQ(FormatFloat("#,0.00;-#,0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FormatFloat("#,###\" KB\"", 2097152), "2.097.152 KB");
    EXPECT_EQ(FormatCurr("#,0.00;-#,0.00", Currency::fromRaw(26750)), "2,68");
    EXPECT_EQ(FormatCurr("#,0.00;-#,0.00", Currency::fromRaw(-12345678901234)), "-1.234.567.890,12");
    EXPECT_EQ(FormatBcd("0.0", Bcd(-125, 2)), "-1,3");
}

TEST(Formatting, FormatDateTimePatterns)
{
    // One hour, two minutes and 3.004 seconds, as milliseconds over the milliseconds in a day,
    // giving a pure time of day.
    const DateTime elapsed((3600000.0 + 2 * 60000 + 3004) / 86400000.0);
    const DateTime day = EncodeDate(2024, 3, 5);
    // 13:07:09 on 2024-03-05, as seconds over the seconds in a day, added to the day number.
    const DateTime dayAndTime(day.value() + (13 * 3600 + 7 * 60 + 9) / 86400.0);
    // In a pattern, '/' and ':' print the settings' date and time separators, which each row sets.
    // hh shows only the time of day, so 25 hours prints 01. 'mm' right after an hour means
    // minutes, not month. 'c' adds the time only when it is not midnight.
    const struct { const char *name; QChar dateSep, timeSep; const char *pattern; DateTime dt; const char *text; } cases[] = {
        {"elapsed time", '/', ':', "hh:nn:ss:zzz", elapsed, "01:02:03:004"},
        {"elapsed time, dot separator", '/', '.', "hh:nn:ss:zzz", elapsed, "01.02.03.004"},
        {"25 hours wrap", '/', ':', "hh:nn:ss:zzz", DateTime(25.0 / 24), "01:00:00:000"},
        {"zero", '/', ':', "hh:nn:ss:zzz", DateTime(0), "00:00:00:000"},
        {"date", '/', ':', "dd/MM/yyyy", day, "05/03/2024"},
        {"date, dash separator", '-', ':', "dd/MM/yyyy", day, "05-03-2024"},
        {"short forms", '/', ':', "d/m/yy", day, "5/3/24"},
        {"mm after hh is minutes", '/', ':', "hh:mm", dayAndTime, "13:07"},
        {"twelve hours", '/', ':', "h:nn am/pm", dayAndTime, "1:07 pm"},
        {"quoted text", '/', ':', "\"at\" hh", dayAndTime, "at 13"},
        {"c with time", '/', ':', "c", dayAndTime, "05/03/2024 13:07:09"},
        {"c at midnight", '/', ':', "c", day, "05/03/2024"},
    };
    for (const auto &c : cases) {
        FormatSettings s = testsupport::fullStopSettings();
        s.dateSeparator = c.dateSep;
        s.timeSeparator = c.timeSep;
        ScopedFormatSettings scope(s);
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), c.dt), QString::fromLatin1(c.text)) << c.name;
    }
}

TEST(Formatting, TryStrToDateInTheShortDateFormat)
{
    // Two-digit years land in the current century, so this expectation follows the clock rather
    // than a fixed year.
    const int century = QDate::currentDate().year() / 100 * 100;
    // The short date format fixes only the order of day, month and year. Leading zeros may be
    // dropped and blanks around are allowed, but the separator must be the settings' one.
    // Impossible dates and a fourth part fail.
    const struct { const char *name; const char *format; QChar sep; const char *text; QDate date; } cases[] = {
        {"day first", "dd/MM/yyyy", '/', "05/03/2024", QDate(2024, 3, 5)},
        {"no leading zeros", "dd/MM/yyyy", '/', "5/3/2024", QDate(2024, 3, 5)},
        {"blanks around", "dd/MM/yyyy", '/', " 05/03/2024 ", QDate(2024, 3, 5)},
        {"month first", "M/d/yyyy", '/', "12/25/2024", QDate(2024, 12, 25)},
        {"year first, dash", "yyyy/MM/dd", '-', "2024-03-05", QDate(2024, 3, 5)},
        {"two-digit year", "dd/MM/yy", '/', "05/03/24", QDate(century + 24, 3, 5)},
        {"no such day", "dd/MM/yyyy", '/', "31/02/2024", QDate()},
        {"wrong separator", "dd/MM/yyyy", '/', "05-03-2024", QDate()},
        {"letters", "dd/MM/yyyy", '/', "abc", QDate()},
        {"empty", "dd/MM/yyyy", '/', "", QDate()},
        {"four parts", "dd/MM/yyyy", '/', "1/2/3/4", QDate()},
    };
    for (const auto &c : cases) {
        FormatSettings s = testsupport::fullStopSettings();
        s.shortDateFormat = QString::fromLatin1(c.format);
        s.dateSeparator = c.sep;
        ScopedFormatSettings scope(s);
        DateTime out;
        const bool ok = TryStrToDate(QString::fromLatin1(c.text), out);
        EXPECT_EQ(ok, c.date.isValid()) << c.name;
        if (ok) {
            EXPECT_EQ(out.date(), c.date) << c.name;
        }
    }
}

TEST(Formatting, ScopedSettingsRestoreThePrevious)
{
    const QChar before = FormatSettings::current().decimalSeparator;
    {
        FormatSettings s = testsupport::fullStopSettings();
        // Picking the separator opposite to the current one makes the restore visible whatever was
        // current before.
        s.decimalSeparator = before == '.' ? ',' : '.';
        ScopedFormatSettings scope(s);
        EXPECT_EQ(FormatSettings::current().decimalSeparator, s.decimalSeparator);
    }
    EXPECT_EQ(FormatSettings::current().decimalSeparator, before);
}

} // namespace

namespace {

TEST(Formatting, SettingsFromALocale)
{
    // The C locale row expects the same values as en_GB, while en_US and de_DE differ in order,
    // year length and separators.
    const struct { const char *locale; QChar dec, group, dateSep, timeSep; const char *shortDate; } cases[] = {
        {"en_GB", '.', ',', '/', ':', "dd/MM/yyyy"},
        {"en_US", '.', ',', '/', ':', "M/d/yy"},
        {"de_DE", ',', '.', '.', ':', "dd/MM/yy"},
        {"C", '.', ',', '/', ':', "dd/MM/yyyy"},
    };
    for (const auto &c : cases) {
        const FormatSettings s = FormatSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(s.decimalSeparator, c.dec) << c.locale;
        EXPECT_EQ(s.thousandSeparator, c.group) << c.locale;
        EXPECT_EQ(s.dateSeparator, c.dateSep) << c.locale;
        EXPECT_EQ(s.timeSeparator, c.timeSep) << c.locale;
        EXPECT_EQ(s.shortDateFormat, QString::fromLatin1(c.shortDate)) << c.locale;
    }
}

} // namespace
