// The two marking routines on a table of documents and a grid view over it.
#include "framework/KestrovaUiRoutines.h"
#include "platform/core/Errors.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/ScreenCursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using plat::ClientDataSet;
using plat::Cursor;
using plat::Screen;

// Each test gets a fresh table with a one-character Checked field and a 20-character DocNo field,
// a data source on it, and a multi-select grid showing both columns.
class RowMarking : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked is defined first because marks() reads column 0 as the mark.
        for (const auto &[name, size] : {std::pair{"Checked", 1}, std::pair{"DocNo", 20}}) {
            plat::FieldDef f;
            f.name = QString::fromLatin1(name);
            f.kind = plat::FieldKind::String;
            f.size = size;
            table.addField(f);
        }
        table.createDataSet();
        source.setDataSet(&table);
        view.setDataSource(&source);
        view.addColumn(QStringLiteral("colChecked"), QStringLiteral("CHECKED"));
        view.addColumn(QStringLiteral("colDocNo"), QStringLiteral("DocNo"));
        view.setMultiSelect(true);
        view.resize(300, 200);
        // The cursor is reset here and in TearDown so no test starts with, or leaves behind, the
        // SqlWait cursor another test set.
        Screen::setCursor(Cursor::Default);
    }
    void TearDown() override { Screen::setCursor(Cursor::Default); }

    // Appends and posts one record per mark, numbering DocNo from D1 in order, so fill({"T","F"})
    // gives records (T, D1) and (F, D2).
    void fill(std::initializer_list<const char *> marks)
    {
        int n = 0;
        for (const char *m : marks) {
            table.append();
            table.fieldByName("Checked")->setAsString(QString::fromLatin1(m));
            table.fieldByName("DocNo")->setAsString(QStringLiteral("D%1").arg(++n));
            table.post();
        }
    }
    // Reads the marks by table row, ignoring the current record and any view filter or sort, e.g.
    // "TFF".
    QString marks()
    {
        QString out;
        for (int row = 0; row < table.recordCount(); ++row)
            out += table.valueAt(row, 0).toString();
        return out;
    }
    // Clears first so a previous case's selection does not carry over; the numbers are view rows,
    // not record numbers.
    void select(std::initializer_list<int> rows)
    {
        view.clearSelection();
        for (int r : rows)
            view.setRowSelected(r, true);
    }
    // Refuses to post the record of that document number.
    void refuse(const QString &docNo)
    {
        // Replaces any earlier beforePost hook, so only the latest refused document number
        // applies.
        table.beforePost = [docNo](ClientDataSet &t) {
            if (t.fieldByName("DocNo")->asString() == docNo)
                throw plat::EDatabaseError(QStringLiteral("refused ") + docNo);
        };
    }

    ClientDataSet table;
    plat::DataSource source;
    plat::ui::GridTableView view;
};

// On a closed table MarkAllRows changes nothing, not even the cursor, which stays SqlWait.
TEST_F(RowMarking, AllRowsOnAClosedTableLeaveEvenTheCursorAlone)
{
    table.close();
    Screen::setCursor(Cursor::SqlWait);
    fw::MarkAllRows("T", source);
    EXPECT_FALSE(table.active());
    EXPECT_EQ(Screen::cursor(), Cursor::SqlWait);
}

// Even with no records to mark, the cursor ends as Default.
TEST_F(RowMarking, AllRowsOnAnEmptyTableEndWithTheDefaultCursor)
{
    Screen::setCursor(Cursor::SqlWait);
    fw::MarkAllRows("T", source);
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(table.recNo(), 0);
    EXPECT_EQ(Screen::cursor(), Cursor::Default);
}

