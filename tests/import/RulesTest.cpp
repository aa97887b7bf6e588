// The rules of verification and of the auxiliary methods that need no window:
// lookup statements, options as numbers, quantity and unit, status texts and
// discount expressions.
#include "import/ImportRules.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// Google Test prints a QString through this overload in failure messages, so mismatches show as
// quoted text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using plat::Currency;
using plat::Variant;

// Builds an exact Currency from decimal text through Bcd: rescaled to 4 places, its unscaled
// digits become the raw value, so "36.25" gives 362500.
Currency cy(const char *text)
{
    return Currency::fromRaw(plat::Bcd::fromPlainString(QString::fromLatin1(text)).rescaled(4).unscaled());
}

// Joins type and value, as "Currency 85" or "Integer 100", so one comparison also checks whether
// the Variant's type changed.
QString describe(const Variant &v)
{
    if (v.isNull())
        return QStringLiteral("Null");
    return plat::VarTypeName(v.type()) + QLatin1Char(' ') + v.toString();
}

// Customers match by equality on the upper-cased remark, items by LIKE with the code between
// percent signs; only the LIKE form escapes "%", "_" and "!" with "!", adding ESCAPE '!' just when
// the code holds one of them.
TEST(LookupStatements, BothFormsEndInOneBlankWithQuotesDoubled)
{
    struct Case {
        QString code, table, field, sql;
    } cases[] = {
        {"r12", "AR_Customer", "Remark", "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R12' "},
        {"A12", "ST_Item", "NOTE", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%A12%' "},
        {"o'neil", "AR_Customer", "Remark", "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'O''NEIL' "},
        {"", "AR_Customer", "Remark", "SELECT Code FROM AR_Customer WHERE Upper(Remark) = '' "},
        {"", "ST_Item", "NOTE", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%%' "},
        // Only a to z change case; the field name is matched exactly.
        {"äb1", "T", "Note", "SELECT Code FROM T WHERE Upper(Note) = 'äB1' "},
        // Pattern characters and the escape character of a code match themselves.
        {"%1_'", "ST_Item", "NOTE", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%!%1!_''%' ESCAPE '!' "},
        {"A!B", "ST_Item", "NOTE", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%A!!B%' ESCAPE '!' "},
        {"%_", "AR_Customer", "Remark", "SELECT Code FROM AR_Customer WHERE Upper(Remark) = '%_' "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imp::CodeLookupStatement(c.code, c.table, c.field), c.sql) << c.code.toStdString();
}

// The unit matches by prefix, the statement has no trailing blank, and quotes in both the code and
// the prefix are doubled.
TEST(LookupStatements, UnitByPrefix)
{
    EXPECT_EQ(imp::UomLookupStatement("MIR-1001", "CT"),
              "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='MIR-1001' AND UOM LIKE 'CT%'");
    EXPECT_EQ(imp::UomLookupStatement("A'B", "P'"), "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='A''B' AND UOM LIKE 'P''%'");
}

// Under comma settings "0,0" is zero and "0.0" fails, so the option is read in the regional
// format; blanks around it and a minus sign are accepted.
TEST(OptionNumber, ComparesAsANumberInTheRegionalFormat)
{
    plat::ScopedFormatSettings comma(testsupport::commaSettings());
    for (const char *zero : {"0", "00", "0,0", " 0 ", "-0"})
        EXPECT_EQ(imp::OptionNumber(QString::fromLatin1(zero)), 0.0) << zero;
    EXPECT_EQ(imp::OptionNumber("1"), 1.0);
    EXPECT_EQ(imp::OptionNumber("2"), 2.0);
    for (const char *bad : {"", "abc", "0.0", "1,000,0", "T"})
        EXPECT_THROW(imp::OptionNumber(QString::fromLatin1(bad)), plat::EConvertError) << bad;
}

// Nonzero pieces give pieces as cases times rate plus pieces: 2 and 3 at rate 12 give 27, 1.5 and
// 0.25 at rate 24 give 36.25; zero pieces leave the cases as Cases, even when negative; both zero
// write nothing.
TEST(QuantityOfLine, TheFirstMatchingRowApplies)
{
    struct Case {
        const char *cases, *pieces, *rate;
        bool written;
        const char *qty;
        imp::UnitKind unit;
    } table[] = {
        {"5", "0", "12", true, "5", imp::UnitKind::Cases},
        {"0", "3", "12", true, "3", imp::UnitKind::Pieces},
        {"2", "3", "12", true, "27", imp::UnitKind::Pieces},
        {"2", "3", "0", true, "3", imp::UnitKind::Pieces},
        {"1.5", "0.25", "24", true, "36.25", imp::UnitKind::Pieces},
        {"-1", "0", "12", true, "-1", imp::UnitKind::Cases},
        {"0", "-2", "12", true, "-2", imp::UnitKind::Pieces},
        {"0", "0", "12", false, "0", imp::UnitKind::Cases},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(std::string(c.cases) + " cases, " + c.pieces + " pieces, rate " + c.rate);
        const auto q = imp::QuantityOfLine(cy(c.cases), cy(c.pieces), cy(c.rate));
        // A mismatch here ends the test, so q is dereferenced below only when its presence matched
        // the table.
        ASSERT_EQ(q.has_value(), c.written);
        if (q) {
            EXPECT_EQ(q->qty, cy(c.qty));
            EXPECT_EQ(q->unit, c.unit);
        }
    }
}

// The last message also gets its CRLF, and an empty list gives empty text rather than a lone line
// break.
TEST(StatusText, EveryMessageEndsInCrLf)
{
    EXPECT_EQ(imp::StatusText({}), QString());
    EXPECT_EQ(imp::StatusText({"Ok"}), "Ok\r\n");
    EXPECT_EQ(imp::StatusText({"Document Already Existed", "No Company Code Found"}),
              "Document Already Existed\r\nNo Company Code Found\r\n");
}

// "&" or blanks separate terms, and blanks around "&" join it as one separator; a separator at
// either end or two in a row give an empty term. Inside double quotes blanks are kept and a
// doubled quote stands for one quote.
TEST(DiscountTerms, SeparatorsQuotesAndEmptyTerms)
{
    struct Case {
        QString text;
        QStringList terms;
    } cases[] = {
        {"", {}},
        {"10%&5", {"10%", "5"}},
        {"10% 5", {"10%", "5"}},
        {"10%  &  5", {"10%", "5"}},
        {"&5", {"", "5"}},
        {"10%&", {"10%", ""}},
        {"10%&&5", {"10%", "", "5"}},
        {"10%& &5", {"10%", "", "5"}},
        {"\"1 0\"&5", {"1 0", "5"}},
        {"\"a\"\"b\"c", {"a\"b", "c"}},
        {"10\t%", {"10", "%"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imp::DiscountTerms(c.text), c.terms) << c.text.toStdString();
}

// Terms apply in order to the running value, a percentage taking its share and a number being
// subtracted: 100 with "10%+5" goes 90 then 85, with "5+10%" 95 then 85.5. 1 at 12.355% loses
// 0.12355, kept as 0.1236, leaving 0.8764. An empty discount returns the value in its own type,
// and a null value stays null.
TEST(DiscountedValue, TermsApplyInOrderAsCurrencySteps)
{
    plat::ScopedFormatSettings fullStop(testsupport::fullStopSettings());
    struct Case {
        Variant value;
        QString discount;
        QString result;
    } cases[] = {
        {Variant(100), "10%+5", "Currency 85"},
        {Variant(100), "5+10%", "Currency 85.5"},
        {Variant(100), "10%+10%", "Currency 81"},
        {Variant(100), "10% 5", "Currency 85"},
        {Variant(100), "10%&5", "Currency 85"},
        {Variant(100), "-5", "Currency 105"},
        {Variant(100), "-10%", "Currency 110"},
        {Variant(100), " 10%\t+ 5 ", "Currency 85"},
        {Variant(10), "33.333%", "Currency 6.667"},
        {Variant(1), "12.355%", "Currency 0.8764"},
        {Variant(200), "12.5%", "Currency 175"},
        // A floating value takes part at its full value in a first product,
        // rounded to 4 places in a first subtraction.
        {Variant(0.00005), "50%", "Currency 0"},
        {Variant(1.00005), "0", "Currency 1"},
        {Variant(1.00015), "0", "Currency 1.0002"},
        {Variant(QStringLiteral("100")), "10%", "Currency 90"},
        {Variant(plat::Bcd(123456, 5)), "50%", "Currency 0.6173"},
        {Variant(plat::Currency::fromInt(100)), "", "Currency 100"},
        {Variant(100), "", "Integer 100"},
        {Variant(QStringLiteral("abc")), "  ", "String abc"},
        {Variant::null(), "10%", "Null"},
        {Variant::null(), "", "Null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(imp::DiscountedValue(c.value, c.discount)), c.result) << c.discount.toStdString();
}

// All fail with one message: a blank before "%", a stray or doubled "+", a bare "%", letters, a
// comma under full-stop settings, text that is no number, a date or boolean value, and 9e14 at
// -100%. Null with "abc" fails while null with "10%" gives Null, so the text is checked before the
// null passes through.
TEST(DiscountedValue, EveryBadFormFailsWithOneMessage)
{
    plat::ScopedFormatSettings fullStop(testsupport::fullStopSettings());
    struct Case {
        Variant value;
        QString discount;
    } cases[] = {
        {Variant(100), "10 %"},   {Variant(100), "10%+"},  {Variant(100), "+5"},     {Variant(100), "10%++5"},
        {Variant(100), "%"},      {Variant(100), "abc"},   {Variant(100), "10,5%"},  {Variant::null(), "abc"},
        {Variant(QStringLiteral("x")), "5"},               {Variant(plat::DateTime(45000.0)), "5"},
        {Variant(true), "5"},     {Variant(9e14), "-100%"}, {Variant(100), " 10%% "},
    };
    for (const Case &c : cases) {
        try {
            imp::DiscountedValue(c.value, c.discount);
            // ADD_FAILURE does not leave the loop, so the later forms are still tried.
            ADD_FAILURE() << "nothing raised for " << c.discount.toStdString();
        } catch (const plat::Exception &e) {
            EXPECT_EQ(e.message(), "Discount formatting error") << c.discount.toStdString();
        }
    }
}

// Under comma settings "12,5%" takes 25 from 200, giving 175, and "12.5%" fails.
TEST(DiscountedValue, TheRegionalSeparatorReadsTheNumbers)
{
    plat::ScopedFormatSettings comma(testsupport::commaSettings());
    EXPECT_EQ(describe(imp::DiscountedValue(Variant(200), "12,5%")), "Currency 175");
    EXPECT_THROW(imp::DiscountedValue(Variant(200), "12.5%"), plat::Exception);
}

} // namespace
