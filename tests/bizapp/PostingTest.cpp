// Documents created through the business objects, as the import window posts them.
#include "BizAppFixture.h"

#include "bizapp/CallLog.h"
#include "bizapp/Company.h"
#include "bizapp/Home.h"
#include "platform/core/Errors.h"

#include <functional>

using plat::Variant;

namespace {

// A two-line invoice whose amounts, 10.00 + 5.50, match DocAmt 15.50, so no rounding line is added
// unless a test changes DocAmt.
DocIn invoice(const QString &no, const QString &customer = QStringLiteral("300-A001"))
{
    return DocIn{no, QDate(2024, 3, 15), customer, money(15.50),
                 {{QStringLiteral("MIR-1001"), money(2), QStringLiteral("CTN"), money(10.00), money(0.60)},
                  {QStringLiteral("MIR-1005"), money(3), QStringLiteral("PCS"), money(5.50), money(0.33)}}};
}

// Reads the documents directly from the company database named in the settings, without going
// through the server.
std::vector<bizapp::PostedDocument> posted()
{
    bizapp::Company company(bizapp::Home::settings().database);
    return company.documents();
}

// Returns NULL for a null value and <absent> for a missing field, so a test can tell the two
// apart.
QString valueText(const bizapp::FieldValues &values, const QString &name)
{
    for (const auto &[n, v] : values) {
        if (n == name)
            return v.isNull() ? QStringLiteral("NULL") : v.toString();
    }
    return QStringLiteral("<absent>");
}

TEST_F(BizAppTest, InvoiceIsSavedWithItsLinesAndTheUnpostedRoundingLine)
{
    DocIn doc = invoice(QStringLiteral("IV-0001"));
    // DocAmt 15.49 against lines totalling 15.50 makes a -0.01 rounding line. The options give
    // build-860 booleans, project P-NORTH and location HQ.
    doc.docAmt = money(15.49);
    postDocuments(server(), QStringLiteral("SL_IV"), {doc}, {true, QStringLiteral("P-NORTH"), QStringLiteral("HQ")});

    const auto docs = posted();
    ASSERT_EQ(docs.size(), 1u);
    const bizapp::PostedDocument &d = docs.front();
    EXPECT_EQ(d.type, QStringLiteral("SL_IV"));
    EXPECT_EQ(valueText(d.values, QStringLiteral("DocNo")), QStringLiteral("IV-0001"));
    EXPECT_EQ(valueText(d.values, QStringLiteral("Code")), QStringLiteral("300-A001"));
    EXPECT_EQ(valueText(d.values, QStringLiteral("Project")), QStringLiteral("P-NORTH"));
    EXPECT_EQ(valueText(d.values, QStringLiteral("Description")), QStringLiteral("Sales"));
    ASSERT_EQ(d.lines.size(), 3u);
    const bizapp::FieldValues &rounding = d.lines[2].values;
    EXPECT_EQ(valueText(rounding, QStringLiteral("ItemCode")), QStringLiteral("Rounding"));
    // The rounding line carries the same set of fields as an item line. Its Amount of -0.01 was
    // never put by postDocuments, so the server derived it.
    EXPECT_EQ(rounding.size(), d.lines[0].values.size());
    EXPECT_EQ(valueText(rounding, QStringLiteral("Qty")), QStringLiteral("1"));
    EXPECT_EQ(valueText(rounding, QStringLiteral("UnitPrice")), QStringLiteral("-0.01"));
    EXPECT_EQ(valueText(rounding, QStringLiteral("Amount")), QStringLiteral("-0.01"));
    // Location was put only on the item lines, so it stays NULL on the rounding line while the
    // item lines get HQ.
    EXPECT_EQ(valueText(rounding, QStringLiteral("Location")), QStringLiteral("NULL"));
    EXPECT_EQ(valueText(rounding, QStringLiteral("UOM")), QStringLiteral("NULL"));
    EXPECT_EQ(valueText(d.lines[0].values, QStringLiteral("Location")), QStringLiteral("HQ"));

    // The customer ledger entry that the duplicate check finds.
    auto ledger = query(server(), QStringLiteral("SELECT DocNo, Code, DocDate, DocAmt FROM AR_IV"));
    ASSERT_EQ(ledger->recordCount(), 1);
    EXPECT_EQ(ledger->fieldByName(QStringLiteral("DocDate"))->kind(), plat::FieldKind::Date);
    EXPECT_EQ(ledger->fieldByName(QStringLiteral("DocDate"))->asDateTime().date(), QDate(2024, 3, 15));
    // DocAmt is stored as a two-place decimal: 1549 at scale 2 is 15.49.
    EXPECT_EQ(ledger->fieldByName(QStringLiteral("DocAmt"))->asBcd(), plat::Bcd(1549, 2));
    EXPECT_EQ(query(server(), QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo='IV-0001'"))->recordCount(), 1);
}

TEST_F(BizAppTest, EachTypeGoesToItsOwnTablesAndLedger)
{
    struct Case {
        const char *type, *masterTable, *ledger;
    };
    // A sales order makes no customer ledger entry, an invoice goes to AR_IV and a credit note to
    // AR_CN. Each detail table is named after its master table with DTL appended.
    const Case cases[] = {{"SL_SO", "SL_SO", nullptr}, {"SL_IV", "SL_IV", "AR_IV"}, {"SL_CN", "SL_CN", "AR_CN"}};
    for (const Case &c : cases) {
        // Each case starts from a fresh demo company, so counts left by the previous type don't
        // carry over.
        bizapp::Home::initDemoCompany();
        postDocuments(server(), QString::fromLatin1(c.type), {invoice(QStringLiteral("D-1"))});
        EXPECT_EQ(count(QString::fromLatin1(c.masterTable)), 1) << c.type;
        EXPECT_EQ(count(QString::fromLatin1(c.masterTable) + QStringLiteral("DTL")), 2) << c.type;
        EXPECT_EQ(count(QStringLiteral("AR_IV")) + count(QStringLiteral("AR_CN")), c.ledger ? 1 : 0) << c.type;
        if (c.ledger) {
            EXPECT_EQ(count(QString::fromLatin1(c.ledger)), 1) << c.type;
        }
    }
}

TEST_F(BizAppTest, RefusalOfTheThirdOfFiveKeepsTheFirstTwoAndNothingAfter)
{
    // The third document names an unknown customer. The first two stay saved with two lines each
    // (four detail rows), and neither the third nor any after it reaches the database.
    const std::vector<DocIn> docs = {invoice(QStringLiteral("IV-1")), invoice(QStringLiteral("IV-2")),
                                     invoice(QStringLiteral("IV-3"), QStringLiteral("300-Z999")),
                                     invoice(QStringLiteral("IV-4")), invoice(QStringLiteral("IV-5"))};
    const QString msg = messageOf<plat::EOleException>([&] { postDocuments(server(), QStringLiteral("SL_IV"), docs); });
    EXPECT_TRUE(msg.contains(QLatin1String("\"300-Z999\""))) << msg.toStdString();
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT DocNo FROM SL_IV ORDER BY DocNo"), QStringLiteral("DocNo")), QStringList({"IV-1", "IV-2"}));
    EXPECT_EQ(count(QStringLiteral("SL_IVDTL")), 4);
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT DocNo FROM AR_IV ORDER BY DocNo"), QStringLiteral("DocNo")), QStringList({"IV-1", "IV-2"}));
}

TEST_F(BizAppTest, FailureAtTheLastLineLeavesNothingOfTheDocument)
{
    DocIn doc = invoice(QStringLiteral("IV-9"));
    // A third line with an unknown item fails at the end of the document. DocAmt 16.50 matches the
    // three lines, so no rounding line is involved, and Close drops everything already put for
    // this document.
    doc.lines.push_back({QStringLiteral("MIR-9999"), money(1), QStringLiteral("PCS"), money(1), money(0)});
    doc.docAmt = money(16.50);
    const QString msg = messageOf<plat::EOleException>([&] { postDocuments(server(), QStringLiteral("SL_IV"), {doc}); });
    EXPECT_TRUE(msg.contains(QLatin1String("\"MIR-9999\""))) << msg.toStdString();
    for (const char *table : {"SL_IV", "SL_IVDTL", "AR_IV"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
}

TEST_F(BizAppTest, RefusalsNameTheValue)
{
    struct Case {
        const char *name;
        std::function<void()> post;
        const char *message;
    };
    // Turns a change to the standard invoice IV-7 into a call that posts it.
    auto withDoc = [](std::function<void(DocIn &)> change) {
        return [change] {
            DocIn d = invoice(QStringLiteral("IV-7"));
            change(d);
            postDocuments(server(), QStringLiteral("SL_IV"), {d});
        };
    };
    // Messages name the business object, the document number once it is known, and the value
    // refused. Field-level checks name the dataset instead, and line numbers count from 1.
    // Currency raw 100005 is 10.0005, one place more than the field allows.
    const Case cases[] = {
        {"empty number", withDoc([](DocIn &d) { d.docNo = QStringLiteral("  "); }), "SL_IV: the document number is empty"},
        {"used number", [] { postDocuments(server(), QStringLiteral("SL_IV"), {invoice(QStringLiteral("IV-7")), invoice(QStringLiteral("IV-7"))}); },
         "SL_IV: document number \"IV-7\" is already used"},
        {"unknown customer", withDoc([](DocIn &d) { d.code = QStringLiteral("R1001"); }), "SL_IV IV-7: customer code \"R1001\" not found"},
        {"unknown item", withDoc([](DocIn &d) { d.lines[0].item = QStringLiteral("MD100001"); }),
         "SL_IV IV-7: item code \"MD100001\" of line 1 not found"},
        {"empty item", withDoc([](DocIn &d) { d.lines[1].item = QString(); }), "SL_IV IV-7: the item code of line 2 is empty"},
        {"text too long", withDoc([](DocIn &d) { d.lines[0].uom = QStringLiteral("CARTON-OF-24"); }),
         "cdsDocDetail: \"CARTON-OF-24\" is too long for field UOM (10 characters at most)"},
        {"more places than the field", withDoc([](DocIn &d) { d.lines[0].amount = plat::Currency::fromRaw(100005); }),
         "cdsDocDetail: 10.0005 has more than 2 decimal places for field Amount"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh company, so an IV-7 saved by an earlier case can't collide with
        // the next one.
        bizapp::Home::initDemoCompany();
        EXPECT_EQ(messageOf<plat::EOleException>(c.post), QString::fromLatin1(c.message)) << c.name;
    }
    // The used number was refused the second time only.
    EXPECT_EQ(count(QStringLiteral("SL_IV")), 0);
}

TEST_F(BizAppTest, UnknownNamesAreRefusedNamingThem)
{
    const Variant bizObject = server().get(QStringLiteral("BizObjects")).call(QStringLiteral("Find"), Variant("SL_IV").byRef());
    const Variant detail = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("cdsDocDetail"));
    // Each unknown name is refused as an EOleException that names it: a field, a dataset, and a
    // business object. AR_IV is a ledger table, not a business object.
    EXPECT_EQ(messageOf<plat::EOleException>([&] { detail.call(QStringLiteral("FindField"), Variant("Colour")); }),
              QStringLiteral("cdsDocDetail: Field 'Colour' not found"));
    EXPECT_EQ(messageOf<plat::EOleException>([&] { bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("cdsMain")); }),
              QStringLiteral("Dataset 'cdsMain' not found"));
    EXPECT_EQ(messageOf<plat::EOleException>([] { server().get(QStringLiteral("BizObjects")).call(QStringLiteral("Find"), Variant("AR_IV").byRef()); }),
              QStringLiteral("Business object 'AR_IV' not found"));
}

TEST_F(BizAppTest, CloseDropsTheUnsavedDocument)
{
    const Variant bizObject = server().get(QStringLiteral("BizObjects")).call(QStringLiteral("Find"), Variant("SL_SO").byRef());
    const Variant master = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("MainDataSet"));
    const Variant detail = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("cdsDocDetail"));
    bizObject.call(QStringLiteral("New"));
    master.call(QStringLiteral("FindField"), Variant("DocNo")).put(QStringLiteral("AsString"), Variant("SO-1"));
    master.call(QStringLiteral("FindField"), Variant("Code")).put(QStringLiteral("AsString"), Variant("300-A001"));
    detail.call(QStringLiteral("Append"));
    detail.call(QStringLiteral("FindField"), Variant("ItemCode")).put(QStringLiteral("AsString"), Variant("MIR-1001"));
    // Close drops the new document together with its appended line, so Save afterwards has nothing
    // to save.
    bizObject.call(QStringLiteral("Close"));
    EXPECT_EQ(messageOf<plat::EOleException>([&] { bizObject.call(QStringLiteral("Save")); }),
              QStringLiteral("SL_SO: no document to save; call New first"));
    EXPECT_EQ(count(QStringLiteral("SL_SO")), 0);
}

TEST_F(BizAppTest, TwoServerObjectsShareTheCompany)
{
    // Two separate server objects: a document posted through one is seen by a query through the
    // other.
    const Variant mainWindows = server();
    const Variant importWindows = server();
    EXPECT_EQ(query(mainWindows, QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo='IV-1'"))->recordCount(), 0);
    postDocuments(importWindows, QStringLiteral("SL_IV"), {invoice(QStringLiteral("IV-1"))});
    EXPECT_EQ(query(mainWindows, QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo='IV-1'"))->recordCount(), 1);
}

TEST_F(BizAppTest, CallsAreRecordedWithTheirArgumentKinds)
{
    // While the recording is in scope, server calls are logged with the variant kinds of their
    // arguments, along with the SQL statements run.
    bizapp::CallLog::Recording recording;
    const Variant srv = server();
    query(srv, QStringLiteral("SELECT Code FROM ST_ITEM WHERE Code='MIR-1001'"));
    DocIn doc = invoice(QStringLiteral("IV-1"));
    doc.docAmt = money(15.49);
    // An invalid date and isNBoolean false make DocDate go in as Null and TaxInclusive as AsFloat
    // with an integer.
    doc.date = QDate();
    postDocuments(srv, QStringLiteral("SL_IV"), {doc}, {false, {}, {}});

    // Only the query's SQL appears; posting adds no statements to this log.
    EXPECT_EQ(bizapp::CallLog::statements(), QStringList({"SELECT Code FROM ST_ITEM WHERE Code='MIR-1001'"}));
    const QStringList calls = bizapp::CallLog::described();
    // Qty appears both as currency, from the item lines, and as a four-byte integer, from the
    // rounding line's Variant(1). UnitPrice is put only by the rounding line.
    for (const char *expected : {
             "BizApp.DBManager call Execute(VT_BSTR|VT_BYREF)",
             "BizApp.BizObjects call Find(VT_BSTR|VT_BYREF)",
             "SL_IV.DataSets call Find(VT_BSTR)",
             "SL_IV call New()",
             "SL_IV.MainDataSet call FindField(VT_BSTR)",
             "SL_IV.MainDataSet.DocKey put Value(VT_I1)",
             "SL_IV.MainDataSet.DocDate put Value(VT_NULL)",
             "SL_IV.cdsDocDetail.Qty put Value(VT_CY)",
             "SL_IV.cdsDocDetail.Qty put Value(VT_I4)",
             "SL_IV.cdsDocDetail.UnitPrice put Value(VT_CY)",
             "SL_IV.cdsDocDetail.TaxInclusive put AsFloat(VT_I4)",
             "SL_IV call Save()",
             "SL_IV call Close()",
         })
        EXPECT_TRUE(calls.contains(QString::fromLatin1(expected))) << expected;
    // Only the two item lines are posted; the rounding line is appended but never posted.
    EXPECT_EQ(calls.filter(QStringLiteral("cdsDocDetail call Post()")).size(), 2);
}

} // namespace