// The view shows only D3, yet all three records turn to F, so MarkAllRows walks the table, not the
// view.
TEST_F(RowMarking, AllRowsKeepTheCurrentRecordAndReachRowsTheViewHides)
{
    fill({"T", "T", "F"});
    view.setFilterColumn(view.columnByName("colDocNo"));
    view.setFilterText("D3");
    ASSERT_EQ(view.rowCount(), 1);
    table.setRecNo(2);
    ASSERT_EQ(table.recNo(), 2);
    Screen::setCursor(Cursor::SqlWait);
    fw::MarkAllRows("F", source);
    EXPECT_EQ(marks(), "FFF");
    EXPECT_EQ(table.recNo(), 2);
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_EQ(Screen::cursor(), Cursor::Default);
}

// D1 is posted as T, posting D2 throws, and D3 is never reached, giving "TFF"; the pending edit is
// gone (Browse) and record 3 is current again.
TEST_F(RowMarking, AllRowsStopAtARefusedRecordAndStillPutEverythingBack)
{
    fill({"F", "F", "F"});
    table.setRecNo(3);
    refuse("D2");
    try {
        fw::MarkAllRows("T", source);
        ADD_FAILURE() << "nothing raised";
    } catch (const plat::EDatabaseError &e) {
        EXPECT_EQ(e.message(), "refused D2");
    }
    EXPECT_EQ(marks(), "TFF");
    EXPECT_EQ(table.state(), plat::DataSetState::Browse);
    EXPECT_EQ(table.recNo(), 3);
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_EQ(Screen::cursor(), Cursor::Default);
}

// Case one: rows 0 and 2 are records 1 and 3, plus current record 4, giving "TFTT". Case two marks
// only record 2. Case three: descending, row 0 is D4, plus record 2, giving "FFFT".
TEST_F(RowMarking, SelectedRowsThenTheRecordThatWasCurrent)
{
    struct Case {
        const char *name;
        std::initializer_list<int> selected;
        int current;              // record number at the start
        bool descending;          // the view lists the table backwards
        QString expected;
    } cases[] = {
        {"two rows, focus back at the current record", {0, 2}, 4, false, "TFTT"},
        {"no rows: only the current record", {}, 2, false, "FTFF"},
        // Backwards, the focused row of record 2 is row 2, not row 1.
        {"view order differs from table order", {0}, 2, true, "FFFT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying before each fill restarts numbering at D1, so row and record numbers match
        // across cases.
        table.emptyDataSet();
        fill({"F", "F", "F", "F"});
        // Each case sets the DocNo sort itself, so the descending case cannot leave the view
        // reversed for the next.
        view.columnByName("colDocNo")->setSort(c.descending ? 0 : -1, Qt::DescendingOrder);
        table.setRecNo(c.current);
        select(c.selected);
        fw::MarkSelectedRows("T", source, view);
        EXPECT_EQ(marks(), c.expected);
        EXPECT_EQ(table.recNo(), c.current);
        // The view must not be left in an update after the routine returns.
        EXPECT_FALSE(view.updating());
        EXPECT_EQ(Screen::cursor(), Cursor::Default);
    }
}

TEST_F(RowMarking, SelectedRowsOnAnEmptyTableMarkNothing)
{
    Screen::setCursor(Cursor::SqlWait);
    fw::MarkSelectedRows("T", source, view);
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(Screen::cursor(), Cursor::Default);
}

// Rows 0 to 2 are D1 to D3: D1 is marked, D2 throws, D3 is skipped, and current record 4 is still
// marked, giving "TFFT".
TEST_F(RowMarking, SelectedRowsStopAtARefusedRecordAndStillMarkTheCurrentOne)
{
    fill({"F", "F", "F", "F"});
    table.setRecNo(4);
    select({0, 1, 2});
    refuse("D2");
    EXPECT_THROW(fw::MarkSelectedRows("T", source, view), plat::EDatabaseError);
    EXPECT_EQ(marks(), "TFFT");
    EXPECT_EQ(table.recNo(), 4);
    EXPECT_FALSE(view.updating());
    EXPECT_EQ(Screen::cursor(), Cursor::Default);
}

} // namespace
