/*
 * Converts between OLE date doubles and Qt dates by offsetting Julian day numbers from 1899-12-30.
 * split turns a double into whole days plus milliseconds of the day, and date, toQDateTime and
 * decode all read the value through it.
 */
#include "DateTime.h"

#include "Errors.h"

#include <cmath>

namespace plat {

namespace {

constexpr qint64 MSecsPerDay = 86400000;

qint64 epochJulianDay()
{
    // Computed once, on the first call.
    static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
    return jd;
}

// Whole days and milliseconds of the day; a negative value counts whole days
// back from the epoch and its fraction is still the time forward from midnight.
void split(double value, qint64 &days, qint64 &msecs)
{
    // Far outside the calendar (or not a number) gives a day no calendar check accepts.
    const double limit = 1e8 * double(MSecsPerDay);
    // Rounding to the nearest millisecond happens here. For example, -1.25 gives a total of
    // -108000000, days of -1 (division truncates toward zero) and a remainder of -21600000.
    double scaled = std::round(value * double(MSecsPerDay));
    if (!(scaled > -limit && scaled < limit))
        scaled = limit;
    const qint64 total = qint64(scaled);
    days = total / MSecsPerDay;
    msecs = total % MSecsPerDay;
    // Taking the magnitude makes -1.25 read as 1899-12-29 at 06:00.
    if (msecs < 0)
        msecs = -msecs;
}

} // namespace

DateTime DateTime::fromQDate(const QDate &d)
{
    // A date alone gives whole days, negative for dates before the epoch.
    return DateTime(double(d.toJulianDay() - epochJulianDay()));
}

DateTime DateTime::fromQDateTime(const QDateTime &dt)
{
    const double days = double(dt.date().toJulianDay() - epochJulianDay());
    const double fraction = double(dt.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    // Before the epoch the time is subtracted to match split. For example, 1899-12-29 at 06:00
    // becomes -1 - 0.25 = -1.25.
    return DateTime(days < 0 ? days - fraction : days + fraction);
}

DateTime DateTime::now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime DateTime::today()
{
    return fromQDate(QDate::currentDate());
}

QDate DateTime::date() const
{
    qint64 days = 0, msecs = 0;
    split(m_value, days, msecs);
    return QDate::fromJulianDay(epochJulianDay() + days);
}

QDateTime DateTime::toQDateTime() const
{
    qint64 days = 0, msecs = 0;
    split(m_value, days, msecs);
    return QDateTime(QDate::fromJulianDay(epochJulianDay() + days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

void DateTime::decode(int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec) const
{
    qint64 days = 0, msecs = 0;
    split(m_value, days, msecs);
    QDate d = QDate::fromJulianDay(epochJulianDay() + days);
    year = d.year();
    month = d.month();
    day = d.day();
    // msecs lies in 0..86399999, so hour stays in 0..23.
    hour = int(msecs / 3600000);
    minute = int(msecs / 60000 % 60);
    second = int(msecs / 1000 % 60);
    msec = int(msecs % 1000);
}

bool TryEncodeDate(int year, int month, int day, DateTime &out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // The first of the month is a valid date once year and month have passed the checks above.
    // daysInMonth accounts for leap years, so 2023-02-29 is refused.
    if (day > QDate(year, month, 1).daysInMonth())
        return false;
    out = DateTime::fromQDate(QDate(year, month, day));
    return true;
}

DateTime EncodeDate(int year, int month, int day)
{
    DateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

} // namespace plat
