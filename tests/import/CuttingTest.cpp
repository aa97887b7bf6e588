// Cutting the header and detail files into the documents and lines tables.
#include "ImportTestLines.h"

#include "import/ImportCutting.h"
#include "import/ImportLayout.h"
#include "import/ImportTables.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using imp::Layout;
using imptest::DetailFields;
using imptest::HeaderFields;
using imptest::detailLine;
using imptest::headerLine;
using testsupport::column;

namespace {

// SetUp creates empty documents and lines tables; looping tests call it again so each case starts
// from fresh tables. The tax code pair gives the zero-rated code first and the standard code
// second, as the line cases show.
class Cutting : public ::testing::Test {
protected:
    void SetUp() override
    {
        imp::CreateDocumentsTable(docs);
        imp::CreateLinesTable(lines);
    }

    // Defaults are the new layout and the SL_IV document type.
    void cut(const QStringList &header, const QStringList &detail, Layout layout = Layout::New,
             const QString &bizType = "SL_IV")
    {
        imp::CutFiles(header, detail, layout, bizType, taxCodes, docs, lines);
    }

    // Runs the cutting and returns its error message ("" when none).
    QString cutError(const QStringList &header, const QStringList &detail, Layout layout = Layout::New,
                     const QString &bizType = "SL_IV")
    {
        // Only plat::Exception becomes a message; any other exception escapes and fails the test.
        try {
            cut(header, detail, layout, bizType);
        } catch (const plat::Exception &e) {
            return e.message();
        }
        return {};
    }

    // This moves the cursor, and the tests then read further fields of the same record through
    // fieldByName.
    QString docAt(int recNo, const char *field)
    {
        docs.setRecNo(recNo);
        return docs.fieldByName(field)->asString();
    }

    plat::Field *lineField(int recNo, const char *field)
    {
        lines.setRecNo(recNo);
        return lines.fieldByName(field);
    }

