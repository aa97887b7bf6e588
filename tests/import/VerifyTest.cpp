// "&Verify    " in an invoice window of the new layout: the statements it
// sends, what it writes into documents and lines, the options it compares as
// numbers, and how a failure ends the run.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/ScreenCursor.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QProgressBar>
#include <QPushButton>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

// A header with only its document number and retailer set; every other field keeps the default of
// HeaderFields.
HeaderFields doc(const char *docNo, const char *retailer)
{
    HeaderFields h;
    h.docNo = docNo;
    h.retailer = retailer;
    return h;
}

// A detail line of one document with its product and its quantities in cases and pieces, given as
// text.
DetailFields line(const char *docNo, const char *product, const char *cases, const char *pieces)
{
    DetailFields d;
    d.docNo = docNo;
    d.product = product;
    d.qtyCases = cases;
    d.qtyPieces = pieces;
    return d;
}

// Edits the current record and posts at once, so the value is stored before verification reads the
// table and the table is back in browse state.
void setField(plat::ClientDataSet *t, const char *field, const plat::Variant &v)
{
    t->edit();
    t->fieldByName(field)->setValue(v);
    t->post();
}

class Verify : public ImportRun {
protected:
    TImportWindow *invoiceWindow() { return openFromMenu(QStringLiteral("Invoice 2...")); }
};

