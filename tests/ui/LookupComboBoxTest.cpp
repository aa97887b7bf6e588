// The lookup combo box over a shared view definition.
#include "UiTestSupport.h"

#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace plat::ui;

namespace {

// Four customers in code order. Two codes start with 300-B, which the typing test filters for.
const std::vector<QStringList> kCustomers = {
    {"300-A001", "Asterion Mart"}, {"300-B002", "Bellwood"}, {"300-B010", "Brightwater"}, {"400-C001", "Cassia Stores"}};

// The lookup-view form's customers: a view definition that is never shown.
struct Lookup {
    // A CODE and CompanyName table filled with the four customers.
    std::unique_ptr<plat::ClientDataSet> ds = uitest::MakeTable({"CODE", "CompanyName"}, kCustomers);
    plat::DataSource src;
    // The definition the combo boxes read. It is never shown, and each drop-down gets its own
    // popup view over it.
    GridTableView gvARCustomer;
    QString footerSeen;

    Lookup()
    {
        src.setDataSet(ds.get());
        src.setAutoEdit(false);
        gvARCustomer.setDataSource(&src);
        GridColumn *code = gvARCustomer.addColumn("gvARCustomerCode", "CODE");
        code->setCaption("Code");
        code->setWidth(102);
        // Count with no format gives the bare row count, "2" for the filtered popup.
        code->setFooterSummary(SummaryKind::Count);
        GridColumn *name = gvARCustomer.addColumn("gvARCustomerCompanyName", "CompanyName");
        name->setCaption("Company Name");
        name->setWidth(238);
        // Records the filter text of whichever view draws the footer, showing that the popup's
        // filter reaches the handler, and skips the default footer painting.
        name->onCustomDrawFooterCell = [this](GridTableView &view, GridColumn &, FooterCellPaint &cell) {
            footerSeen = view.filterText();
            cell.done = true;
        };
        gvARCustomer.setColumnAutoWidth(true);
        gvARCustomer.setFooterVisible(true);
    }
    // Applies the same lookup settings to any editor's properties. The key field "Code" is matched
    // against CODE, and the code column supplies the edit's text.
    void decorate(LookupComboBoxProperties &p)
    {
        p.setView(&gvARCustomer);
        p.setDropDownSizeable(true);
        p.setDropDownWidth(400);
        p.setKeyFieldNames("Code");
        p.setListFieldItem(gvARCustomer.getColumnByFieldName("Code"));
        // With immediate posting, a choice is posted to the edited record at once.
        p.setImmediatePost(true);
    }
};

} // namespace

TEST(LookupComboBox, TypingFiltersAndEnterTakesTheKey)
{
    Lookup l;
    QWidget window;
    LookupComboBox edProject(&window);
    l.decorate(edProject.properties());
    window.show();
    edProject.setFocus();
    QSignalSpy changed(&edProject, &LookupComboBox::editValueChanged);

    // Typing drops the list down and filters it with case ignored, leaving 300-B002 and 300-B010.
    QTest::keyClicks(edProject.lineEdit(), "300-b");
    ASSERT_TRUE(edProject.droppedDown());
    GridTableView *popup = edProject.popupView();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->filterText(), QStringLiteral("300-b"));
    EXPECT_EQ(popup->rowCount(), 2);
    // The popup's container takes the 400-pixel drop-down width.
    EXPECT_EQ(popup->parentWidget()->width(), 400);
    EXPECT_EQ(popup->getColumnByFieldName("CODE")->footerText(), QStringLiteral("2"));
    // footerSeen is set only when the footer is painted, hence the grab.
    popup->parentWidget()->grab();                       // draws the footer
    EXPECT_EQ(l.footerSeen, QStringLiteral("300-b"));

    // One Down from the first filtered row reaches 300-B010. Return then takes its code, closes
    // the list and emits a single change.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(edProject.droppedDown());
    EXPECT_EQ(edProject.editValue().toString(), QStringLiteral("300-B010"));
    EXPECT_EQ(edProject.text(), QStringLiteral("300-B010"));
    EXPECT_EQ(changed.count(), 1);
    // The shared table's cursor did not move.
    EXPECT_EQ(l.ds->recNo(), 1);
}

