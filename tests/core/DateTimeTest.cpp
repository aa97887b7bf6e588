/*
 * Tests plat::DateTime's day numbers, where whole days count from 1899-12-30 as day 0 and the
 * fraction is the time of day. EncodeDate and TryEncodeDate go from the calendar to the number,
 * while date(), toQDateTime() and fromQDateTime convert between the number and Qt types.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using plat::DateTime;

namespace {

TEST(DateTime, OleDayNumbers)
{
    // Each row is checked both ways. 1900-01-01 is 2 because day 0 is 1899-12-30, and the first
    // and last rows bound years 1 to 9999.
    const struct { int y, m, d; double ole; } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(plat::EncodeDate(c.y, c.m, c.d).value(), c.ole) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(DateTime(c.ole).date(), QDate(c.y, c.m, c.d)) << c.ole;
    }
}

TEST(DateTime, CalendarValidation)
{
    const struct { const char *name; int y, m, d; bool ok; } cases[] = {
        {"leap day", 2024, 2, 29, true}, {"no leap day", 2023, 2, 29, false}, {"century not leap", 1900, 2, 29, false},
        {"year 0", 0, 1, 1, false}, {"year 10000", 10000, 1, 1, false}, {"month 13", 2024, 13, 1, false},
        {"April 31", 2024, 4, 31, false}, {"day 0", 2024, 4, 0, false},
    };
    for (const auto &c : cases) {
        DateTime out;
        EXPECT_EQ(plat::TryEncodeDate(c.y, c.m, c.d, out), c.ok) << c.name;
    }
    EXPECT_THROW(plat::EncodeDate(2023, 2, 29), plat::EConvertError);
}

TEST(DateTime, TimeOfDayOnBothSidesOfTheEpoch)
{
    EXPECT_EQ(DateTime(45351.75).toQDateTime(), QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    // Before day 0 the fraction still counts forward from the start of the day: -1.25 is day -1,
    // which is 1899-12-29, plus a quarter day, giving 06:00.
    EXPECT_EQ(DateTime(-1.25).toQDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DateTime::fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))).value(), -1.25);
    EXPECT_EQ(DateTime::fromQDateTime(QDateTime(QDate(2024, 2, 29), QTime(12, 0))).value(), 45351.5);
    // One day minus 1e-10 is under a millisecond short of day 1, so it rounds up to 1899-12-31.
    EXPECT_EQ(DateTime(1.0 - 1e-10).date(), QDate(1899, 12, 31));   // rounds to the next millisecond
}

} // namespace
