/*
 * Implements the conversions of a tagged value: m_type names the kind and m_value holds it, with
 * every integer kind stored as int64_t. Each to* method switches on m_type, reads the matching
 * alternative and converts it, with text going through the regional parsers and formatters and
 * bytes through the Windows-1252 helpers. A kind a method cannot convert throws EVariantError
 * naming both types through VarTypeName. Dispatch values forward get, put and call to their object
 * after looking up the member's id by name.
 */
#include "Variant.h"

#include "Errors.h"
#include "Regional.h"
#include "TextFile.h"

#include <cmath>
#include <limits>

namespace plat {

namespace {

// Neither helper returns, so each to* method can end with a call to one after its switch without a
// return statement.
[[noreturn]] void cannotConvert(VarType from, VarType to)
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(VarTypeName(from), VarTypeName(to)));
}

[[noreturn]] void overflowConverting(VarType from, VarType to)
{
    throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                            .arg(VarTypeName(from), VarTypeName(to)));
}

bool isInteger(VarType t)
{
    return t == VarType::I1 || t == VarType::I2 || t == VarType::I4 || t == VarType::I8;
}

// Round half to even, the rounding of every variant conversion to a whole number.
double roundHalfEven(double v)
{
    // std::nearbyint follows the current rounding mode, so 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);   // the default floating-point mode rounds ties to even
}

} // namespace

// Names as the error messages show them; a value outside the listed kinds gives Unknown.
QString VarTypeName(VarType t)
{
    switch (t) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::I1: return QStringLiteral("ShortInt");
    case VarType::I2: return QStringLiteral("Smallint");
    case VarType::I4: return QStringLiteral("Integer");
    case VarType::I8: return QStringLiteral("Int64");
    case VarType::R8: return QStringLiteral("Double");
    case VarType::Cy: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::Bool: return QStringLiteral("Boolean");
    case VarType::BStr: return QStringLiteral("String");
    case VarType::Bcd: return QStringLiteral("FMTBcd");
    case VarType::Bytes: return QStringLiteral("Array Byte");
    case VarType::Dispatch: return QStringLiteral("Dispatch");
    }
    return QStringLiteral("Unknown");
}

Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

// Narrow integers are widened to int64_t; only m_type keeps the width, which operator== also
// compares.
Variant Variant::fromI1(int8_t v)
{
    Variant r;
    r.m_type = VarType::I1;
    r.m_value = int64_t(v);
    return r;
}

Variant Variant::fromI2(int16_t v)
{
    Variant r;
    r.m_type = VarType::I2;
    r.m_value = int64_t(v);
    return r;
}

Variant Variant::fromI8(int64_t v)
{
    Variant r;
    r.m_type = VarType::I8;
    r.m_value = v;
    return r;
}

Variant::Variant(bool v) : m_type(VarType::Bool), m_value(v) {}
Variant::Variant(int v) : m_type(VarType::I4), m_value(int64_t(v)) {}
Variant::Variant(double v) : m_type(VarType::R8), m_value(v) {}
Variant::Variant(Currency v) : m_type(VarType::Cy), m_value(v) {}
Variant::Variant(DateTime v) : m_type(VarType::Date), m_value(v) {}
Variant::Variant(const QString &v) : m_type(VarType::BStr), m_value(v) {}
Variant::Variant(const char *v) : m_type(VarType::BStr), m_value(QString::fromUtf8(v)) {}
Variant::Variant(const Bcd &v) : m_type(VarType::Bcd), m_value(v) {}
Variant::Variant(const QByteArray &v) : m_type(VarType::Bytes), m_value(v) {}

// A null pointer leaves the variant as default-constructed, so this constructor makes a Dispatch
// variant only from a non-null object.
Variant::Variant(DispatchPtr v)
{
    if (v) {
        m_type = VarType::Dispatch;
        m_value = std::move(v);
    }
}

bool Variant::isNumeric() const
{
    return isInteger(m_type) || m_type == VarType::R8 || m_type == VarType::Cy || m_type == VarType::Bcd;
}

// Integers print in decimal, the other kinds through the regional formatters; Null and Dispatch
// leave the switch and throw.
QString Variant::toString() const
{
    switch (m_type) {
    case VarType::Empty: return QString();
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return QString::number(std::get<int64_t>(m_value));
    case VarType::R8: return FloatToStr(std::get<double>(m_value));
    case VarType::Cy: return CurrToStr(std::get<Currency>(m_value));
    case VarType::Date: return DateTimeToStr(std::get<DateTime>(m_value));
    case VarType::Bool: return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::BStr: return std::get<QString>(m_value);
    case VarType::Bcd: return BcdToStr(std::get<Bcd>(m_value));
    case VarType::Bytes: return DecodeAnsi(std::get<QByteArray>(m_value));
    case VarType::Null:
    case VarType::Dispatch: break;
    }
    cannotConvert(m_type, VarType::BStr);
}

