// Edit repository items in a grid: what each one shows and writes.
#include "UiTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/ui/GridTableView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace plat::ui;

namespace {

// Links a table, a data source and a grid view. Members are destroyed in reverse order, so the
// view goes before the source and the table it reads.
struct Grid {
    std::unique_ptr<plat::ClientDataSet> ds;
    plat::DataSource src;
    GridTableView view;

    explicit Grid(std::unique_ptr<plat::ClientDataSet> table) : ds(std::move(table))
    {
        src.setDataSet(ds.get());
        view.setDataSource(&src);
        view.resize(500, 200);
    }
    // Builds the model index of a row under a column from the column's own index, not from its
    // field's position.
    QModelIndex at(int row, GridColumn *c) const { return view.model()->index(row, c->index()); }
    // Reads the stored value straight from the table by record and field, bypassing the view, to
    // check what an editor actually wrote.
    QString value(int record, const char *field) const { return ds->valueAt(record, ds->fieldByName(field)->index()).toString(); }
};

} // namespace

TEST(Editors, CheckBoxWritesTAndF)
{
    Grid g(uitest::MakeTable({"CHECKED", "DOCNO"}, {{"T", "1"}, {"F", "2"}}));
    CheckBoxItem box;
    GridColumn *c = g.view.addColumn("gvMainChecked", "CHECKED");
    c->setProperties(&box);
    g.view.addColumn("gvMainDocNo", "DOCNO")->setEditable(false);
    g.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.view));

    EXPECT_EQ(g.view.displayText(0, 0), QString());           // drawn as a box
    // A click on the box's cell toggles the value with no editor opened. Here row 0 goes from T to
    // F, and row 1 then from F to T.
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.view.visualRect(g.at(0, c)).center());
    EXPECT_EQ(g.value(0, "CHECKED"), QStringLiteral("F"));
    EXPECT_EQ(g.ds->state(), plat::DataSetState::Browse);     // written and posted
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.view.visualRect(g.at(1, c)).center());
    EXPECT_EQ(g.value(1, "CHECKED"), QStringLiteral("T"));
    g.view.setCurrentIndex(g.at(1, c));
    // Space on the current cell toggles it in the same way as a click.
    QTest::keyClick(&g.view, Qt::Key_Space);
    EXPECT_EQ(g.value(1, "CHECKED"), QStringLiteral("F"));

    // A read-only column does not toggle.
    c->setEditable(false);
    // Once the column is read-only, a click leaves the value at F.
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.view.visualRect(g.at(0, c)).center());
    EXPECT_EQ(g.value(0, "CHECKED"), QStringLiteral("F"));
}

