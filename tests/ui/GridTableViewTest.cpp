// The grid table view: columns, footer summaries, order, selection and focus
// as the marking routines use them, the update lock and the commands.
#include "UiTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using plat::ui::GridColumn;
using plat::ui::GridTableView;
using plat::ui::SummaryKind;

namespace {

// Documents with amounts as the import window's tables hold them.
std::unique_ptr<plat::ClientDataSet> Documents()
{
    // Builds all fields and creates the table before any row is appended. DocKey is declared but
    // never given a value, so every row carries the same empty key, and the fixture's hidden sort
    // column relies on that.
    auto ds = std::make_unique<plat::ClientDataSet>();
    // Adds one field definition. A scale is given only for the two Bcd fields: 2 decimals for
    // DOCAMT and 4 for QTY.
    auto add = [&](const char *name, plat::FieldKind kind, int size, int scale = 0) {
        plat::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.kind = kind;
        f.size = size;
        f.scale = scale;
        ds->addField(f);
    };
    add("Checked", plat::FieldKind::String, 1);
    add("DocKey", plat::FieldKind::Integer, 0);
    add("DOCNO", plat::FieldKind::String, 20);
    add("COMPANYNAME", plat::FieldKind::String, 100);
    add("DOCAMT", plat::FieldKind::Bcd, 16, 2);
    add("QTY", plat::FieldKind::Bcd, 15, 4);
    ds->createDataSet();
    // Each row holds Checked, DocNo, CompanyName, DocAmt and Qty in that order, with no DocKey.
    // The amounts sum to 1234.5 - 200 + 0.25 = 1034.75 and the quantities to 2 + 1.5 + 0 = 3.5,
    // the values the footer tests expect.
    const char *rows[][5] = {
        {"T", "IV-0003", "Cassia Stores", "1234.5", "2"},
        {"T", "IV-0001", "Bellwood", "-200", "1.5"},
        {"F", "IV-0002", "Asterion Mart", "0.25", "0"},
    };
    for (auto &r : rows) {
        ds->append();
        // Fields are looked up in mixed case, such as DocNo for DOCNO and CompanyName for
        // COMPANYNAME, so these lines rely on fieldByName matching names regardless of case.
        ds->fieldByName("Checked")->setAsString(r[0]);
        ds->fieldByName("DocNo")->setAsString(r[1]);
        ds->fieldByName("CompanyName")->setAsString(r[2]);
        ds->fieldByName("DocAmt")->setAsString(r[3]);
        ds->fieldByName("Qty")->setAsString(r[4]);
        ds->post();
    }
    // Leaves the cursor on record 1, Cassia Stores, so every test starts there.
    ds->first();
    return ds;
}

// Members are built in declaration order and destroyed in reverse. The view therefore goes before
// the data source and the table it reads, and the format settings outlive everything that formats
// numbers.
struct Fixture {
    // Holds default format settings for the fixture's lifetime, so footer and cell texts are
    // formatted with known settings.
    plat::ScopedFormatSettings fs{plat::FormatSettings{}};
    std::unique_ptr<plat::ClientDataSet> ds = Documents();
    plat::DataSource src;
    GridTableView view;
    // Columns in view order; each one's index() is the model column passed to displayText and
    // model()->index().
    GridColumn *checked, *docKey, *docNo, *company, *amount, *qty;