double Variant::toDouble() const
{
    switch (m_type) {
    case VarType::Empty: return 0.0;
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return double(std::get<int64_t>(m_value));
    case VarType::R8: return std::get<double>(m_value);
    case VarType::Cy: return std::get<Currency>(m_value).toDouble();
    case VarType::Date: return std::get<DateTime>(m_value).value();
    // True is -1, as in COM's VARIANT_BOOL; toInt64, toCurrency and toBcd use the same value.
    case VarType::Bool: return std::get<bool>(m_value) ? -1.0 : 0.0;
    // Bad text throws StrToFloat's EConvertError, not EVariantError.
    case VarType::BStr: return StrToFloat(std::get<QString>(m_value));
    case VarType::Bcd: return std::get<Bcd>(m_value).toDouble();
    default: break;
    }
    cannotConvert(m_type, VarType::R8);
}

int64_t Variant::toInt64() const
{
    switch (m_type) {
    case VarType::Empty: return 0;
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return std::get<int64_t>(m_value);
    case VarType::Bool: return std::get<bool>(m_value) ? -1 : 0;
    // Currency holds raw units of 1/Scale. q truncates toward zero and r keeps raw's sign, so
    // twice the remainder's magnitude against Scale decides rounding half to even. Example: raw
    // 2.5 Scale gives q 2, twice equals Scale and q is even, so 2; raw -3.5 Scale gives q -3,
    // which is odd, so -4.
    case VarType::Cy: {
        const int64_t raw = std::get<Currency>(m_value).raw();
        int64_t q = raw / Currency::Scale, r = raw % Currency::Scale;
        const int64_t twice = (r < 0 ? -r : r) * 2;
        if (twice > Currency::Scale || (twice == Currency::Scale && (q & 1)))
            q += raw < 0 ? -1 : 1;
        return q;
    }
    case VarType::Bcd: return std::get<Bcd>(m_value).rescaled(0).unscaled();
    // Text that parses as an int is taken directly. Any other text, such as "2.5" or a number
    // beyond the int range, falls through to be parsed as a double and rounded half to even, so
    // "2.5" gives 2.
    case VarType::BStr: {
        int i = 0;
        if (TryStrToInt(std::get<QString>(m_value), i))
            return i;
        [[fallthrough]];
    }
    case VarType::R8:
    case VarType::Date: {
        const double d = roundHalfEven(toDouble());
        // The negated test also rejects NaN. 2^63 is excluded because it is one past the largest
        // int64_t, while -2^63 is exact and allowed.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            overflowConverting(m_type, VarType::I8);
        return int64_t(d);
    }
    default: break;
    }
    cannotConvert(m_type, VarType::I8);
}

int Variant::toInt() const
{
    // These kinds are refused here so they report a conversion error; inside the try below,
    // toInt64's EVariantError would be reported as an overflow instead.
    if (m_type == VarType::Null || m_type == VarType::Dispatch || m_type == VarType::Bytes)
        cannotConvert(m_type, VarType::I4);
    int64_t v = 0;
    try {
        v = toInt64();
    } catch (const EVariantError &) {
        overflowConverting(m_type, VarType::I4);
    }
    // Example: an I8 holding 2^31 converts in toInt64 but overflows here.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        overflowConverting(m_type, VarType::I4);
    return int(v);
}

bool Variant::toBool() const
{
    switch (m_type) {
    case VarType::Empty: return false;
    case VarType::Bool: return std::get<bool>(m_value);
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return std::get<int64_t>(m_value) != 0;
    case VarType::R8: return std::get<double>(m_value) != 0.0;
    case VarType::Cy: return !std::get<Currency>(m_value).isZero();
    case VarType::Date: return std::get<DateTime>(m_value).value() != 0.0;
    case VarType::Bcd: return !std::get<Bcd>(m_value).isZero();
    // Text is True or False in any letter case, or else any number, nonzero meaning true; other
    // text leaves the switch and throws.
    case VarType::BStr: {
        const QString &s = std::get<QString>(m_value);
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (TryStrToFloat(s, d))
            return d != 0.0;
        break;
    }
    default: break;
    }
    cannotConvert(m_type, VarType::Bool);
}

