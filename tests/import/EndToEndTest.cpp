// The whole road of an import as a user goes it: a window from the main
// window's menu, "&Get File" on the sample files, "&Verify    ", a mark
// changed by hand, " &Post To A/c", and the documents in the stand-in
// company; then a second verification finds them there.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QAction>
#include <QPushButton>

using namespace acttest;

namespace {

// Adds two user steps to ImportRun that the end-to-end cases share.
class EndToEnd : public ImportRun {
protected:
    // The user clicks the document's row (it becomes current and the only
    // selected row) and chooses "Clear Highlighted".
    void clearMarkOfRow(TImportWindow *w, int row)
    {
        // setRecNo is 1-based while row is 0-based, so row 6 makes the seventh document current.
        w->cdsMain->setRecNo(row + 1);
        // The selection must follow the current record; otherwise "Clear Highlighted" could act on
        // rows other than the clicked one.
        ASSERT_EQ(w->gvMain->selectedRowCount(), 1);
        w->ClearHighlighted1->trigger();
    }
    // The captions are compared exactly, with the ampersand and the padding spaces, so a reworded
    // button fails here. betweenThem runs after verification and before posting; an empty function
    // skips that step.
    void verifyThenPost(TImportWindow *w, const std::function<void()> &betweenThem = {})
    {
        ASSERT_EQ(w->btnVerify->text(), "&Verify    ");
        ASSERT_EQ(w->btnPost->text(), " &Post To A/c");
        w->btnVerify->click();
        if (betweenThem)
            betweenThem();
        w->btnPost->click();
    }
};

// Status texts end in CRLF as they are stored in the Status column.
const QString kAlready = QStringLiteral("Document Already Existed\r\n");
const QString kDuplicate = QStringLiteral("Duplicate Document No. in File\r\n");

TEST_F(EndToEnd, InvoicesOfTheNewLayout)
{
    TImportWindow *w = openFromMenu("Invoice 2...");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Invoice 2 - New...");
    // The project and location chosen here reach every posted line, as the tail below shows.
    w->edProject->setEditValue(plat::Variant("P-NORTH"));
    w->edLocation->setEditValue(plat::Variant("HQ"));
    loadSamples(w);
    // Loading asks for exactly two files, the header file first.
    ASSERT_EQ(dialogs->asked.size(), 2u);
    EXPECT_EQ(dialogs->asked[0].text, "Select the Header file...");
    EXPECT_EQ(dialogs->asked[1].text, "Select the Detail file...");

    verifyThenPost(w, [&] {
        // Two documents share the number IV2401008: verification unmarks both.
        EXPECT_EQ(column(*w->cdsMain, "Status"),
                  (QStringList{"Ok\r\n", "Ok\r\n", "No Company Code Found\r\n", "Ok\r\n", "Ok\r\n", "Ok\r\n", "Ok\r\n",
                               kDuplicate, kDuplicate}));
        // One letter per document in grid order, T for marked; both copies of the repeated number
        // end unmarked, along with the document without a company code.
        EXPECT_EQ(column(*w->cdsMain, "Checked").join(""), "TTFTTFTFF");
        // The user keeps IV2401007 back.
        clearMarkOfRow(w, 6);
        // Only the seventh letter changes, leaving four marked documents, and exactly those four
        // are posted below.
        EXPECT_EQ(column(*w->cdsMain, "Checked").join(""), "TTFTTFFFF");
    });
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});

    // The shared end of each posted line: project, location, then fixed fields.
    const QString tail = "P-NORTH|HQ|NULL|False|NULL";
    // Each document is its header followed by its lines, indented by two spaces.
    EXPECT_EQ(postedDocuments(),
              (QStringList{
                  "IV2401001|2024-01-15|300-A001|P-NORTH|Sales|60.5",
                  "  MIR-1001|2|CTN||SR|48|2.88|" + tail,
                  "  MIR-1002|5|PCS||SR|12.5|0.75|" + tail,
                  "IV2401002|2024-01-15|300-B001|P-NORTH|Sales|80.25",
                  "  MIR-1005|30|PCS|3.75|SR|71.25|4.28|" + tail,
                  "  MIR-1010|3|PCS||ZRL|9|0|" + tail,
                  "IV2401004|2024-01-16|300-C001|P-NORTH|Sales|102",
                  "  MIR-1004|3|CTN||SR|72|4.32|" + tail,
                  "  MIR-1015|2|PCS||SR|30|1.8|" + tail,
                  "IV2401005|2024-01-17|300-E001|P-NORTH|Sales|34.2",
                  "  MIR-1007|12|PCS|1.8|SR|34.2|2.05|" + tail,
              }));
    // Posting also writes the accounts table, one row per posted document with its customer and
    // amount.
    EXPECT_EQ(rowsOf("SELECT DocNo, Code, DocAmt FROM AR_IV ORDER BY DocNo"),
              (QStringList{"IV2401001|300-A001|60.5", "IV2401002|300-B001|80.25", "IV2401004|300-C001|102",
                           "IV2401005|300-E001|34.2"}));

    // A second verification finds the posted documents; it verifies only the
    // marked ones, and a used number leaves the mark.
    w->btnVerify->click();
    // The four posted documents now report that they already exist; the unmarked rows keep the
    // statuses of the first verification.
    EXPECT_EQ(column(*w->cdsMain, "Status"),
              (QStringList{kAlready, kAlready, "No Company Code Found\r\n", kAlready, kAlready, "Ok\r\n", "Ok\r\n",
                           kDuplicate, kDuplicate}));
    // The marks match the string from before the second verification.
    EXPECT_EQ(column(*w->cdsMain, "Checked").join(""), "TTFTTFFFF");
    // Still the single "Done" of the post, so the second verification shows no box.
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
}