TEST(Editors, MemoPopupShowsTheFirstLineAndPostsTheEditedTextAtOnce)
{
    Grid g(uitest::MakeTable({"STATUS"}, {{"No Company Code Found\r\nNo Item Code Found\r\n"}}));
    MemoPopupItem memo;
    memo.setImmediatePost(true);
    GridColumn *c = g.view.addColumn("gvDetailStatus", "STATUS");
    c->setProperties(&memo);
    // With cell hints on, the hint carries the whole value. The cell itself shows only the text
    // before the first line break.
    g.view.setCellHints(true);
    g.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.view));
    EXPECT_EQ(g.view.displayText(0, 0), QStringLiteral("No Company Code Found"));
    EXPECT_EQ(g.view.cellHintAt(g.view.visualRect(g.at(0, c)).center()),
              QStringLiteral("No Company Code Found\r\nNo Item Code Found\r\n"));

    g.view.setCurrentIndex(g.at(0, c));
    // Editing puts an editor widget in the cell. Its tool button opens the popup holding the full
    // text.
    g.view.edit(g.at(0, c));
    QWidget *editor = g.view.indexWidget(g.at(0, c));
    ASSERT_NE(editor, nullptr);
    editor->findChild<QToolButton *>()->click();
    auto *text = editor->findChild<QPlainTextEdit *>();
    ASSERT_NE(text, nullptr);
    // The popup shows line breaks as \n, and the text written back gets \r\n again, so "Ok\n" is
    // stored as "Ok\r\n".
    EXPECT_EQ(text->toPlainText(), QStringLiteral("No Company Code Found\nNo Item Code Found\n"));
    text->setPlainText(QStringLiteral("Ok\n"));
    QPushButton *ok = nullptr;
    for (QPushButton *b : editor->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("OK"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    ok->click();
    // Posted while the editor is still open.
    EXPECT_EQ(g.value(0, "STATUS"), QStringLiteral("Ok\r\n"));
    EXPECT_EQ(g.ds->state(), plat::DataSetState::Browse);
}

TEST(Editors, CurrencyShowsItsDisplayFormat)
{
    // Bcd(123450, 2) means 1234.50. Under these settings it shows with a comma for thousands and
    // two decimals.
    plat::ScopedFormatSettings fs(plat::FormatSettings{});
    CurrencyItem cur;
    struct Case {
        plat::Variant v;
        const char *text;
    };
    const Case cases[] = {
        {plat::Variant(plat::Bcd(123450, 2)), "1,234.50"},
        {plat::Variant(plat::Bcd(-300, 2)), "-3.00"},
        {plat::Variant(0.5), "0.50"},
        {plat::Variant::null(), ""},
    };
    // A plain double gets the same two decimals, and null shows as empty.
    for (const Case &c : cases)
        EXPECT_EQ(cur.displayText(c.v), QString::fromUtf8(c.text)) << c.text;
    // Currency values are right-aligned, like numbers.
    EXPECT_EQ(cur.alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(Editors, DateEditsInItsFormatWithTodayAndClear)
{
    DateItem date;
    EXPECT_EQ(date.displayText(plat::Variant(plat::EncodeDate(2024, 2, 29))), QStringLiteral("29/02/2024"));
    QWidget parent;
    std::unique_ptr<QWidget> e(date.createEditor(&parent));
    date.setEditorValue(e.get(), plat::Variant(plat::EncodeDate(2024, 2, 29)));
    // A value set through setEditorValue does not count as a modification.
    EXPECT_FALSE(date.editorModified(e.get()));
    auto *line = e->findChild<QLineEdit *>();
    EXPECT_EQ(date.editorValue(e.get()), plat::Variant(plat::EncodeDate(2024, 2, 29)));
    line->setText(QStringLiteral("31/02/2024"));
    // A day that does not exist makes editorValue throw EConvertError rather than give null or
    // roll over into March.
    EXPECT_THROW(date.editorValue(e.get()), plat::EConvertError);

    // The tool button opens the picker. The button list is gathered after this click so that it
    // holds the picker's Today and Clear buttons.
    e->findChild<QToolButton *>()->click();
    auto buttons = e->findChildren<QPushButton *>();
    // Returns the first button whose text matches, or nullptr when none does.
    auto find = [&](const char *t) {
        for (QPushButton *b : buttons)
            if (b->text() == QLatin1String(t))
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    ASSERT_NE(find("Today"), nullptr);
    find("Today")->click();
    EXPECT_EQ(date.editorValue(e.get()), plat::Variant(plat::DateTime::today()));
    EXPECT_TRUE(date.editorModified(e.get()));
    e->findChild<QToolButton *>()->click();
    find("Clear")->click();
    // Clear leaves the editor with a null value rather than an empty date.
    EXPECT_TRUE(date.editorValue(e.get()).isNull());
}

TEST(Editors, DropDownListTakesOnlyItsItems)
{
    ComboBoxItem type;
    type.setItems({"String", "Integer", "Date", "Memo", "Icon", "Bitmap", "JPG", "GIF", "Blob"});
    QWidget parent;
    std::unique_ptr<QWidget> e(type.createEditor(&parent));
    auto *combo = qobject_cast<QComboBox *>(e.get());
    ASSERT_NE(combo, nullptr);
    // The list is not editable, so only the nine items can be chosen.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 9);
    type.setEditorValue(e.get(), plat::Variant("Memo"));
    EXPECT_EQ(type.editorValue(e.get()).toString(), QStringLiteral("Memo"));
    EXPECT_FALSE(type.editorModified(e.get()));
    // A value outside the items selects nothing and reads back as null.
    type.setEditorValue(e.get(), plat::Variant("Nothing"));
    EXPECT_TRUE(type.editorValue(e.get()).isNull());
}

TEST(Editors, SpinGivesWholeNumbers)
{
    SpinItem spin;
    QWidget parent;
    std::unique_ptr<QWidget> e(spin.createEditor(&parent));
    // The text "42" is taken as the whole number 42.
    spin.setEditorValue(e.get(), plat::Variant("42"));
    EXPECT_EQ(spin.editorValue(e.get()), plat::Variant(42));
    // Up steps the value by one and counts as a modification.
    QTest::keyClick(e.get(), Qt::Key_Up);
    EXPECT_EQ(spin.editorValue(e.get()), plat::Variant(43));
    EXPECT_TRUE(spin.editorModified(e.get()));
}

TEST(Editors, EditorChosenPerRowAndBlobButton)
{
    Grid g(uitest::MakeTable({"TYPE", "CONTENT"}, {{"String", "plain"}, {"Blob", "bytes"}}));
    MemoItem text;
    BlobItem blob;
    int clicks = 0;
    blob.onButtonClick = [&](int) { ++clicks; };
    g.view.addColumn("cxTVOptionsTYPE", "TYPE");
    GridColumn *content = g.view.addColumn("cxTVOptionsCONTENT", "CONTENT");
    // Chooses the edit item per row from the TYPE column, column 0. A row reading Blob gets the
    // blob item, and every other row gets the memo item.
    content->onGetProperties = [&](GridColumn &col, int row) -> EditRepositoryItem * {
        return col.view()->value(row, 0).toString() == QStringLiteral("Blob") ? static_cast<EditRepositoryItem *>(&blob) : &text;
    };
    EXPECT_EQ(g.view.displayText(0, 1), QStringLiteral("plain"));
    // The blob row shows the placeholder "(BLOB)" instead of its content.
    EXPECT_EQ(g.view.displayText(1, 1), QStringLiteral("(BLOB)"));
    g.view.show();
    g.view.setCurrentIndex(g.at(1, content));
    g.view.edit(g.at(1, content));
    QWidget *editor = g.view.indexWidget(g.at(1, content));
    ASSERT_NE(editor, nullptr);
    // The editor's tool button calls onButtonClick exactly once per click.
    editor->findChild<QToolButton *>()->click();
    EXPECT_EQ(clicks, 1);
    g.view.setCurrentIndex(g.at(0, content));               // leaving writes nothing
    EXPECT_EQ(g.value(1, "CONTENT"), QStringLiteral("bytes"));
}