Currency Variant::toCurrency() const
{
    switch (m_type) {
    case VarType::Empty: return {};
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return Currency::fromInt(std::get<int64_t>(m_value));
    case VarType::R8: return Currency::fromDouble(std::get<double>(m_value));
    case VarType::Cy: return std::get<Currency>(m_value);
    case VarType::Date: return Currency::fromDouble(std::get<DateTime>(m_value).value());
    case VarType::Bool: return Currency::fromInt(std::get<bool>(m_value) ? -1 : 0);
    case VarType::BStr: return StrToCurr(std::get<QString>(m_value));
    case VarType::Bcd: return std::get<Bcd>(m_value).toCurrency();
    default: break;
    }
    cannotConvert(m_type, VarType::Cy);
}

DateTime Variant::toDateTime() const
{
    switch (m_type) {
    case VarType::Empty: return DateTime();
    case VarType::Date: return std::get<DateTime>(m_value);
    case VarType::BStr: {
        const QString &s = std::get<QString>(m_value);
        DateTime d;
        if (TryStrToDate(s, d))
            return d;
        // A failed parse throws EConvertError, not EVariantError.
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    }
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8:
    case VarType::R8:
    case VarType::Cy:
    case VarType::Bool:
    case VarType::Bcd: return DateTime(toDouble());
    default: break;
    }
    cannotConvert(m_type, VarType::Date);
}

Bcd Variant::toBcd() const
{
    switch (m_type) {
    case VarType::Empty: return Bcd();
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::I8: return Bcd(std::get<int64_t>(m_value), 0);
    case VarType::Bool: return Bcd(std::get<bool>(m_value) ? -1 : 0, 0);
    case VarType::Cy: return Bcd::fromCurrency(std::get<Currency>(m_value));
    case VarType::Bcd: return std::get<Bcd>(m_value);
    case VarType::BStr: return StrToBcd(std::get<QString>(m_value));
    case VarType::R8:
    case VarType::Date: {
        const double d = toDouble();
        // Infinities and NaN have no decimal text and are refused first.
        if (!std::isfinite(d))
            cannotConvert(m_type, VarType::Bcd);
        // The double is converted through its 15-significant-digit FloatToStr text, with the
        // regional separator turned back into '.'. The Bcd therefore holds what FloatToStr shows,
        // so 0.1 gives 0.1 rather than the binary value's longer expansion.
        return Bcd::fromPlainString(FloatToStr(d).replace(FormatSettings::current().decimalSeparator, u'.'));
    }
    default: break;
    }
    cannotConvert(m_type, VarType::Bcd);
}

QByteArray Variant::toBytes() const
{
    switch (m_type) {
    case VarType::Empty: return {};
    case VarType::Bytes: return std::get<QByteArray>(m_value);
    // Characters the code page lacks become '?', so the bytes may not decode back to the same
    // text.
    case VarType::BStr: return EncodeAnsi(std::get<QString>(m_value));
    default: break;
    }
    cannotConvert(m_type, VarType::Bytes);
}

DispatchPtr Variant::toDispatch() const
{
    // Any other type, Empty included, throws.
    if (m_type != VarType::Dispatch)
        cannotConvert(m_type, VarType::Dispatch);
    return std::get<DispatchPtr>(m_value);
}

namespace {

Variant invokeByName(const DispatchPtr &object, const QString &member, InvokeKind kind, std::vector<Variant> &args)
{
    // A negative id means the object does not know the member. args is passed on by non-const
    // reference, so invoke can change it; the public callers pass copies they own.
    const int id = object->getIdOfName(member);
    if (id < 0)
        throw EOleError(QStringLiteral("Member \"%1\" not found").arg(member));
    return object->invoke(id, kind, args);
}

} // namespace

Variant Variant::get(const QString &member) const
{
    return get(member, {});
}

Variant Variant::get(const QString &member, std::vector<Variant> args) const
{
    return invokeByName(toDispatch(), member, InvokeKind::PropertyGet, args);
}

// The value is the single argument of the property put, and its result is dropped.
void Variant::put(const QString &member, const Variant &value) const
{
    std::vector<Variant> args{value};
    invokeByName(toDispatch(), member, InvokeKind::PropertyPut, args);
}

Variant Variant::call(const QString &member) const
{
    return call(member, std::vector<Variant>{});
}

Variant Variant::call(const QString &member, std::vector<Variant> args) const
{
    return invokeByName(toDispatch(), member, InvokeKind::Method, args);
}

// Both type and stored value must match, so I4 1 and I8 1 differ, and a NaN double never equals
// itself.
bool Variant::operator==(const Variant &o) const
{
    return m_type == o.m_type && m_value == o.m_value;
}

} // namespace plat