    Fixture()
    {
        src.setDataSet(ds.get());
        view.setDataSource(&src);
        // The second argument names the bound field in varied case (CHECKED, DocNo, DocAmt)
        // against the table's names, which the binding test checks is matched regardless of case.
        checked = view.addColumn("gvMainChecked", "CHECKED");
        docKey = view.addColumn("gvMainDocKey", "DOCKEY");
        // DocKey is hidden yet sorted ascending. Since all its values are equal, rows keep the
        // table's order and appended rows come last.
        docKey->setVisible(false);
        docKey->setSort(0);
        docNo = view.addColumn("gvMainDocNo", "DocNo");
        docNo->setCaption("Doc No.");
        company = view.addColumn("gvMainCompanyName", "COMPANYNAME");
        amount = view.addColumn("gvMainDocAmt", "DocAmt");
        qty = view.addColumn("gvDetailQty", "QTY");
        // A fixed size keeps the column and footer geometry the same between runs.
        view.resize(600, 300);
    }
    // Reads the document numbers row by row through the view, so the list shows the view's sort
    // and filter rather than the table's order.
    QStringList docNos() const
    {
        QStringList out;
        for (int r = 0; r < view.rowCount(); ++r)
            out << view.displayText(r, docNo->index());
        return out;
    }
};

// Counts the paint events of the object it filters.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Adds one for each paint event, the bool converting to 0 or 1.
        paints += e->type() == QEvent::Paint;
        // Returning false lets the paint go on, so counting never changes what is drawn.
        return false;
    }
};

// The fixture's view on screen and painted, its paints counted from then on.
class ShownGridTableView : public ::testing::Test {
protected:
    // The filter goes on only once the window is exposed, and the tests reset the count before the
    // part they measure.
    void SetUp() override
    {
        f.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
        f.view.viewport()->installEventFilter(&counter);
        // Drains pending events so the view settles before a test begins.
        uitest::Flush();
    }
    Fixture f;
    PaintCounter counter;
};

} // namespace

