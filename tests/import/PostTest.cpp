// " &Post To A/c": the server calls in their order with the kinds of their
// arguments, and what the stand-in company holds afterwards.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "bizapp/Home.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QPushButton>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

// Expected log entries for setting fields: each field is looked up with FindField and then written
// with the given accessor and variant type, so one pair gives "X call FindField(VT_BSTR)" followed
// by "X.DocNo put AsString(VT_BSTR)".
QStringList puts(const QString &dataSet, std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QStringList out;
    for (const auto &[field, put] : fields) {
        out << dataSet + " call FindField(VT_BSTR)";
        out << dataSet + "." + field + " put " + put;
    }
    return out;
}

class Post : public ImportRun {
protected:
    // A test here sets IsNBoolean to false, so it is reset to true before the base teardown and
    // later tests see the default.
    void TearDown() override
    {
        fmMain->IsNBoolean = true;
        ImportRun::TearDown();
    }

    // One document IV0001 of customer R1001 with one line of 2 cases of
    // MD100001 for 20.00 with 1.20 tax; the document amount is docAmt.
    TImportWindow *verifiedInvoice(const char *docAmt, const QString &title = QStringLiteral("Invoice 2..."))
    {
        TImportWindow *w = openFromMenu(title);
        HeaderFields h;
        h.docNo = "IV0001";
        h.a = docAmt;
        DetailFields d;
        d.docNo = "IV0001";
        d.qtyCases = "2";
        d.gross = "20.00";
        d.taxAmount = "1.20";
        loadLines(w, {h}, {d});
        w->btnVerify->click();
        return w;
    }
    // Records only the calls that this Post click makes, so earlier loads and verification do not
    // show up in the log.
    QStringList post(TImportWindow *w)
    {
        bizapp::CallLog::Recording recording;
        w->btnPost->click();
        return bizapp::CallLog::described();
    }
};

TEST_F(Post, CallsInOrderWithTheirArgumentKinds)
{
    // The document amount 21.00 exceeds the line's 20.00, so Post adds a second "Rounding" line
    // with amount 1 (21.00 − 20.00); that line is written through Qty and UnitPrice rather than
    // Amount.
    TImportWindow *w = verifiedInvoice("21.00");
    w->edProject->setEditValue(plat::Variant("P-NORTH"));
    w->edLocation->setEditValue(plat::Variant("HQ"));

    const QStringList calls = post(w);
    // The business object is found first and then its data sets, and New is called only after both
    // data sets have been found.
    QStringList expected{
        "BizApp get BizObjects()", "BizApp.BizObjects call Find(VT_BSTR|VT_BYREF)",
        "SL_IV get DataSets()",    "SL_IV.DataSets call Find(VT_BSTR)",
        "SL_IV get DataSets()",    "SL_IV.DataSets call Find(VT_BSTR)",
        "SL_IV call New()",
    };
    // The project editor's value goes to the header and to the item line; the location goes to the
    // item line only.
    expected << puts("SL_IV.MainDataSet", {{"DocKey", "Value(VT_I1)"}, {"DocNo", "AsString(VT_BSTR)"},
                                           {"DocDate", "Value(VT_DATE)"}, {"Code", "AsString(VT_BSTR)"},
                                           {"Project", "AsString(VT_BSTR)"}, {"Description", "AsString(VT_BSTR)"}});
    expected << "SL_IV.cdsDocDetail call Append()";
    expected << puts("SL_IV.cdsDocDetail",
                     {{"DtlKey", "Value(VT_I1)"}, {"DocKey", "Value(VT_I1)"}, {"ItemCode", "AsString(VT_BSTR)"},
                      {"Project", "AsString(VT_BSTR)"}, {"Location", "AsString(VT_BSTR)"}, {"Qty", "Value(VT_CY)"},
                      {"UOM", "AsString(VT_BSTR)"}, {"Disc", "AsString(VT_BSTR)"}, {"Tax", "AsString(VT_BSTR)"},
                      {"TaxInclusive", "AsBoolean(VT_BOOL)"}, {"Amount", "Value(VT_CY)"}, {"TaxAmt", "Value(VT_CY)"}});
    expected << "SL_IV.cdsDocDetail call Post()";
    expected << "SL_IV.cdsDocDetail call Append()";
    expected << puts("SL_IV.cdsDocDetail", {{"DtlKey", "Value(VT_I1)"}, {"DocKey", "Value(VT_I1)"},
                                            {"ItemCode", "AsString(VT_BSTR)"}, {"Qty", "Value(VT_I4)"},
                                            {"UnitPrice", "Value(VT_CY)"}, {"TaxInclusive", "AsBoolean(VT_BOOL)"}});
    // A single Save and Close end the document after all of its lines have been appended.
    expected << "SL_IV call Save()" << "SL_IV call Close()";
    EXPECT_EQ(calls, expected);

    // Customer R1001 is posted as 300-A001, product MD100001 as MIR-1001 in unit CTN, with the
    // project on the header and the project and location on the first line.
    EXPECT_EQ(postedDocuments(),
              (QStringList{"IV0001|2023-12-31|300-A001|P-NORTH|Sales|21",
                           "  MIR-1001|2|CTN||SR|20|1.2|P-NORTH|HQ|NULL|False|NULL",
                           "  Rounding|1|NULL|NULL|NULL|1|0|NULL|NULL|1|False|NULL"}));
    EXPECT_EQ(rowsOf("SELECT DocNo, Code, DocAmt FROM AR_IV"), QStringList{"IV0001|300-A001|21"});
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    // The progress bar is hidden again but keeps the title of the last document it showed.
    EXPECT_FALSE(fmProgressBar->isVisible());
    EXPECT_EQ(fmProgressBar->windowTitle(), "Posting Document No :- IV0001");
    // Posting changes neither table and leaves the walk on the last document.
    EXPECT_EQ(column(*w->cdsMain, "Checked"), QStringList{"T"});
    EXPECT_EQ(column(*w->cdsMain, "Status"), QStringList{"Ok\r\n"});
    EXPECT_TRUE(w->btnPost->isEnabled());
}

