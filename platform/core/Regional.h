#pragma once
// The user's regional settings and the text conversions that depend on them.
// The program reads them from the locale and never changes them; tests replace
// them with ScopedFormatSettings.
#include "Bcd.h"
#include "Currency.h"
#include "DateTime.h"
#include <QChar>
#include <QLocale>
#include <QString>

namespace plat {

struct FormatSettings {
    QChar decimalSeparator = '.';
    QChar thousandSeparator = ',';
    QChar dateSeparator = '/';
    QChar timeSeparator = ':';
    QString shortDateFormat = "dd/MM/yyyy";   // Delphi letters: d, dd, M, MM, yy, yyyy
    QString shortTimeFormat = "hh:nn";        // Delphi letters: h, hh, n, nn, s, ss, ampm
    QString longTimeFormat = "hh:nn:ss";

    static FormatSettings fromSystemLocale();
    // Qt's short date and time formats in Delphi's letters; a short date format
    // without numeric day, month and year falls back to dd/MM/yyyy.
    static FormatSettings fromLocale(const QLocale &locale);
    static const FormatSettings &current();
};

// Replaces the current settings for the lifetime of the object (tests).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings &s);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings &) = delete;
    ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;

private:
    FormatSettings m_previous;
};

// Number text: optional sign, digits with at most one regional decimal
// separator, optional exponent; no thousands separator; characters 0..32 at
// both ends are allowed. Anything else fails. A decimal that does not fit
// (beyond the double range, the currency range) fails the same way.
double StrToFloat(const QString &s);         // EConvertError "'%s' is not a valid floating point value"
bool TryStrToFloat(const QString &s, double &out);
Currency StrToCurr(const QString &s);        // same rules and message, exact to 4 places
bool TryStrToCurr(const QString &s, Currency &out);
Bcd StrToBcd(const QString &s);              // empty is 0; EConvertError "%s is not a valid BCD value"
int StrToInt(const QString &s);              // EConvertError "'%s' is not a valid integer value"
bool TryStrToInt(const QString &s, int &out); // optional sign and decimal digits, blanks at the ends

QString CurrToStr(Currency c);               // regional separator, no grouping, no trailing zeros (2.5)
QString FloatToStr(double d);                // 15 significant digits, regional separator, 1E20 / 1E-5 outside
QString BcdToStr(const Bcd &b);              // regional separator, no trailing zeros

// Delphi's FormatFloat for the patterns the program uses: sections split by ';',
// '#', '0', ',', '.', quoted literals. "#,0.00;-#,0.00", "#,###\" KB\"", "# doc(s)".
// A double is taken at 15 significant digits; the shown digits round half away
// from zero. A '#' shows nothing of a zero whole part; no exponent forms.
QString FormatFloat(const QString &pattern, double value);
QString FormatCurr(const QString &pattern, Currency value);
QString FormatBcd(const QString &pattern, const Bcd &value);

// Delphi's FormatDateTime: yyyy, yy, mm/m (month, or minutes after h), dd/d,
// hh/h, nn/n, ss/s, zzz, '/' and ':' as the regional separators, quoted text.
QString FormatDateTime(const QString &pattern, DateTime dt);
// "c": the short date, then the long time unless the value is midnight exactly.
QString DateTimeToStr(DateTime dt);
QString DateToStr(DateTime dt);
// Parses text in the regional short date format.
bool TryStrToDate(const QString &s, DateTime &out);

// Blanks and control characters (codes 0..32) removed at both ends.
QString Trim(const QString &s);

// The text as an SQL string literal: in single quotes, each quote doubled.
QString QuotedStr(const QString &text);
// The letters a to z in upper case, every other character unchanged.
QString UpperCase(const QString &s);

} // namespace plat
