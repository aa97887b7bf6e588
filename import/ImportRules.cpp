/*
 * Small rules used while checking and posting an import: SQL text for code and unit lookups, the
 * choice of a line's quantity and unit, a status text built from messages, and discount
 * expressions. DiscountTerms splits an expression into terms. applyDiscount then runs the terms
 * left to right over a RunningValue, percentages as factors and other terms as amounts subtracted.
 * DiscountedValue turns any plat::Exception raised on the way into one message.
 */
#include "import/ImportRules.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"

namespace imp {

namespace {

bool isBlank(QChar c)
{
    // Unlike the layout's field trimming, NUL does not count as blank here.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QString CodeLookupStatement(const QString &code, const QString &table, const QString &field)
{
    QString column, op, value, escapeClause;
    // On NOTE the code "A_1" gives the value "%A!_1%" followed by " ESCAPE " and the quoted "!".
    // Any other field is compared in upper case on both sides. The statement always ends with a
    // blank.
    if (field == QLatin1String("NOTE")) {
        column = QStringLiteral("NOTE");
        op = QStringLiteral("LIKE");
        // The code matches itself: a "%" or "_" in it is no wildcard. Codes
        // without either keep the plain statement.
        const QChar escape = u'!';
        QString literal;
        for (const QChar c : code) {
            if (c == u'%' || c == u'_' || c == escape) {
                literal += escape;
                escapeClause = QStringLiteral(" ESCAPE ") + plat::QuotedStr(QString(escape));
            }
            literal += c;
        }
        value = QLatin1Char('%') + literal + QLatin1Char('%');
    } else {
        column = QStringLiteral("Upper(") + field + QLatin1Char(')');
        op = QStringLiteral("=");
        value = plat::UpperCase(code);
    }
    return QStringLiteral("SELECT Code FROM ") + table + QStringLiteral(" WHERE ") + column + QLatin1Char(' ') + op
           + QLatin1Char(' ') + plat::QuotedStr(value) + escapeClause + QLatin1Char(' ');
}

QString UomLookupStatement(const QString &code, const QString &prefix)
{
    // Matches every unit of the item whose name begins with the prefix.
    return QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE CODE=") + plat::QuotedStr(code) + QStringLiteral(" AND UOM LIKE ")
           + plat::QuotedStr(prefix + QLatin1Char('%'));
}

double OptionNumber(const QString &text)
{
    return plat::StrToFloat(text);
}

std::optional<LineQuantity> QuantityOfLine(plat::Currency cases, plat::Currency pieces, plat::Currency rate)
{
    // Two cases and three pieces at a rate of 12 give 27 pieces. Cases alone keep cases as the
    // unit, and both zero give no quantity.
    if (!cases.isZero() && pieces.isZero())
        return LineQuantity{cases, UnitKind::Cases};
    if (cases.isZero() && !pieces.isZero())
        return LineQuantity{pieces, UnitKind::Pieces};
    if (!cases.isZero() && !pieces.isZero())
        return LineQuantity{cases * rate + pieces, UnitKind::Pieces};
    return std::nullopt;
}

QString StatusText(const QStringList &messages)
{
    QString out;
    // Every message, the last one included, ends with CR LF. An empty list gives the empty text.
    for (const QString &m : messages)
        out += m + QStringLiteral("\r\n");
    return out;
}

QStringList DiscountTerms(const QString &discount)
{
    constexpr QChar delimiter = u'&';
    constexpr QChar quote = u'"';
    QStringList terms;
    const qsizetype n = discount.size();
    qsizetype p = 0;
    while (p < n && isBlank(discount[p]))
        ++p;
    // Terms are separated by "&" or by blanks alone, so "10% & 5" and "10% 5" both give "10%" and
    // "5". A quoted term keeps its blanks and any "&", and two quotes inside it stand for one.
    while (p < n) {
        QString term;
        if (discount[p] == quote) {
            ++p;
            while (p < n) {
                if (discount[p] == quote) {
                    if (p + 1 < n && discount[p + 1] == quote) {
                        term += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                term += discount[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(discount[p]) && discount[p] != delimiter)
                ++p;
            term = discount.mid(start, p - start);
        }
        terms << term;
        while (p < n && isBlank(discount[p]))
            ++p;
        if (p < n && discount[p] == delimiter) {
            // A delimiter at the very end adds an empty term, so "10%&" gives "10%" and "". A
            // leading one gives an empty first term, so "&5" gives "" and "5".
            if (p + 1 == n)
                terms << QString();
            do
                ++p;
            while (p < n && isBlank(discount[p]));
        }
    }
    return terms;
}

namespace {

// The running value of a discount: Null, a number of another kind at its
// full value until its first step, or a currency amount.
class RunningValue {
public:
    explicit RunningValue(const plat::Variant &v)
    {
        // R8 and string values are kept as a double, and Bcd values as Bcd, until the first step.
        // An Empty value starts at zero.
        switch (v.type()) {
        case plat::VarType::Null:
            m_null = true;
            break;
        case plat::VarType::Empty:
            m_amount = plat::Currency();
            break;
        case plat::VarType::I1:
        case plat::VarType::I2:
        case plat::VarType::I4:
        case plat::VarType::I8:
        case plat::VarType::Cy:
            m_amount = v.toCurrency();
            break;
        case plat::VarType::R8:
            m_double = v.toDouble();
            break;
        case plat::VarType::BStr:
            m_double = plat::StrToFloat(v.toString());
            break;
        case plat::VarType::Bcd:
            m_bcd = v.toBcd();
            break;
        default:
            // Dates, truth values, bytes and objects are no amounts.
            throw plat::EVariantError(QStringLiteral("not an amount"));
        }
    }

    void multiply(plat::Currency factor)
    {
        if (m_null)
            return;
        // The first step turns any kind of value into a currency amount, and every later step
        // works on that amount. A Null value skips all steps and stays Null.
        if (m_double)
            m_amount = plat::Currency::multiply(*m_double, factor);
        else if (m_bcd)
            m_amount = m_bcd->mulCurrency(factor);
        else
            m_amount = *m_amount * factor;
        m_double.reset();
        m_bcd.reset();
    }

    void subtract(plat::Currency amount)
    {
        if (m_null)
            return;
        m_amount = current() - amount;
        m_double.reset();
        m_bcd.reset();
    }

    plat::Variant result() const
    {
        return m_null ? plat::Variant::null() : plat::Variant(current());
    }

private:
    plat::Currency current() const
    {
        if (m_double)
            return plat::Currency::fromDouble(*m_double);
        if (m_bcd)
            return m_bcd->toCurrency();
        return *m_amount;
    }

    bool m_null = false;
    std::optional<double> m_double;
    std::optional<plat::Bcd> m_bcd;
    std::optional<plat::Currency> m_amount;
};

plat::Variant applyDiscount(const plat::Variant &value, const QString &discount)
{
    QString text = plat::Trim(discount);
    // "+" is read as "&", so "10%+5" is the same expression as "10%&5".
    text.replace(QLatin1Char('+'), QLatin1Char('&'));
    text = plat::Trim(text);
    const QStringList terms = DiscountTerms(text);
    // An expression that is empty after trimming returns the value untouched, whatever its type.
    if (terms.isEmpty())
        return value;
    RunningValue v(value);
    const plat::Currency hundred = plat::Currency::fromInt(100);
    // Terms apply in order, and the order matters: on 200, "10%&5" gives 175 while "5&10%" gives
    // 175.50.
    for (const QString &raw : terms) {
        const QString term = plat::Trim(raw);
        if (term.endsWith(QLatin1Char('%'))) {
            const plat::Currency percent = plat::StrToCurr(plat::Trim(term.chopped(1)));
            // The factor is worked out in currency arithmetic, so 10% multiplies the value by 0.9.
            v.multiply((hundred - percent) / hundred);
        } else {
            v.subtract(plat::StrToCurr(term));
        }
    }
    return v.result();
}

} // namespace

plat::Variant DiscountedValue(const plat::Variant &value, const QString &discount)
{
    // Exceptions that are not plat::Exception pass through unchanged.
    try {
        return applyDiscount(value, discount);
    } catch (const plat::Exception &) {
        // The caller is told only that the expression could not be applied.
        throw plat::Exception(QStringLiteral("Discount formatting error"));
    }
}

} // namespace imp