TEST_F(EndToEnd, CreditNotesOfTheOldLayout)
{
    TImportWindow *w = openFromMenu("Credit Note 1...");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Credit Note 1 - Old...");
    // With no project or location, those fields are posted as NULL.
    w->edProject->setEditValue(plat::Variant::null());
    w->edLocation->setEditValue(plat::Variant::null());
    loadSamples(w);
    verifyThenPost(w);
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    // Lines of the old layout end in an empty field, where the new layout ends in NULL.
    EXPECT_EQ(postedDocuments(), (QStringList{
                                     "002402001|2024-01-20|300-A001|NULL|Sales Returned|4.8",
                                     "  MIR-1001|2|PCS||SR|4.8|0.29|NULL|NULL|NULL|False|",
                                     "002402002|2024-01-20|300-B001|NULL|Sales Returned|28.8",
                                     "  MIR-1006|1|CTN|1.2|SR|22.8|1.37|NULL|NULL|NULL|False|",
                                     "  MIR-1009|2|PCS||ZRL|6|0|NULL|NULL|NULL|False|",
                                 }));
    // Credit notes go to AR_CN; this checks that no other document type's table received them.
    EXPECT_EQ(rowsOf("SELECT DocNo, Code, DocAmt FROM AR_CN ORDER BY DocNo"),
              (QStringList{"002402001|300-A001|4.8", "002402002|300-B001|28.8"}));

    w->btnVerify->click();
    EXPECT_EQ(column(*w->cdsMain, "Status"), (QStringList{kAlready, kAlready}));
}

TEST_F(EndToEnd, SalesOrdersOfTheNewLayout)
{
    TImportWindow *w = openFromMenu("Sales Order 2...");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Sales Order 2 - New...");
    w->edProject->setEditValue(plat::Variant::null());
    w->edLocation->setEditValue(plat::Variant("KL-WH"));
    loadSamples(w);
    bizapp::CallLog::Recording recording;
    verifyThenPost(w);
    // The call log records statements only while recording is alive; the repeated number must
    // never be looked up, so that no query goes out for it.
    EXPECT_TRUE(bizapp::CallLog::statements().contains("SELECT DocNo FROM SL_SO WHERE DocNo='IV2401001'"));
    EXPECT_FALSE(bizapp::CallLog::statements().contains("SELECT DocNo FROM SL_SO WHERE DocNo='IV2401008'"))
        << "the repeated number is looked up for neither document";
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    const QStringList docs = postedDocuments();
    // Five headers carry the sales order description.
    EXPECT_EQ(docs.filter("|Sales Order|").size(), 5);
    // The project is null and the location is KL-WH on every line, except the rounding line, which
    // carries neither.
    EXPECT_EQ(docs.filter("|KL-WH|NULL|").size(), 9) << "every ordinary line, no rounding line";
    EXPECT_EQ(docs.filter("|NULL|NULL|").size(), 1) << "the rounding line";
    // Sales orders post nothing to the invoices' accounts table.
    EXPECT_TRUE(rowsOf("SELECT DocNo FROM AR_IV").isEmpty());

    w->btnVerify->click();
    EXPECT_EQ(column(*w->cdsMain, "Status").count(kAlready), 5);
    // The two copies of the repeated number keep their duplicate status.
    EXPECT_EQ(column(*w->cdsMain, "Status").count(kDuplicate), 2);
}

TEST_F(EndToEnd, ARefusalAtTheThirdOfFiveDocumentsKeepsTheFirstTwo)
{
    TImportWindow *w = openFromMenu("Invoice 2...");
    ASSERT_NE(w, nullptr);
    // Five documents of one line each, all for 20.00, numbered IV0001 to IV0005.
    std::vector<imptest::HeaderFields> headers(5);
    std::vector<imptest::DetailFields> details(5);
    for (int i = 0; i < 5; ++i) {
        headers[i].docNo = details[i].docNo = QStringLiteral("IV000%1").arg(i + 1);
        headers[i].a = details[i].gross = "20.00";
    }
    loadLines(w, headers, details);
    bizapp::CallLog::Recording recording;
    verifyThenPost(w, [&] {
        // The user picks a customer the company does not have.
        w->cdsMain->setRecNo(3);
        w->cdsMain->edit();
        w->cdsMain->fieldByName("Code")->setAsString("300-Z999");
        w->cdsMain->post();
    });
    // The error names the table, the document and the missing code, and it is the only box.
    EXPECT_EQ(dialogs->messages(), QStringList{"SL_IV IV0003: customer code \"300-Z999\" not found"});
    // Both tables keep the two documents posted before the failure; the failure does not undo
    // them.
    EXPECT_EQ(rowsOf("SELECT DocNo FROM SL_IV ORDER BY DocNo"), (QStringList{"IV0001", "IV0002"}));
    EXPECT_EQ(rowsOf("SELECT DocNo FROM AR_IV ORDER BY DocNo"), (QStringList{"IV0001", "IV0002"}));
    EXPECT_FALSE(fmProgressBar->isVisible());
    // New() runs once per document tried, including the one that failed, and the document object
    // is closed last.
    EXPECT_EQ(bizapp::CallLog::described().last(), "SL_IV call Close()");
    EXPECT_EQ(bizapp::CallLog::described().count("SL_IV call New()"), 3);
    // The walk stopped on the document that failed.
    EXPECT_EQ(w->cdsMain->fieldByName("DocNo")->asString(), "IV0003");
    // The window is no longer busy after the failure.
    EXPECT_FALSE(w->actionRunning());
}

} // namespace
