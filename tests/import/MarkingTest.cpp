// The document grid's four marking entries, and the window's auxiliary
// methods ValueOfBarStr, GetDiscountedValue, GetCode and GetUOM.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "platform/core/Errors.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/ScreenCursor.h"
#include "shell/fmMainUnit.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

using namespace acttest;

namespace {

// Fixture for the four marking entries of the document grid and for the window's helper lookups.
class Marking : public ImportRun {
protected:
    // IV0001 to IV0004, each with a header amount and a detail gross of 20.00; i + 1 runs from 1
    // to 4, so "IV000%1" always gives four digits.
    TImportWindow *fourDocuments()
    {
        TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
        std::vector<imptest::HeaderFields> headers(4);
        std::vector<imptest::DetailFields> details(4);
        for (int i = 0; i < 4; ++i) {
            headers[i].docNo = details[i].docNo = QStringLiteral("IV000%1").arg(i + 1);
            headers[i].a = details[i].gross = "20.00";
        }
        loadLines(w, headers, details);
        return w;
    }
    // Sets the current record before the selection, because the current record's row also counts
    // as highlighted; recNo is 1-based, so current 2 focuses grid row 1.
    void select(TImportWindow *w, int current, std::initializer_list<int> rows)
    {
        w->cdsMain->setRecNo(current);
        w->gvMain->clearSelection();
        for (int r : rows)
            w->gvMain->setRowSelected(r, true);
    }
    // The Checked flags of all documents in table order, joined, for example "TTTF".
    QString marks(TImportWindow *w) { return column(*w->cdsMain, "Checked").join(QString()); }
};

TEST_F(Marking, TheFourEntriesRunThroughTheWaitWrapper)
{
    TImportWindow *w = fourDocuments();
    struct Step {
        const char *name;
        QAction *entry;
        int current;
        std::initializer_list<int> selected;
        QString marks;
    } steps[] = {
        {"Clear All", w->ClearAll1, 2, {}, "FFFF"},
        // The document that was current is marked too: the view lists the
        // documents in table order, so its focused row is at its position.
        {"Mark Highlighted", w->MarkHighlighted1, 2, {0, 2}, "TTTF"},
        {"Clear Highlighted", w->ClearHighlighted1, 1, {3}, "FTTF"},
        {"Mark All", w->MarkAll1, 3, {0}, "TTTT"},
    };
    // Taken before any entry runs, so that the final check shows marking touches only the document
    // marks and never the line marks.
    const QStringList lineMarks = allLines(w, "CHECKED");
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        select(w, s.current, s.selected);
        // Reset before each entry; the elapsed-time text that replaces it shows the entry ran
        // through the main window's wait.
        fmMain->edApplicationMessage->setText("before");
        s.entry->trigger();
        EXPECT_EQ(marks(w), s.marks);
        // After each entry the current record, the Browse state, the default cursor and a grid no
        // longer in update mode must all be restored.
        EXPECT_EQ(w->cdsMain->recNo(), s.current);
        EXPECT_EQ(w->cdsMain->state(), plat::DataSetState::Browse);
        EXPECT_TRUE(fmMain->edApplicationMessage->text().startsWith("[Elapsed Time: "));
        EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
        EXPECT_FALSE(w->gvMain->updating());
    }
    EXPECT_EQ(allLines(w, "CHECKED"), lineMarks);
    // Marking never enables Post; only verification does.
    EXPECT_FALSE(w->btnPost->isEnabled());
    EXPECT_TRUE(w->btnVerify->isEnabled());
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

TEST_F(Marking, WithoutDocumentsNothingChangesButTheElapsedTime)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    for (QAction *entry : {w->MarkHighlighted1, w->ClearHighlighted1, w->MarkAll1, w->ClearAll1}) {
        fmMain->edApplicationMessage->setText("before");
        entry->trigger();
        EXPECT_EQ(w->cdsMain->recordCount(), 0) << entry->text().toStdString();
        EXPECT_TRUE(fmMain->edApplicationMessage->text().startsWith("[Elapsed Time: "));
    }
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

// An unknown product code (MD999999) makes verification clear IV0001's mark, giving "FTTT"; after
// its item code is set by hand, Mark All marks it again and Post sends all four, IV0001 with
// MIR-1003 and the rest with MIR-1001.
TEST_F(Marking, AMarkThatVerificationClearedIsPostedAfterMarkAll)
{
    TImportWindow *w = fourDocuments();
    // An unknown product clears the first document's mark; its item code is
    // then chosen by hand.
    w->cdsMain->first();
    w->cdsDetail->first();
    w->cdsDetail->edit();
    w->cdsDetail->fieldByName("Remark1")->setAsString("MD999999");
    w->cdsDetail->post();
    w->btnVerify->click();
    ASSERT_EQ(marks(w), "FTTT");
    w->cdsMain->first();
    w->cdsDetail->edit();
    w->cdsDetail->fieldByName("ItemCode")->setAsString("MIR-1003");
    w->cdsDetail->post();
    w->MarkAll1->trigger();
    w->btnPost->click();
    EXPECT_EQ(rowsOf("SELECT d.DocNo, l.ItemCode FROM SL_IV d JOIN SL_IVDTL l ON l.DocKey = d.DocKey ORDER BY d.DocNo"),
              (QStringList{"IV0001|MIR-1003", "IV0002|MIR-1001", "IV0003|MIR-1001", "IV0004|MIR-1001"}));
}

TEST_F(Marking, AuxiliaryMethods)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    // The index starts at 0; an index past the last field (3) or an empty field gives "".
    EXPECT_EQ(w->ValueOfBarStr("A|B|C", 1), "B");
    EXPECT_EQ(w->ValueOfBarStr("A|B|C", 3), "");
    EXPECT_EQ(w->ValueOfBarStr("A||C", 1), "");
    // The discount parts apply in turn: 10% of 100 leaves 90, and then 5 off leaves 85.
    EXPECT_EQ(w->GetDiscountedValue(plat::Variant(100), "10%+5").toString(), "85");
    EXPECT_TRUE(w->GetDiscountedValue(plat::Variant::null(), "10%").isNull());

    // Records the SQL each lookup sends, so the statements can be compared in order below.
    bizapp::CallLog::Recording recording;
    EXPECT_EQ(w->GetCode("r1003", "AR_Customer", "Remark"), "300-C001");
    EXPECT_EQ(w->GetCode("MD100001", "ST_Item", "NOTE"), "MIR-1001");
    // No matching customer gives "", yet the query is still logged.
    EXPECT_EQ(w->GetCode("nobody", "AR_Customer", "Remark"), "");
    // GetUOM returns a unit of the item whose name starts with the given text (CT finds CTN), or
    // else the given text itself (MIR-1015 gives CT, O'N gives P).
    EXPECT_EQ(w->GetUOM("MIR-1001", "CT"), "CTN");
    EXPECT_EQ(w->GetUOM("MIR-1015", "CT"), "CT");
    EXPECT_EQ(w->GetUOM("O'N", "P"), "P");
    // For Remark the value is upper-cased and compared with Upper(Remark); for NOTE it is matched
    // with LIKE '%…%'; the quote in O'N is doubled in the statement.
    EXPECT_EQ(bizapp::CallLog::statements(),
              (QStringList{"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1003' ",
                           "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100001%' ",
                           "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'NOBODY' ",
                           "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='MIR-1001' AND UOM LIKE 'CT%'",
                           "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='MIR-1015' AND UOM LIKE 'CT%'",
                           "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='O''N' AND UOM LIKE 'P%'"}));
}

} // namespace