// With IsNBoolean false, TaxInclusive is written as a float of type VT_I4; a project of blanks and
// a null location cause no Project or Location writes, so both are stored as NULL, and with amount
// 20.00 no rounding line is added.
TEST_F(Post, OlderBuildsGetTaxInclusiveAsAFloatAndBlankEditorsWriteNothing)
{
    fmMain->IsNBoolean = false;
    TImportWindow *w = verifiedInvoice("20.00");
    w->edProject->setEditValue(plat::Variant("   "));
    w->edLocation->setEditValue(plat::Variant::null());
    const QStringList calls = post(w);
    EXPECT_TRUE(calls.contains("SL_IV.cdsDocDetail.TaxInclusive put AsFloat(VT_I4)"));
    EXPECT_FALSE(calls.contains("SL_IV.cdsDocDetail.TaxInclusive put AsBoolean(VT_BOOL)"));
    for (const QString &c : calls) {
        EXPECT_FALSE(c.contains(".Project ")) << c.toStdString();
        EXPECT_FALSE(c.contains(".Location ")) << c.toStdString();
    }
    EXPECT_EQ(postedDocuments(), (QStringList{"IV0001|2023-12-31|300-A001|NULL|Sales|20",
                                              "  MIR-1001|2|CTN||SR|20|1.2|NULL|NULL|NULL|False|NULL"}));
}