// Three documents: IV0001 is fully valid, IV0002 already exists in AR_IV and its retailer matches
// no remark, IV0003 is unmarked. Each marked document sends its existence check, the remark
// lookup, and a code check with what was found or with '' when nothing was; then each of its lines
// looks up the item and, only when one was found, the rate of its CTN unit. IV0003 sends nothing.
TEST_F(Verify, StatementsAndResultsOfMarkedDocumentsOnly)
{
    TImportWindow *w = invoiceWindow();
    loadLines(w, {doc("IV0001", "R1001"), doc("IV0002", "R9999"), doc("IV0003", "R1002")},
              {line("IV0001", "MD100001", "2", "3"), line("IV0001", "MD999999", "0", "5"),
               line("IV0002", "MD100002", "1", "0"), line("IV0003", "MD100005", "0", "0")});
    // Makes IV0002 an existing document, which gives it "Document Already Existed".
    rowsOf("INSERT INTO AR_IV (DocNo, Code, DocAmt) VALUES ('IV0002', '300-A001', 0)");
    goToDocument(w, "IV0003");
    setField(w->cdsMain, "Checked", plat::Variant("F"));
    w->cdsMain->first();

    const QStringList sent = verify(w);
    EXPECT_EQ(sent, (QStringList{
                        "SELECT DocNo FROM AR_IV WHERE DocNo='IV0001'",
                        "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1001' ",
                        "SELECT Code FROM AR_Customer WHERE Code='300-A001'",
                        "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100001%' ",
                        "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1001' AND UOM='CTN' ",
                        "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD999999%' ",
                        "SELECT DocNo FROM AR_IV WHERE DocNo='IV0002'",
                        "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R9999' ",
                        "SELECT Code FROM AR_Customer WHERE Code=''",
                        "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100002%' ",
                        "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1002' AND UOM='CTN' ",
                    }));
    // Both errors of IV0002 are listed in its status in the order of their checks, and the
    // unmarked IV0003 keeps its empty status.
    EXPECT_EQ(column(*w->cdsMain, "Status"),
              (QStringList{"Ok\r\n", "Document Already Existed\r\nNo Company Code Found\r\n", ""}));
    EXPECT_EQ(column(*w->cdsMain, "Code"), (QStringList{"300-A001", "", ""}));
    // A line that finds no item clears its document's mark, not its own.
    EXPECT_EQ(column(*w->cdsMain, "Checked"), (QStringList{"F", "F", "F"}));
    EXPECT_EQ(allLines(w, "CHECKED"), (QStringList{"T", "T", "T", "T"}));
    EXPECT_EQ(allLines(w, "Status"), (QStringList{"Ok\r\n", "No Item Code Found\r\n", "Ok\r\n", ""}));
    EXPECT_EQ(allLines(w, "ItemCode"), (QStringList{"MIR-1001", "", "MIR-1002", ""}));
    EXPECT_EQ(allLines(w, "Rate"), (QStringList{"12", "", "12", ""}));
    // With rate 12, 2 cases and 3 pieces give 2*12+3 = 27 in PCS, while 1 case and no pieces stay
    // 1 CTN; the line of IV0003 keeps its empty fields.
    EXPECT_EQ(allLines(w, "Qty"), (QStringList{"27", "", "1", ""}));
    EXPECT_EQ(allLines(w, "UOM"), (QStringList{"PCS", "", "CTN", ""}));

    // The closing steps: the first document current, the grids free, the
    // progress window hidden with the last caption, posting possible.
    EXPECT_EQ(w->cdsMain->recNo(), 1);
    EXPECT_EQ(w->cdsMain->state(), plat::DataSetState::Browse);
    EXPECT_EQ(w->cdsDetail->state(), plat::DataSetState::Browse);
    EXPECT_FALSE(w->gvMain->updating());
    EXPECT_FALSE(w->gvDetail->updating());
    EXPECT_FALSE(fmProgressBar->isVisible());
    // The unmarked IV0003 still counts toward the gauge and names the last caption, though it sent
    // no statement.
    EXPECT_EQ(fmProgressBar->windowTitle(), "Verifying Document No :- IV0003");
    EXPECT_EQ(fmProgressBar->gOverall->maximum(), 3);
    EXPECT_EQ(fmProgressBar->gOverall->value(), 3);
    EXPECT_TRUE(w->btnPost->isEnabled());
    EXPECT_TRUE(fmMain->edApplicationMessage->text().startsWith("[Elapsed Time: "));
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

// Each case sets the options after loading and before verifying, so the values read are those of
// this run; "0", "00" and "0.0" all act as zero. RetailAsCompCode 2 takes the retailer as the
// customer code; MirandelCodeAsItemCode 1 checks the product against ST_ITEM codes and any other
// nonzero number takes it unchecked, and in both the rate lookup uses the product as it stands.
TEST_F(Verify, OptionsAreReadAtEveryUseAndComparedAsNumbers)
{
    struct Case {
        const char *name;
        QString retail, itemCode;
        const char *retailer, *product;
        QStringList sent;
        QString docStatus, lineStatus, itemCodeStored;
    } cases[] = {
        {"zero", "0", "0", "r1003", "MD100004",
         {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1003' ", "SELECT Code FROM AR_Customer WHERE Code='300-C001'",
          "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100004%' ", "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1004' AND UOM='CTN' "},
         "Ok\r\n", "Ok\r\n", "MIR-1004"},
        {"00 and 0.0 are 0 too", "00", "0.0", "r1003", "MD100004",
         {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1003' ", "SELECT Code FROM AR_Customer WHERE Code='300-C001'",
          "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100004%' ", "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1004' AND UOM='CTN' "},
         "Ok\r\n", "Ok\r\n", "MIR-1004"},
        {"codes taken as they are, items checked", "2", "1", "R1001", "MIR-1001",
         {"SELECT Code FROM AR_Customer WHERE Code='R1001'", "SELECT Code FROM ST_ITEM WHERE Code='MIR-1001'",
          "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1001' AND UOM='CTN' "},
         "No Company Code Found\r\n", "Ok\r\n", "MIR-1001"},
        {"an item that the check does not find keeps its code", "0", "1.0", "R1001", "MD100001",
         {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1001' ", "SELECT Code FROM AR_Customer WHERE Code='300-A001'",
          "SELECT Code FROM ST_ITEM WHERE Code='MD100001'", "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MD100001' AND UOM='CTN' "},
         "Ok\r\n", "No Item Code Found\r\n", "MD100001"},
        {"any other number takes the code unchecked", "0", "2", "R1001", "MD100001",
         {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1001' ", "SELECT Code FROM AR_Customer WHERE Code='300-A001'",
          "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MD100001' AND UOM='CTN' "},
         "Ok\r\n", "Ok\r\n", "MD100001"},
    };
    TImportWindow *w = invoiceWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadLines(w, {doc("IV0001", c.retailer)}, {line("IV0001", c.product, "1", "0")});
        setOption("RetailAsCompCode", c.retail);
        setOption("MirandelCodeAsItemCode", c.itemCode);
        const QStringList sent = verify(w);
        // The first statement, the document's existence check, is the same in every case and is
        // left out of the comparison.
        EXPECT_EQ(sent.mid(1), c.sent);
        EXPECT_EQ(column(*w->cdsMain, "Status"), QStringList{c.docStatus});
        EXPECT_EQ(column(*w->cdsDetail, "Status"), QStringList{c.lineStatus});
        EXPECT_EQ(column(*w->cdsDetail, "ItemCode"), QStringList{c.itemCodeStored});
        // One case with no pieces gives 1 CTN whether the item code was found or not.
        EXPECT_EQ(column(*w->cdsDetail, "Qty"), QStringList{"1"});
        EXPECT_EQ(column(*w->cdsDetail, "UOM"), QStringList{"CTN"});
    }
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

// "300-A001XYZ" has 11 characters and is sent and stored as its first 10, "300-A001XY"; the quote
// in "R'1" is doubled in the statement but stored single.
TEST_F(Verify, TheCustomerCodeIsCutToTenAndQuotesAreDoubled)
{
    TImportWindow *w = invoiceWindow();
    loadLines(w, {doc("IV0001", "R1001"), doc("IV0002", "R'1")}, {});
    setField(w->cdsMain, "CompanyName", plat::Variant("300-A001XYZ"));
    setOption("RetailAsCompCode", "1");
    const QStringList sent = verify(w);
    EXPECT_EQ(sent, (QStringList{"SELECT DocNo FROM AR_IV WHERE DocNo='IV0001'", "SELECT Code FROM AR_Customer WHERE Code='300-A001XY'",
                                 "SELECT DocNo FROM AR_IV WHERE DocNo='IV0002'", "SELECT Code FROM AR_Customer WHERE Code='R''1'"}));
    EXPECT_EQ(column(*w->cdsMain, "Code"), (QStringList{"300-A001XY", "R'1"}));

    setOption("RetailAsCompCode", "0");
    // The first run left both documents unmarked, as the empty list here shows; both are marked
    // again before the last run.
    EXPECT_TRUE(verify(w).isEmpty()) << "unmarked documents are only counted";
    // The run ended with the first document current, so this marks IV0001 and the next call marks
    // IV0002.
    setField(w->cdsMain, "Checked", plat::Variant("T"));
    w->cdsMain->next();
    setField(w->cdsMain, "Checked", plat::Variant("T"));
    // With the option back at 0 the retailer is looked up by remark, upper-cased and with its
    // quote doubled.
    EXPECT_TRUE(verify(w).contains("SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R''1' "));
}

// Each round unmarks IV0001 with an earlier status, leaves the last document current, and breaks
// one option; the run stops at IV0002, writes the conversion error as its status, and leaves
// IV0003 unchecked. A missing option reads as empty text.
TEST_F(Verify, AnOptionThatIsNoNumberEndsTheRunAndTheClosingStepsStillRun)
{
    struct Case {
        const char *name;
        const char *key;
        const char *value;      // nullptr: the option is missing
        QString message;
        QStringList statuses;   // of the documents afterwards: where the run stopped, its error
        const char *customer;   // of the document where it stopped
        QStringList lineStatuses;   // of the lines afterwards: where the run stopped, its error
    } cases[] = {
        {"missing retail option", "RetailAsCompCode", nullptr, "'' is not a valid floating point value",
         {"earlier\r\n", "'' is not a valid floating point value\r\n", ""}, "", {"", ""}},
        {"retail option of letters", "RetailAsCompCode", "yes", "'yes' is not a valid floating point value",
         {"earlier\r\n", "'yes' is not a valid floating point value\r\n", ""}, "", {"", ""}},
        // The document step had written its "Ok" and its code when its first line failed.
        {"item option of letters", "MirandelCodeAsItemCode", "abc", "'abc' is not a valid floating point value",
         {"earlier\r\n", "'abc' is not a valid floating point value\r\n", ""}, "300-B001",
         {"'abc' is not a valid floating point value\r\n", ""}},
    };
    TImportWindow *w = invoiceWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadLines(w, {doc("IV0001", "R1001"), doc("IV0002", "R1002"), doc("IV0003", "R1004")},
                  {line("IV0002", "MD100001", "1", "0"), line("IV0003", "MD100002", "1", "0")});
        w->cdsMain->first();
        w->cdsMain->edit();
        w->cdsMain->fieldByName("Checked")->setAsString("F");
        w->cdsMain->fieldByName("Status")->setAsString("earlier\r\n");
        w->cdsMain->post();
        // Leaving the last document current shows that the closing steps return to the first
        // document whatever record was current before.
        w->cdsMain->last();
        // Clears the dialogs of earlier rounds so only this round's message is compared.
        dialogs->asked.clear();
        if (c.value)
            setOption(c.key, c.value);
        else
            removeOption(c.key);

        verify(w);
        EXPECT_EQ(dialogs->messages(), QStringList{c.message});
        EXPECT_EQ(column(*w->cdsMain, "Status"), c.statuses);
        // Only the item option case got past the customer step, so only it stores IV0002's
        // customer code.
        EXPECT_EQ(column(*w->cdsMain, "Code"), (QStringList{"", c.customer, ""}));
        EXPECT_EQ(allLines(w, "Status"), c.lineStatuses);
        EXPECT_EQ(w->cdsMain->recNo(), 1);
        EXPECT_EQ(w->cdsMain->state(), plat::DataSetState::Browse);
        EXPECT_FALSE(w->gvMain->updating());
        EXPECT_FALSE(w->gvDetail->updating());
        EXPECT_FALSE(fmProgressBar->isVisible());
        // The documents after the stop were never checked.
        EXPECT_FALSE(w->btnPost->isEnabled());
        EXPECT_FALSE(w->actionRunning());
        EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
        // Restores both options to zero before the next round reloads the same window.
        setOption("RetailAsCompCode", "0");
        setOption("MirandelCodeAsItemCode", "0");
    }
}

} // namespace