// Columns are found by field name with case ignored ("docamt" finds DocAmt), and a field the table
// lacks gives null. A column without a caption shows its field name, while an empty caption leaves
// an empty header.
TEST(GridTableView, ColumnsAreBoundToFieldsByName)
{
    Fixture f;
    // The tester checks the model's consistency on every change for the whole test and fails at
    // once on a breach.
    QAbstractItemModelTester tester(f.view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(f.view.getColumnByFieldName("docamt"), f.amount);
    EXPECT_EQ(f.view.getColumnByFieldName("ItemCode"), nullptr);
    EXPECT_EQ(f.docNo->caption(), QStringLiteral("Doc No."));
    EXPECT_EQ(f.company->caption(), QStringLiteral("COMPANYNAME"));
    f.checked->setCaption(QString());
    EXPECT_EQ(f.view.model()->headerData(f.checked->index(), Qt::Horizontal).toString(), QString());
    EXPECT_EQ(f.view.displayText(0, f.company->index()), QStringLiteral("Cassia Stores"));
    EXPECT_TRUE(f.view.isColumnHidden(f.docKey->index()));
}

TEST(GridTableView, FooterSummariesUseTheirFormats)
{
    struct Case {
        const char *field;
        SummaryKind kind;
        const char *format;
        const char *text;
    };
    // Count replaces # with the row count, 3, and a format without # is shown as given. Sum and
    // Min use the part after the semicolon for negatives, so -200 becomes "-200.00". An empty
    // format gives the plain value 3.5, and None gives empty text whatever the format.
    const Case cases[] = {
        {"DocNo", SummaryKind::Count, "# doc(s)", "3 doc(s)"},
        {"DocNo", SummaryKind::Count, "# records", "3 records"},
        {"DocNo", SummaryKind::Count, "Total:", "Total:"},
        {"DocAmt", SummaryKind::Sum, "#,0.00;-#,0.00", "1,034.75"},
        {"Qty", SummaryKind::Sum, "", "3.5"},
        {"DocAmt", SummaryKind::Min, "#,0.00;-#,0.00", "-200.00"},
        {"DocAmt", SummaryKind::None, "#,0.00;-#,0.00", ""},
    };
    // A fresh fixture per case keeps one summary setting from leaking into the next.
    for (const Case &c : cases) {
        Fixture f;
        GridColumn *col = f.view.getColumnByFieldName(c.field);
        col->setFooterSummary(c.kind, c.format);
        EXPECT_EQ(col->footerText(), QString::fromUtf8(c.text)) << c.field << " " << c.format;
    }
}

TEST(GridTableView, FooterFollowsTheTableAndTheViewsFilter)
{
    Fixture f;
    f.view.setFooterVisible(true);
    f.docNo->setFooterSummary(SummaryKind::Count, "# doc(s)");
    f.amount->setFooterSummary(SummaryKind::Sum, "#,0.00;-#,0.00");
    // Record numbers are 1-based, so record 1 is Cassia Stores. Its 1234.5 becomes -2000, making
    // the sum -2000 - 200 + 0.25 = -2199.75.
    f.ds->setRecNo(1);
    f.ds->edit();
    f.ds->fieldByName("DocAmt")->setAsString("-2000");
    f.ds->post();
    EXPECT_EQ(f.amount->footerText(), QStringLiteral("-2,199.75"));
    // Record 2 is Bellwood; deleting it leaves two documents for the count.
    f.ds->setRecNo(2);
    f.ds->deleteRecord();
    EXPECT_EQ(f.docNo->footerText(), QStringLiteral("2 doc(s)"));

    // "ast" matches only Asterion Mart, with case ignored, so both footers count and sum that one
    // visible row rather than the whole table.
    f.view.setFilterColumn(f.company);
    f.view.setFilterText("ast");
    EXPECT_EQ(f.view.rowCount(), 1);
    EXPECT_EQ(f.docNo->footerText(), QStringLiteral("1 doc(s)"));
    EXPECT_EQ(f.amount->footerText(), QStringLiteral("0.25"));
}

TEST(GridTableView, CustomDrawnFooterCellGetsTheViewAndStopsTheDefault)
{
    Fixture f;
    f.view.setFooterVisible(true);
    f.docNo->setFooterSummary(SummaryKind::Count, "# doc(s)");
    QString seen;
    GridTableView *drawnFor = nullptr;
    // The handler receives the view itself and can read its state, such as the filter text.
    // Setting done stops the default footer painting, which the yellow pixel at the cell's centre
    // proves.
    f.company->onCustomDrawFooterCell = [&](GridTableView &v, GridColumn &, plat::ui::FooterCellPaint &cell) {
        drawnFor = &v;
        seen = v.filterText();
        cell.painter->fillRect(cell.bounds, Qt::yellow);
        cell.done = true;
    };
    f.view.setFilterColumn(f.company);
    f.view.setFilterText("Bell");
    f.view.show();
    // grab paints the whole view, footer included, and that painting is what calls the handler.
    const QImage img = f.view.grab().toImage();
    EXPECT_EQ(drawnFor, &f.view);
    EXPECT_EQ(seen, QStringLiteral("Bell"));
    const QRect cell = f.view.footerCellRect(f.company->index());
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(QColor(img.pixel(cell.center())), QColor(Qt::yellow));
}

TEST(GridTableView, HiddenSortColumnKeepsTheTableOrderForEqualKeys)
{
    Fixture f;
    QAbstractItemModelTester tester(f.view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // DocKey is never filled: the view lists the table's order, appended rows last.
    EXPECT_EQ(f.docNos(), (QStringList{"IV-0003", "IV-0001", "IV-0002"}));
    f.ds->append();
    f.ds->fieldByName("DocNo")->setAsString("IV-0000");
    f.ds->post();
    EXPECT_EQ(f.docNos(), (QStringList{"IV-0003", "IV-0001", "IV-0002", "IV-0000"}));

    // With DocKey's sort cleared, sorting Checked descending puts the T rows first, and rows with
    // equal keys keep table order.
    f.docKey->clearSort();
    f.checked->setSort(0, Qt::DescendingOrder);
    // T before F, the two T rows (and the two F rows) in table order.
    EXPECT_EQ(f.docNos(), (QStringList{"IV-0003", "IV-0001", "IV-0002", "IV-0000"}));
    f.checked->clearSort();
    // Sorting by DocNo ascending puts IV-0000, record 3, first and IV-0003, record 0, last.
    f.docNo->setSort(0);
    EXPECT_EQ(f.docNos(), (QStringList{"IV-0000", "IV-0001", "IV-0002", "IV-0003"}));
    // The view's rows map to the table's records.
    EXPECT_EQ(f.view.recordOfRow(0), 3);
    // Both maps are 0-based: record 0, IV-0003, sits in the last of the four rows.
    EXPECT_EQ(f.view.rowOfRecord(0), 3);
}

TEST(GridTableView, SelectionAndFocusServeTheMarkingRoutines)
{
    Fixture f;
    f.view.setMultiSelect(true);
    // Record 2 (1-based) is row 1 (0-based). Moving the table's cursor moves the focus and, under
    // multi-select, selects the row reached.
    f.ds->setRecNo(2);
    EXPECT_EQ(f.view.focusedRowIndex(), 1);      // focus follows the table
    EXPECT_EQ(f.view.selectedRowCount(), 1);     // and selects the row it reaches
    f.view.clearSelection();
    f.view.setRowSelected(2, true);
    // Rows are selected out of order, yet selectedRow lists them by row, 0 then 2. An index past
    // the last selected row throws EListError.
    f.view.setRowSelected(0, true);
    ASSERT_EQ(f.view.selectedRowCount(), 2);
    EXPECT_EQ(f.view.selectedRow(0), 0);
    EXPECT_EQ(f.view.selectedRow(1), 2);
    EXPECT_THROW(f.view.selectedRow(2), plat::EListError);

    // The marking walk: focus each selected row, which makes its record
    // current, and mark it; the selection stays as it was.
    const int remembered = f.ds->recNo();
    // The update lock holds repaints while the loop moves the cursor and edits records.
    f.view.beginUpdate();
    const int n = f.view.selectedRowCount();
    for (int i = 0; i < n; ++i) {
        // Each focus change makes that row's record current. recNo is 1-based and recordOfRow
        // 0-based, hence the plus one.
        f.view.setFocusedRow(f.view.selectedRow(i));
        EXPECT_EQ(f.ds->recNo(), f.view.recordOfRow(f.view.selectedRow(i)) + 1);
        f.ds->edit();
        f.ds->fieldByName("CHECKED")->setAsString("X");
        f.ds->post();
    }
    // Restoring the remembered record 2 inside the update already reports the focus on row 1,
    // though the view is still locked.
    f.ds->setRecNo(remembered);
    EXPECT_EQ(f.view.focusedRowIndex(), remembered - 1);
    f.view.endUpdate();
    EXPECT_EQ(f.view.selectedRowCount(), 2);
    QStringList marks;
    for (int r = 0; r < f.view.rowCount(); ++r)
        marks << f.view.displayText(r, f.checked->index());
    // Rows 0 and 2 were marked X, while row 1, Bellwood, keeps its T.
    EXPECT_EQ(marks, (QStringList{"X", "T", "X"}));
}

TEST(GridTableView, SelectionSurvivesSuspendedControls)
{
    Fixture f;
    f.view.setMultiSelect(true);
    f.view.clearSelection();
    // Only row 1 is selected. The cursor then moves, edits and moves back while controls are
    // disabled.
    f.view.setRowSelected(1, true);
    f.ds->disableControls();
    f.ds->setRecNo(3);
    f.ds->edit();
    f.ds->fieldByName("CHECKED")->setAsString("T");
    f.ds->post();
    f.ds->setRecNo(1);
    // Re-enabling controls keeps the selection as it was and does not select the row the cursor
    // ends on. Record 1 puts the focus on row 0.
    f.ds->enableControls();
    EXPECT_EQ(f.view.selectedRowCount(), 1);
    EXPECT_EQ(f.view.selectedRow(0), 1);
    EXPECT_EQ(f.view.focusedRowIndex(), 0);
}

TEST_F(ShownGridTableView, NoRepaintInsideAnUpdate)
{
    // Two nested locks: only the second endUpdate releases painting.
    f.view.beginUpdate();
    f.view.beginUpdate();
    // Paints from before the lock are left out of the count.
    counter.paints = 0;
    // A changed cell plus an explicit update request would otherwise repaint the viewport.
    f.ds->setValueAt(0, 0, plat::Variant("F"));
    f.view.viewport()->update();
    uitest::Flush();
    f.view.endUpdate();
    uitest::Flush();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(f.view.updating());
    f.view.endUpdate();
    uitest::Flush();
    EXPECT_FALSE(f.view.updating());
    // Leaving the outer update repaints at least once.
    EXPECT_GE(counter.paints, 1);
}

TEST(GridTableView, DeleteAsksFirst)
{
    Fixture f;
    uitest::ScopedDialogs dialogs;
    // The first confirmation is declined and the second accepted.
    dialogs->confirmAnswers = {false, true};
    f.view.setFocusedRow(1);
    // When declined, nothing is deleted and the call returns false.
    EXPECT_FALSE(f.view.deleteFocusedRow());
    EXPECT_EQ(f.ds->recordCount(), 3);
    // Ctrl+Del on the grid is the same command.
    QTest::keyClick(&f.view, Qt::Key_Delete, Qt::ControlModifier);
    // The accepted delete removes the focused row 1, IV-0001.
    EXPECT_EQ(f.docNos(), (QStringList{"IV-0003", "IV-0002"}));
    ASSERT_EQ(dialogs->asked.size(), 2u);
    EXPECT_EQ(dialogs->asked[0].kind, QStringLiteral("confirm"));
    EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("Delete record?"));
}

TEST(GridTableView, EnterMovesToTheNextVisibleCell)
{
    Fixture f;
    // With both options on, Enter steps through visible columns only and wraps from the last
    // column to the first cell of the next row.
    f.view.setGoToNextCellOnEnter(true);
    f.view.setFocusCellOnCycle(true);
    f.view.setCurrentIndex(f.view.model()->index(0, f.checked->index()));
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(f.view.focusedColumn(), f.docNo);               // the hidden DocKey is skipped
    f.view.setCurrentIndex(f.view.model()->index(0, f.qty->index()));
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(f.view.focusedColumn(), f.checked);             // on to the next row
    EXPECT_EQ(f.view.focusedRowIndex(), 1);
    // Moving to row 1 also moves the table's cursor to record 2.
    EXPECT_EQ(f.ds->recNo(), 2);
}

TEST(GridTableView, IncrementalSearchFocusesTheFirstMatch)
{
    Fixture f;
    f.view.setIncrementalSearch(true);
    // With editing off, typed letters search instead of opening an editor.
    f.view.setEditing(false);
    f.view.show();
    f.view.setCurrentIndex(f.view.model()->index(0, f.company->index()));
    // "ast" leads to Asterion Mart, in row 2 and record 3, away from the focused row 0.
    QTest::keyClicks(&f.view, "ast");
    EXPECT_EQ(f.view.focusedRowIndex(), 2);
    EXPECT_EQ(f.ds->recNo(), 3);
}

TEST(GridTableView, CellHintShowsTheWholeText)
{
    Fixture f;
    f.view.show();
    // At 30 pixels the name is cut off, so the hint holds the whole text. At 400 pixels the name
    // fits and the hint is empty.
    f.company->setWidth(30);
    const QRect cell = f.view.visualRect(f.view.model()->index(0, f.company->index()));
    EXPECT_EQ(f.view.cellHintAt(cell.center()), QStringLiteral("Cassia Stores"));
    f.company->setWidth(400);
    const QRect wide = f.view.visualRect(f.view.model()->index(0, f.company->index()));
    EXPECT_EQ(f.view.cellHintAt(wide.center()), QString());
}

TEST(GridTableView, ColumnsFitTheViewsWidthInProportion)
{
    Fixture f;
    // Auto width scales the visible columns to fill the viewport while keeping their set
    // proportions.
    f.view.setColumnAutoWidth(true);
    f.view.show();
    f.checked->setWidth(26);
    f.docNo->setWidth(107);
    f.company->setWidth(189);
    f.amount->setWidth(99);
    // With Qty hidden, four columns share the width: 26 + 107 + 189 + 99 = 421, so CompanyName
    // should get about 189/421, near 45%.
    f.qty->setVisible(false);
    uitest::Flush();
    QHeaderView *h = f.view.horizontalHeader();
    const int total = h->sectionSize(f.checked->index()) + h->sectionSize(f.docNo->index())
        + h->sectionSize(f.company->index()) + h->sectionSize(f.amount->index());
    EXPECT_EQ(total, f.view.viewport()->width());
    EXPECT_NEAR(double(h->sectionSize(f.company->index())) / total, 189.0 / 421.0, 0.01);
}

TEST(GridTableView, NavigatorMovesAndEditsTheTable)
{
    Fixture f;
    QAbstractItemModelTester tester(f.view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    uitest::ScopedDialogs dialogs;
    f.view.setNavigatorVisible(true);
    plat::ui::GridNavigator *nav = f.view.navigator();
    // By default the navigator hides Insert and shows Cancel.
    EXPECT_FALSE(nav->buttonVisible(plat::ui::NavigatorButton::Insert));
    EXPECT_TRUE(nav->buttonVisible(plat::ui::NavigatorButton::Cancel));
    // Buttons move the table's cursor and the focus follows: Last reaches record 3, which is row
    // 2.
    nav->click(plat::ui::NavigatorButton::Last);
    EXPECT_EQ(f.ds->recNo(), 3);
    EXPECT_EQ(f.view.focusedRowIndex(), 2);
    nav->click(plat::ui::NavigatorButton::Prior);
    EXPECT_EQ(f.view.focusedRowIndex(), 1);
    // Append puts the table in Insert state and shows the new record as a focused fourth row;
    // Cancel removes it again.
    nav->click(plat::ui::NavigatorButton::Append);
    EXPECT_EQ(f.ds->state(), plat::DataSetState::Insert);
    EXPECT_EQ(f.view.rowCount(), 4);
    EXPECT_EQ(f.view.focusedRowIndex(), 3);
    nav->click(plat::ui::NavigatorButton::Cancel);
    EXPECT_EQ(f.view.rowCount(), 3);
    // Delete asks once, and the dialogs' default answer lets it go ahead, leaving two records.
    nav->click(plat::ui::NavigatorButton::Delete);
    EXPECT_EQ(f.ds->recordCount(), 2);
    EXPECT_EQ(dialogs->asked.size(), 1u);
}

TEST(GridTableView, ANewRecordIsEditedInItsOwnRow)
{
    Fixture f;
    QAbstractItemModelTester tester(f.view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With this option the new row focuses its first column, even though CompanyName was focused
    // before.
    f.view.setFocusFirstCellOnNewRecord(true);
    f.view.setCurrentIndex(f.view.model()->index(0, f.company->index()));
    f.view.appendRecord();
    ASSERT_EQ(f.view.focusedRowIndex(), 3);
    EXPECT_EQ(f.view.focusedColumn(), f.checked);
    // An unposted record has no table record yet, so its row maps to -1.
    EXPECT_EQ(f.view.recordOfRow(3), -1);
    // Values are set through the view's data model and shown in the new row before it is posted.
    f.view.dataModel()->setValue(3, f.docNo->index(), plat::Variant("IV-0009"));
    EXPECT_EQ(f.view.displayText(3, f.docNo->index()), QStringLiteral("IV-0009"));
    // Moving off the new row posts it.
    f.view.setFocusedRow(0);
    EXPECT_EQ(f.ds->state(), plat::DataSetState::Browse);
    EXPECT_EQ(f.ds->recordCount(), 4);
    // IV-0009 is listed last because equal DocKey values keep table order.
    EXPECT_EQ(f.docNos().last(), QStringLiteral("IV-0009"));
}

TEST(GridTableView, InsideAnUpdateTheFocusFollowsTheTableOnceWhenItEnds)
{
    Fixture f;
    f.view.setMultiSelect(true);
    f.view.clearSelection();
    f.view.setRowSelected(1, true);
    int moves = 0;
    // Counts each time the view actually moves its focus.
    QObject::connect(&f.view, &GridTableView::focusedRowChanged, [&moves] { ++moves; });
    f.view.beginUpdate();
    // Runs the cursor from first to eof, leaving it on the last record, all inside the update.
    for (f.ds->first(); !f.ds->eof(); f.ds->next()) {
    }
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(f.view.currentIndex().row(), 0);
    // focusedRowIndex reports the row to be focused, while currentIndex still shows row 0.
    EXPECT_EQ(f.view.focusedRowIndex(), 2) << "the row the view is to focus";
    f.view.endUpdate();
    // Ending the update follows once, to row 2, however many moves happened in between.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(f.view.currentIndex().row(), 2);
    ASSERT_EQ(f.view.selectedRowCount(), 1) << "the highlighted rows stay as the user left them";
    EXPECT_EQ(f.view.selectedRow(0), 1);
}

TEST(GridTableView, WhileFollowingIsDeferredTheFocusFollowsWhenAskedAndWhenTheDeferralEnds)
{
    Fixture f;
    int moves = 0;
    QObject::connect(&f.view, &GridTableView::focusedRowChanged, [&moves] { ++moves; });
    // A second view on the same data source; it is held by the deferral and destroyed inside it.
    auto gone = std::make_unique<GridTableView>();
    gone->setDataSource(&f.src);
    gone->addColumn("gvGoneDocNo", "DocNo");
    {
        // Defers following for both views until the scope ends, without stopping painting.
        plat::ui::DeferredFollowing following{&f.view, gone.get()};
        EXPECT_TRUE(f.view.followingDeferred());
        EXPECT_TRUE(f.view.updatesEnabled()) << "the view still paints";
        for (f.ds->first(); !f.ds->eof(); f.ds->next()) {
        }
        EXPECT_EQ(moves, 0);
        EXPECT_EQ(f.view.currentIndex().row(), 0);
        EXPECT_EQ(f.view.focusedRowIndex(), 2) << "the row the view is to focus";
        // now() follows at once without ending the deferral.
        following.now();
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(f.view.currentIndex().row(), 2);
        // gone is destroyed while still held, and the following move to the first record stays
        // deferred until the scope ends.
        gone.reset();
        f.ds->first();
        EXPECT_EQ(f.view.currentIndex().row(), 2);
    }
    EXPECT_FALSE(f.view.followingDeferred());
    // Leaving the scope follows the pending move, giving the second focus change.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(f.view.currentIndex().row(), 0) << "the end of the deferral follows";
    // Record 2 is row 1.
    f.ds->setRecNo(2);
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(f.view.currentIndex().row(), 1) << "outside a deferral every move is followed";
}

TEST_F(ShownGridTableView, DeferralsNestAndFollowingNowInsideAnUpdateDoesNotRepaint)
{
    // Deferrals nest: only the outermost resume follows the cursor.
    f.view.deferFollowing();
    f.view.deferFollowing();
    f.ds->last();
    f.view.resumeFollowing();
    EXPECT_EQ(f.view.currentIndex().row(), 0) << "an inner deferral's end follows nothing";
    f.view.resumeFollowing();
    EXPECT_EQ(f.view.currentIndex().row(), 2);
    uitest::Flush();

    f.view.beginUpdate();
    // Deferring inside an update: followNow moves the current row, but painting waits for
    // endUpdate.
    f.view.deferFollowing();
    uitest::Flush();
    // The count is reset after the flush, so only paints inside the lock count.
    counter.paints = 0;
    f.ds->first();
    EXPECT_EQ(f.view.currentIndex().row(), 2);
    f.view.followNow();
    EXPECT_EQ(f.view.currentIndex().row(), 0);
    f.view.viewport()->update();
    uitest::Flush();
    EXPECT_EQ(counter.paints, 0) << "the update still holds the painting";
    f.view.resumeFollowing();
    f.view.endUpdate();
    uitest::Flush();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(f.view.currentIndex().row(), 0);
}