TEST(LookupComboBox, PostsTheChosenKeyIntoTheGridAtOnce)
{
    Lookup l;
    // Two documents with empty codes form the grid the combo box edits.
    auto docs = uitest::MakeTable({"DOCNO", "CODE"}, {{"IV-1", ""}, {"IV-2", ""}});
    plat::DataSource dsMain;
    dsMain.setDataSet(docs.get());
    GridTableView gvMain;
    gvMain.setDataSource(&dsMain);
    gvMain.addColumn("gvMainDocNo", "DOCNO")->setEditable(false);
    GridColumn *code = gvMain.addColumn("gvMainCode", "Code");
    LookupComboBoxItem item;
    l.decorate(item.properties());
    // The column edits with a lookup combo box built from the same definition.
    code->setProperties(&item);
    gvMain.resize(400, 200);
    gvMain.show();

    const QModelIndex cell = gvMain.model()->index(1, code->index());
    gvMain.setCurrentIndex(cell);
    gvMain.edit(cell);
    auto *editor = qobject_cast<LookupComboBox *>(gvMain.indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->dropDown();
    // Row 3 of the unfiltered list is Cassia Stores, 400-C001. Immediate posting writes it into
    // document row 1 and leaves the table in Browse state.
    editor->chooseRow(3);
    EXPECT_EQ(docs->valueAt(1, 1).toString(), QStringLiteral("400-C001"));
    EXPECT_EQ(docs->state(), plat::DataSetState::Browse);
}

TEST(LookupComboBox, SeveralEditorsShareOneDefinitionAndFollowAReload)
{
    Lookup l;
    QWidget w1, w2;
    LookupComboBox a(&w1), b(&w2);
    l.decorate(a.properties());
    l.decorate(b.properties());
    w1.show();
    w2.show();
    a.dropDown();
    GridTableView *pa = a.popupView();
    a.closeUp();
    b.dropDown();
    GridTableView *pb = b.popupView();
    b.closeUp();
    // Each editor gets its own popup view over the one definition.
    ASSERT_NE(pa, pb);
    QAbstractItemModelTester tester(pa->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(pa->rowCount(), 4);
    EXPECT_EQ(pb->rowCount(), 4);

    // b holds 300-A001, a code the reload keeps.
    b.setEditValue(plat::Variant("300-A001"));
    // The lists are loaded again (a new packet), with one customer fewer.
    auto reloaded = uitest::MakeTable({"CODE", "CompanyName"}, {{"300-A001", "Asterion Mart"}, {"400-C001", "Cassia Stores"}, {"500-D001", "Dunmore"}});
    // Loading a new packet into the shared table brings both popups to three rows without dropping
    // down again.
    l.ds->setData(reloaded->dataPacket());
    EXPECT_EQ(pa->rowCount(), 3);
    EXPECT_EQ(pb->rowCount(), 3);
    a.dropDown();
    EXPECT_EQ(a.popupView()->displayText(2, 0), QStringLiteral("500-D001"));
    a.closeUp();
    EXPECT_EQ(b.text(), QStringLiteral("300-A001"));
}

TEST(LookupComboBox, TypedTextThatIsACodeTakesItElseGoesBack)
{
    Lookup l;
    QWidget window;
    LookupComboBox ed(&window);
    l.decorate(ed.properties());
    window.show();
    ed.setEditValue(plat::Variant("300-A001"));
    QSignalSpy changed(&ed, &LookupComboBox::editValueChanged);
    // With the list closed, Return in the line edit checks the typed text against the codes.
    ed.closeUp();
    ed.lineEdit()->setText("400-c001");
    // "400-c001" matches 400-C001 with case ignored and is taken.
    QTest::keyClick(ed.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(ed.editValue().toString(), QStringLiteral("400-C001"));
    ed.lineEdit()->setText("nope");
    // Text that is no code is dropped, and both value and text go back to 400-C001.
    QTest::keyClick(ed.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(ed.editValue().toString(), QStringLiteral("400-C001"));
    EXPECT_EQ(ed.text(), QStringLiteral("400-C001"));
    ed.lineEdit()->setText(QString());
    // Empty text clears the value to null.
    QTest::keyClick(ed.lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(ed.editValue().isNull());
    // The two changes are to 400-C001 and to null. Neither the rejected text nor the setEditValue
    // made before the spy counts.
    EXPECT_EQ(changed.count(), 2);
}