// Credit notes, and sales orders in the old layout, use record type "02"; all others use "01".
// Only credit notes write Description2, so that field of the posted line is "" there and NULL for
// the others.
TEST_F(Post, EachDocumentTypeHasItsDescription)
{
    struct Case {
        const char *entry;
        const char *description;
        bool description2;
    } cases[] = {
        {"Sales Order 2...", "Sales Order", false},
        {"Invoice 2...", "Sales", false},
        {"Credit Note 1...", "Sales Returned", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // The company is reset for each entry, so the posted documents hold only this case's
        // header and line.
        bizapp::Home::initDemoCompany();
        TImportWindow *w = openFromMenu(c.entry);
        HeaderFields h;
        h.recordType = w->bizType() == "SL_CN" || (w->bizType() == "SL_SO" && w->layout() == imp::Layout::Old) ? "02" : "01";
        h.a = "20.00";
        DetailFields d;
        d.recordType = h.recordType;
        d.gross = "20.00";
        loadLines(w, {h}, {d});
        w->btnVerify->click();
        const QStringList calls = post(w);
        const QString type = w->bizType();
        EXPECT_EQ(calls.contains(type + ".cdsDocDetail.Description2 put AsString(VT_BSTR)"), c.description2);
        const QStringList docs = postedDocuments();
        ASSERT_EQ(docs.size(), 2);
        EXPECT_EQ(docs[0].section('|', 4, 4), c.description);
        EXPECT_EQ(docs[1].section('|', 11, 11), c.description2 ? "" : "NULL");
        // All windows are closed and events are allowed to settle before the next entry opens a
        // window.
        fmMain->dxbb_CloseAllClick();
        settle();
    }
}

// With nothing marked no document is created, yet the business object is still closed once, and
// the progress title shows that the walk still visited IV0001.
TEST_F(Post, NoMarkedDocumentCreatesNothingAndSaysDone)
{
    TImportWindow *w = verifiedInvoice("20.00");
    w->ClearAll1->trigger();
    const QStringList calls = post(w);
    EXPECT_FALSE(calls.contains("SL_IV call New()"));
    EXPECT_EQ(calls.count("SL_IV call Close()"), 1);
    EXPECT_TRUE(postedDocuments().isEmpty());
    EXPECT_EQ(fmProgressBar->windowTitle(), "Posting Document No :- IV0001");
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
}

// IV0002 and IV0003 have no detail lines, so verification marks them "No Detail Line" and clears
// their marks; after Mark All they are still skipped, so New runs once, while the walk reaches
// IV0003 as the title shows.
TEST_F(Post, ANullDateIsPostedAsNullAndADocumentWithoutLinesNever)
{
    TImportWindow *w = openFromMenu("Invoice 2...");
    HeaderFields a, b, c;
    a.docNo = "IV0001";
    a.a = "20.00";
    b.docNo = "IV0002";
    b.a = "5.00";
    c.docNo = "IV0003";
    c.a = "0.00";
    DetailFields d;
    d.docNo = "IV0001";
    loadLines(w, {a, b, c}, {d});
    w->btnVerify->click();
    EXPECT_EQ(column(*w->cdsMain, "Status"), (QStringList{"Ok\r\n", "No Detail Line\r\n", "No Detail Line\r\n"}));
    EXPECT_EQ(column(*w->cdsMain, "Checked"), (QStringList{"T", "F", "F"}));
    // Marked again by hand, the documents without lines are passed over.
    w->MarkAll1->trigger();
    w->cdsMain->first();
    w->cdsMain->edit();
    w->cdsMain->fieldByName("DocDate")->clear();
    w->cdsMain->post();
    const QStringList calls = post(w);
    // A cleared date is written as a VT_NULL value and stored as NULL.
    EXPECT_TRUE(calls.contains("SL_IV.MainDataSet.DocDate put Value(VT_NULL)"));
    EXPECT_EQ(calls.count("SL_IV call New()"), 1);
    EXPECT_EQ(postedDocuments(), (QStringList{"IV0001|NULL|300-A001|NULL|Sales|20",
                                              "  MIR-1001|1|CTN||SR|20|0|NULL|NULL|NULL|False|NULL"}));
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    EXPECT_EQ(fmProgressBar->windowTitle(), "Posting Document No :- IV0003");
}

// The second Post creates the document again, but the server rejects the used number at Save, so
// an error naming IV0001 follows "Done" and only the first post's header and line are stored.
TEST_F(Post, ASecondPostSendsEveryMarkedDocumentAgain)
{
    TImportWindow *w = verifiedInvoice("20.00");
    post(w);
    const QStringList calls = post(w);
    EXPECT_TRUE(calls.contains("SL_IV call New()"));
    EXPECT_EQ(calls.count("SL_IV call Save()"), 1) << "the server refuses the used number at Save";
    EXPECT_EQ(calls.last(), "SL_IV call Close()");
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages()[0], "Done");
    EXPECT_TRUE(dialogs->messages()[1].contains("IV0001")) << dialogs->messages()[1].toStdString();
    EXPECT_EQ(postedDocuments().size(), 2);
}

} // namespace