    // Fixed full stop settings make decimal parsing independent of the machine's regional
    // settings.
    plat::ScopedFormatSettings settings{testsupport::fullStopSettings()};
    imp::TaxCodes taxCodes{"ZRL", "SR"};
    plat::ClientDataSet docs;
    plat::ClientDataSet lines;
};

// Column starts are 1-based and each column begins where the previous ends: a column at 1 of
// length 2 makes the next start at 3.
TEST(ImportLayout, ColumnsFollowOneAnotherWithoutGaps)
{
    for (Layout layout : {Layout::New, Layout::Old}) {
        for (auto columns : {imp::HeaderColumns(layout), imp::DetailColumns(layout)}) {
            int next = 1;
            for (const imp::Column &c : columns) {
                EXPECT_EQ(c.start, next) << imp::LayoutName(layout) << " " << c.name;
                next = c.start + c.length;
            }
        }
    }
}

// Only the sales order type differs between layouts; a type with no record type, such as SL_DO,
// throws.
TEST(ImportLayout, RecordTypePerLayoutAndDocumentType)
{
    struct Case {
        Layout layout;
        const char *bizType;
        const char *recordType;
    };
    const Case cases[] = {
        {Layout::New, "SL_SO", "01"}, {Layout::New, "SL_IV", "01"}, {Layout::New, "SL_CN", "02"},
        {Layout::Old, "SL_SO", "02"}, {Layout::Old, "SL_IV", "01"}, {Layout::Old, "SL_CN", "02"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imp::RecordTypeFor(c.layout, c.bizType), QString(c.recordType))
            << imp::LayoutName(c.layout) << " " << c.bizType;
    EXPECT_THROW(imp::RecordTypeFor(Layout::New, "SL_DO"), plat::Exception);
}

TEST(ImportLayout, CutFieldTrimsAndStopsAtTheLineEnd)
{
    // The start is 1-based: start 3 length 20 takes everything from "  AB" to the line end and
    // trims the outer blanks but keeps the inner tab. A start past the end gives a null string.
    EXPECT_EQ(imp::CutField(u"01  AB \t CD", 3, 20).toString(), QString("AB \t CD"));
    EXPECT_EQ(imp::CutField(u"01AB", 5, 3).toString(), QString());
    EXPECT_EQ(imp::CutField(u"01 X", 3, 10).toString(), QString("X"));
}

TEST(ImportGetDate, ReadsMonthDayYearFromTheFirstEightCharacters)
{
    EXPECT_EQ(imp::GetDate("12312023").date(), QDate(2023, 12, 31));
    EXPECT_EQ(imp::GetDate("12312023 10:30:00").date(), QDate(2023, 12, 31));
    // Anything after the eight characters is ignored, so a trailing time yields the same value as
    // the date alone.
    EXPECT_EQ(imp::GetDate("12312023 10:30:00").value(), imp::GetDate("12312023").value());
    EXPECT_EQ(imp::GetDate("02292024").date(), QDate(2024, 2, 29));
}

TEST(ImportGetDate, RefusesWhatIsNoDate)
{
    // Month 13, 30 February, ISO order, empty, too short, a letter O in the year and month 00 are
    // all refused with the same message.
    for (const char *text : {"13012023", "02302023", "2023-12-31", "", "1231", "12312O23", "00012023"}) {
        try {
            imp::GetDate(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const plat::EConvertError &e) {
            EXPECT_EQ(e.message(), QString("Incorrect Date format - mmddyyyy.")) << text;
        }
    }
}

TEST_F(Cutting, TakesOnlyTheWindowsRecordTypeFromBothFiles)
{
    struct Case {
        Layout layout;
        const char *bizType;
        QStringList docNos;   // documents (and lines) expected, in file order
    };
    const Case cases[] = {
        {Layout::New, "SL_IV", {"A01", "C01"}}, {Layout::New, "SL_SO", {"A01", "C01"}},
        {Layout::New, "SL_CN", {"B02"}},        {Layout::Old, "SL_IV", {"00A01", "00C01"}},
        {Layout::Old, "SL_SO", {"00B02"}},      {Layout::Old, "SL_CN", {"00B02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(imp::LayoutName(c.layout)) + " " + c.bizType);
        SetUp();
        QStringList header;
        QStringList detail;
        // The record type is compared as exact text: neither " 1" nor "1 " counts as "01". Old
        // layout document numbers get a "00" prefix.
        for (auto [rt, no] : {std::pair{"01", "A01"}, {"02", "B02"}, {" 1", "D1"}, {"1 ", "E1"}, {"01", "C01"}}) {
            HeaderFields h;
            h.recordType = rt;
            h.docNo = no;
            header << headerLine(c.layout, h);
            DetailFields d;
            d.recordType = rt;
            d.docNo = no;
            detail << detailLine(c.layout, d);
        }
        // A trailing empty line in either file is passed over without error.
        header << QString();
        detail << QString();
        cut(header, detail, c.layout, c.bizType);
        EXPECT_EQ(column(docs, "DocNo"), c.docNos);
        EXPECT_EQ(column(lines, "DocNo"), c.docNos);
        EXPECT_EQ(column(docs, "Checked"), QStringList(c.docNos.size(), "T"));
        EXPECT_EQ(column(lines, "CHECKED"), QStringList(c.docNos.size(), "T"));
    }
}

// A file of bare line ends with a few lines among them: the tables make room
// for the lines of the window's record type, not for every line of the file.
TEST_F(Cutting, MakesRoomOnlyForTheLinesOfItsRecordType)
{
    // 10,000 bare LF line ends followed by three CRLF lines make 10,003 lines; a capacity under
    // 100 shows that room follows the two matching lines, not the file's size.
    QByteArray header(10000, '\n');
    QByteArray detail(10000, '\n');
    for (auto [rt, no] : {std::pair{"01", "A01"}, {"02", "B02"}, {"01", "C01"}}) {
        HeaderFields h;
        h.recordType = rt;
        h.docNo = no;
        header += headerLine(Layout::New, h).toLatin1() + "\r\n";
        DetailFields d;
        d.recordType = rt;
        d.docNo = no;
        detail += detailLine(Layout::New, d).toLatin1() + "\r\n";
    }
    const plat::TextLines headerLines = plat::TextLines::fromBytes(header);
    const plat::TextLines detailLines = plat::TextLines::fromBytes(detail);
    ASSERT_EQ(headerLines.size(), 10003);
    imp::CutFiles(headerLines, detailLines, Layout::New, "SL_IV", taxCodes, docs, lines);
    EXPECT_EQ(column(docs, "DocNo"), QStringList({"A01", "C01"}));
    EXPECT_EQ(column(lines, "DocNo"), QStringList({"A01", "C01"}));
    EXPECT_LT(docs.rowCapacity(), 100);
    EXPECT_LT(lines.rowCapacity(), 100);
}

TEST_F(Cutting, HeaderFieldsOfBothLayouts)
{
    for (Layout layout : {Layout::New, Layout::Old}) {
        SCOPED_TRACE(imp::LayoutName(layout));
        SetUp();
        HeaderFields h;
        // Blanks around the number are trimmed before the old layout's "00" prefix is added,
        // giving "0012345".
        h.docNo = "  12345 ";
        h.retailer = " RT1005";
        h.date = "12312023 10:30:00";
        h.a = "100.00";
        h.b = "10.00";
        h.c = "6.00";
        HeaderFields blank;
        blank.docNo = "";
        blank.a = "0.125";
        cut({headerLine(layout, h), headerLine(layout, blank)}, {}, layout);
        ASSERT_EQ(docs.recordCount(), 2);
        const QString prefix = layout == Layout::Old ? "00" : "";
        EXPECT_EQ(docAt(1, "DocNo"), prefix + "12345");
        EXPECT_EQ(docAt(1, "CompanyName"), QString("RT1005"));
        EXPECT_EQ(docs.fieldByName("DocDate")->asDateTime().date(), QDate(2023, 12, 31));
        // 96 comes from A 100.00, B 10.00 and C 6.00, which matches A − B + C.
        EXPECT_EQ(docs.fieldByName("DocAmt")->asCurrency().toPlainString(), QString("96"));
        EXPECT_EQ(docAt(1, "Checked"), QString("T"));
        // Status and Code are left null by cutting.
        EXPECT_TRUE(docs.fieldByName("Status")->isNull());
        EXPECT_TRUE(docs.fieldByName("Code")->isNull());
        // A blank number stays empty in the new layout but still gets "00" in the old one.
        EXPECT_EQ(docAt(2, "DocNo"), prefix);
        // 0.125 is stored with two places, the half going to the even neighbour.
        EXPECT_EQ(docs.fieldByName("DocAmt")->asCurrency().toPlainString(), QString("0.12"));
    }
}

TEST_F(Cutting, LineAmountsTaxAndDiscount)
{
    struct Case {
        const char *name;
        const char *gross, *discount, *taxAmount, *indicator;
        const char *disc, *amount, *taxAmt, *withTax, *tax;
    };
    // Amount is gross less discount (20.00 − 2.50 = 17.5) and AmountWithTax adds TaxAmt (18.55).
    // Disc is empty when the discount is zero. Only the exact indicator "0" picks the zero-rated
    // code; "0.00", "00" and empty all get the standard code. Rounding is half to even: 10.005
    // becomes 10 and 0.005 becomes 0, while 10.015 becomes 10.02 and 0.015 becomes 0.02, giving
    // 10.04.
    const Case cases[] = {
        {"discount", "20.00", "2.50", "1.05", "1", "2.5", "17.5", "1.05", "18.55", "SR"},
        {"no discount", "20.00", "0.00", "1.05", "1", "", "20", "1.05", "21.05", "SR"},
        {"zero rated", "20.00", "0", "0", "0", "", "20", "0", "20", "ZRL"},
        {"indicator 0.00", "1", "0", "0", "0.00", "", "1", "0", "1", "SR"},
        {"indicator 00", "1", "0", "0", "00", "", "1", "0", "1", "SR"},
        {"empty indicator", "1", "0", "0", "", "", "1", "0", "1", "SR"},
        {"credit discount", "-20.00", "-2.5", "-1.05", "1", "-2.5", "-17.5", "-1.05", "-18.55", "SR"},
        // Amounts are stored with two places (half to even) before they are added.
        {"rounding down", "10.005", "0", "0.005", "1", "", "10", "0", "10", "SR"},
        {"rounding up", "10.015", "0", "0.015", "1", "", "10.02", "0.02", "10.04", "SR"},
        {"discount four places", "10.0000", "0.3333", "0", "1", "0.3333", "9.67", "0", "9.67", "SR"},
    };
    for (Layout layout : {Layout::New, Layout::Old}) {
        SetUp();
        QStringList detail;
        for (const Case &c : cases) {
            DetailFields d;
            d.gross = c.gross;
            d.discount = c.discount;
            d.taxAmount = c.taxAmount;
            d.taxIndicator = c.indicator;
            detail << detailLine(layout, d);
        }
        // All cases go in one detail file per layout with an empty header file, so lines are cut
        // even without documents.
        cut({}, detail, layout);
        ASSERT_EQ(lines.recordCount(), int(std::size(cases)));
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(std::string(imp::LayoutName(layout)) + " " + c.name);
            EXPECT_EQ(lineField(i + 1, "Disc")->asString(), QString(c.disc));
            EXPECT_EQ(lines.fieldByName("Amount")->asCurrency().toPlainString(), QString(c.amount));
            EXPECT_EQ(lines.fieldByName("TaxAmt")->asCurrency().toPlainString(), QString(c.taxAmt));
            EXPECT_EQ(lines.fieldByName("AmountWithTax")->asCurrency().toPlainString(), QString(c.withTax));
            EXPECT_EQ(lines.fieldByName("Tax")->asString(), QString(c.tax));
        }
    }
}

TEST_F(Cutting, LineCodesAndQuantities)
{
    // The standard code is cut to the Tax field's ten characters, so "STANDARD-RATED" is stored as
    // "STANDARD-R".
    taxCodes.standard = "STANDARD-RATED";   // longer than the field's ten characters
    DetailFields d;
    d.docNo = "123";
    d.product = " MD1001";
    d.qtyCases = "2";
    // An empty piece quantity is stored as zero, not null, and "1e1" is read as 10. The product
    // goes to Remark1 trimmed, while ItemCode and Qty stay null.
    d.qtyPieces = "";
    DetailFields e;
    e.qtyCases = "-1.5";
    e.qtyPieces = "1e1";
    cut({}, {detailLine(Layout::Old, d), detailLine(Layout::Old, e)}, Layout::Old);
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lineField(1, "DocNo")->asString(), QString("00123"));
    EXPECT_EQ(lines.fieldByName("Remark1")->asString(), QString("MD1001"));
    EXPECT_EQ(lines.fieldByName("Qty_CA")->asBcd().toPlainString(), QString("2"));
    EXPECT_FALSE(lines.fieldByName("Qty_PCS")->isNull());
    EXPECT_TRUE(lines.fieldByName("Qty_PCS")->asBcd().isZero());
    EXPECT_EQ(lines.fieldByName("Tax")->asString(), QString("STANDARD-R"));
    EXPECT_TRUE(lines.fieldByName("ItemCode")->isNull());
    EXPECT_TRUE(lines.fieldByName("Qty")->isNull());
    EXPECT_EQ(lineField(2, "Qty_CA")->asBcd().toPlainString(), QString("-1.5"));
    EXPECT_EQ(lines.fieldByName("Qty_PCS")->asBcd().toPlainString(), QString("10"));
}

TEST_F(Cutting, RegionalDecimalSeparator)
{
    // This inner override replaces the fixture's settings for this test only. Numbers are parsed
    // with the decimal comma; Disc keeps the file's text "2,5", while currency and BCD fields
    // print plain "17.5" and "1.5".
    plat::ScopedFormatSettings scoped(testsupport::commaSettings());
    HeaderFields h;
    h.a = "100,50";
    h.b = "0,00";
    h.c = "0";
    DetailFields d;
    d.gross = "20,00";
    d.discount = "2,50";
    d.qtyCases = "1,5";
    d.taxAmount = "0,00";
    cut({headerLine(Layout::New, h)}, {detailLine(Layout::New, d)});
    EXPECT_EQ(docs.fieldByName("DocAmt")->asCurrency().toPlainString(), QString("100.5"));
    EXPECT_EQ(lines.fieldByName("Disc")->asString(), QString("2,5"));
    EXPECT_EQ(lines.fieldByName("Amount")->asCurrency().toPlainString(), QString("17.5"));
    EXPECT_EQ(lines.fieldByName("Qty_CA")->asBcd().toPlainString(), QString("1.5"));
}

TEST_F(Cutting, NothingIsJoinedOrCheckedAcrossTheFiles)
{
    HeaderFields first;
    first.docNo = "SAME";
    HeaderFields second = first;
    second.retailer = "R1002";
    DetailFields orphan;
    orphan.docNo = "NOSUCHDOC";
    // Two documents with the same number are both kept and a line with no document is kept too;
    // the matching checks run separately, after cutting.
    cut({headerLine(Layout::New, first), headerLine(Layout::New, second)}, {detailLine(Layout::New, orphan)});
    EXPECT_EQ(column(docs, "DocNo"), QStringList({"SAME", "SAME"}));
    EXPECT_EQ(column(docs, "CompanyName"), QStringList({"R1001", "R1002"}));
    EXPECT_EQ(column(lines, "DocNo"), QStringList({"NOSUCHDOC"}));
}

TEST_F(Cutting, FailuresStopAtTheFailingLineAndLeaveNoHalfRow)
{
    const QString good = headerLine(Layout::New, {});
    const QString goodLine = detailLine(Layout::New, {});
    auto header = [](auto change) {
        HeaderFields h;
        change(h);
        return headerLine(Layout::New, h);
    };
    auto detail = [](auto change) {
        DetailFields d;
        change(d);
        return detailLine(Layout::New, d);
    };
    struct Case {
        const char *name;
        QStringList header, detail;
        QString message;
        int docs, lines;
    };
    // The header file is cut before the detail file, so a header failure leaves 0 lines. Rows cut
    // before the failing line stay: in "month 13" the good, bad, good header gives 1 document.
    // "gross amount" gives 1 document and 1 line. A cutAt of 205 ends the header line before
    // amount C, which then reads as empty. A thousands separator in a quantity is refused.
    const Case cases[] = {
        {"month 13", {good, header([](auto &h) { h.date = "13012023"; }), good}, {goodLine},
         "Incorrect Date format - mmddyyyy.", 1, 0},
        {"empty date", {header([](auto &h) { h.date = ""; })}, {goodLine}, "Incorrect Date format - mmddyyyy.", 0, 0},
        {"amount A not a number", {good, header([](auto &h) { h.a = "1O0.00"; })}, {goodLine},
         "'1O0.00' is not a valid floating point value", 1, 0},
        {"amount B empty", {header([](auto &h) { h.b = ""; })}, {}, "'' is not a valid floating point value", 0, 0},
        {"line ends before amount C", {good, header([](auto &h) { h.cutAt = 205; })}, {goodLine},
         "'' is not a valid floating point value", 1, 0},
        {"gross amount", {good}, {goodLine, detail([](auto &d) { d.gross = "20.00-"; })},
         "'20.00-' is not a valid floating point value", 1, 1},
        {"discount amount empty", {good}, {goodLine, goodLine, detail([](auto &d) { d.discount = ""; })},
         "'' is not a valid floating point value", 1, 2},
        {"tax amount", {good}, {detail([](auto &d) { d.taxAmount = "abc"; })},
         "'abc' is not a valid floating point value", 1, 0},
        {"thousands separator in a quantity", {good}, {goodLine, detail([](auto &d) { d.qtyCases = "1,000"; })},
         "1,000 is not a valid BCD value", 1, 1},
        {"piece quantity", {good}, {detail([](auto &d) { d.qtyPieces = "x"; })}, "x is not a valid BCD value", 1, 0},
        {"empty document number", {good}, {goodLine, detail([](auto &d) { d.docNo = ""; })},
         "Field 'DOCNO' must have a value", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(cutError(c.header, c.detail), c.message);
        // Browse state shows the failing row was cancelled rather than left half-filled.
        EXPECT_EQ(docs.state(), plat::DataSetState::Browse);
        EXPECT_EQ(lines.state(), plat::DataSetState::Browse);
        EXPECT_EQ(docs.recordCount(), c.docs);
        EXPECT_EQ(lines.recordCount(), c.lines);
        // The documents that survive a failure all keep the mark "T".
        EXPECT_EQ(column(docs, "Checked"), QStringList(c.docs, "T"));
    }
}

TEST_F(Cutting, OldLayoutNeverHasAnEmptyDocumentNumber)
{
    DetailFields d;
    d.docNo = "";
    // The "00" prefix means an empty number here becomes "00", so the new layout's "must have a
    // value" failure cannot arise.
    cut({}, {detailLine(Layout::Old, d)}, Layout::Old);
    EXPECT_EQ(column(lines, "DocNo"), QStringList({"00"}));
}

} // namespace
