#pragma once
// OLE date: days since 1899-12-30, the time of day as the fraction.
#include <QDate>
#include <QDateTime>
#include <compare>

namespace plat {

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double oleDate) : m_value(oleDate) {}
    static DateTime fromQDate(const QDate &d);
    static DateTime fromQDateTime(const QDateTime &dt);
    static DateTime now();
    static DateTime today();

    constexpr double value() const { return m_value; }
    QDate date() const;
    QDateTime toQDateTime() const;
    // Calendar date and time of day, the time rounded to the millisecond; a
    // negative value's fraction is still the time forward from midnight.
    void decode(int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec) const;
    constexpr auto operator<=>(const DateTime &) const = default;

private:
    double m_value = 0.0;
};

// Years 1..9999, months 1..12, days the month has.
bool TryEncodeDate(int year, int month, int day, DateTime &out);
DateTime EncodeDate(int year, int month, int day);   // EConvertError on an invalid date

} // namespace plat
