// The options window driven through its handlers, its keys and its grid,
// on store files in a temporary folder; dialogs answered by a script.
#include "framework/KestrovaRoutines.h"
#include "framework/ModalWindow.h"
#include "framework/fmOptionsUnit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/GridTableView.h"
#include "tests/core/FileFaults.h"
#include "tests/framework/OptionsLockWait.h"
#include "tests/framework/OptionWrites.h"
#include "tests/framework/StoreFile.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using fw::TfmOptions;
using plat::DataSetState;

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

struct Stored {
    int seq;
    QString type;
    QString description;
    QByteArray content;
    bool operator==(const Stored &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Stored &s)
{
    return os << s.seq << "/" << s.type.toStdString() << "/" << s.description.toStdString() << "/"
              << s.content.toStdString();
}

class OptionsWindow : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, so the store at `path` starts out missing. The
    // scripted dialogs are installed in place of real ones: every question the window asks is
    // recorded in `asked`, and it is answered from the queued `fileAnswers` and `confirmAnswers`.
    // `dialogs` is a raw pointer into the object that `install` now owns.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("KestrovaMirandelImpOptions");
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
    }
    // Uninstalling the script keeps one test's recorded questions and queued answers from reaching
    // the next test.
    void TearDown() override { plat::Dialogs::install(nullptr); }

    // Replaces whatever is at `path` with the store text for `records`. Tests call this before
    // `Open` so that the window loads these rows.
    void Store(const std::vector<StoreRecord> &records) { writeBytes(path, StoreText(records)); }

    // Shows the window on `file`; its first paint opens the store.
    std::unique_ptr<TfmOptions> Open(const QString &file)
    {
        // Showing the window and then processing events lets its first paint run, and that paint
        // opens the store before the caller checks anything.
        auto w = std::make_unique<TfmOptions>();
        w->lDBXMLFile = file;
        w->show();
        QCoreApplication::processEvents();
        // The model tester checks the grid's model for the rest of the test. In Warning mode a
        // broken model rule is logged without aborting the run. Testers are kept in the fixture,
        // so they live longer than the window they watch.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            w->cxTVOptions->model(), QAbstractItemModelTester::FailureReportingMode::Warning));
        return w;
    }
    std::unique_ptr<TfmOptions> Open() { return Open(path); }

    // Loads the file into a separate data set of its own rather than the window's, so the rows
    // show what really reached the disk. The rows come back in the file's order, which need not be
    // sorted by SEQ.
    std::vector<Stored> InFile(const QString &file) const
    {
        plat::ClientDataSet t;
        t.loadFromFile(file);
        std::vector<Stored> rows;
        for (t.first(); !t.eof(); t.next())
            rows.push_back({t.fieldByName("SEQ")->asInteger(), t.fieldByName("TYPE")->asString(),
                            t.fieldByName("DESCRIPTION")->asString(), t.fieldByName("CONTENT")->asBytes()});
        return rows;
    }
    std::vector<Stored> InFile() const { return InFile(path); }

    // Keeps only the error dialogs, in the order they were asked. Confirmations and file requests
    // are left out, so counts of errors stay stable when a test also answers questions.
    QStringList Errors() const
    {
        QStringList out;
        for (const auto &a : dialogs->asked)
            if (a.kind == "error")
                out << a.text;
        return out;
    }

    // Sends the key to the focused widget when that widget belongs to this window, and to the
    // window itself otherwise, so an F-key reaches an open cell editor first, as a real keypress
    // would. Only a press is sent, with no release.
    static void Key(TfmOptions &w, int key)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != &w)
            target = &w;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    // Clicks the centre of the cell as laid out on screen. The ASSERT fails when the cell has no
    // visible rect; it returns from this helper only, not from the test that called it.
    static void ClickCell(TfmOptions &w, int row, plat::ui::GridColumn *column)
    {
        plat::ui::GridTableView *v = w.cxTVOptions;
        const QRect r = v->visualRect(v->model()->index(row, column->index()));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Reads the named field of the window's current record as text.
    static QString Field(TfmOptions &w, const char *name) { return w.cdsOptions->fieldByName(name)->asString(); }

    QTemporaryDir dir;
    QString path;
    plat::ScriptedDialogs *dialogs = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(OptionsWindow, FirstPaintWithoutAStoreWritesAnEmptyOneAndTheNextOpeningLoadsIt)
{
    {
        // The inner block destroys the first window before `Store` rewrites the file, so the
        // second window loads a file that no window still holds open.
        auto w = Open();
        EXPECT_TRUE(w->cdsOptions->active());
        EXPECT_EQ(w->cdsOptions->recordCount(), 0);
        ASSERT_TRUE(QFileInfo::exists(path));
        // The first paint found no store, so it wrote an empty one; the bytes equal what
        // `StoreText` gives for no records.
        EXPECT_EQ(readBytes(path), StoreText({}));
    }
    Store({{7, "String", "TaxCodeSR", "SR"}});
    auto again = Open();
    EXPECT_EQ(again->cdsOptions->recordCount(), 1);
    EXPECT_EQ(Field(*again, "DESCRIPTION"), "TaxCodeSR");
    // Neither opening asked anything, so making the empty store raised no error.
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(OptionsWindow, TheNavigatorShowsItsNineButtons)
{
    using plat::ui::NavigatorButton;
    auto w = Open();
    plat::ui::GridNavigator *nav = w->cxTVOptions->navigator();
    EXPECT_TRUE(nav->isVisible());
    // Thirteen buttons, each with whether it should be visible. The nine marked true give the test
    // its name; the two page buttons, Insert and Refresh are expected hidden.
    const std::pair<NavigatorButton, bool> buttons[] = {
        {NavigatorButton::First, true},     {NavigatorButton::PriorPage, false}, {NavigatorButton::Prior, true},
        {NavigatorButton::Next, true},      {NavigatorButton::NextPage, false},  {NavigatorButton::Last, true},
        {NavigatorButton::Insert, false},   {NavigatorButton::Append, true},     {NavigatorButton::Delete, true},
        {NavigatorButton::Edit, true},      {NavigatorButton::Post, true},       {NavigatorButton::Cancel, true},
        {NavigatorButton::Refresh, false},
    };
    // The button's number is printed so that a failure names the entry that differed.
    for (const auto &[button, shown] : buttons)
        EXPECT_EQ(nav->button(button)->isVisible(), shown) << int(button);
}

TEST_F(OptionsWindow, ANewRecordTakesTheSmallestFreeNumberAndTypeString)
{
    struct Case {
        const char *name;
        std::vector<int> seqs;
        int expected;
    };
    // With every number from 1 to 99999 already in use, the test expects SEQ 0 for the new record.
    std::vector<int> all(99999);
    for (int i = 0; i < 99999; ++i)
        all[i] = i + 1;
    // Worked cases: with {1,2,4} the smallest missing number is 3; with {1,2,3} there is no gap,
    // so the new record gets one past the highest, 4.
    const Case cases[] = {
        {"empty store", {}, 1},
        {"gap at 3", {1, 2, 4}, 3},
        {"no gap", {1, 2, 3}, 4},
        {"every number taken", all, 0},
    };
    for (const Case &c : cases) {
        std::vector<StoreRecord> records;
        for (int seq : c.seqs)
            records.push_back({seq, "String", QString("K%1").arg(seq), ""});
        // Each case rewrites the store and opens a fresh window. The previous case's window is
        // destroyed at the end of its loop pass.
        Store(records);
        auto w = Open();
        // Append is clicked through the navigator, the user's path, and it must leave the data set
        // in Insert with SEQ and TYPE already filled in.
        w->cxTVOptions->navigator()->click(plat::ui::NavigatorButton::Append);
        EXPECT_EQ(w->cdsOptions->state(), DataSetState::Insert) << c.name;
        EXPECT_EQ(w->cdsOptions->fieldByName("SEQ")->asInteger(), c.expected) << c.name;
        EXPECT_EQ(Field(*w, "TYPE"), "String") << c.name;
    }
}

TEST_F(OptionsWindow, F2OnAnEmptyTableStartsRecordOneAndF3PostsAndSavesIt)
{
    auto w = Open();
    // F2 starts a new record; on an empty table its number is 1.
    Key(*w, Qt::Key_F2);
    ASSERT_EQ(w->cdsOptions->state(), DataSetState::Insert);
    EXPECT_EQ(w->cdsOptions->fieldByName("SEQ")->asInteger(), 1);
    w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("UOM_Cases");
    // F3 posts the record, and the post also saves it, so reading the file straight away already
    // shows it, with TYPE "String" and empty content.
    Key(*w, Qt::Key_F3);
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "UOM_Cases", ""}}));
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(OptionsWindow, WhatIsTypedIntoAnOpenEditorIsPostedByF3AndSavedOnClosing)
{
    Store({{1, "String", "TaxCodeSR", "SR"}, {2, "String", "TaxCodeZRL", "ZRL"}});
    auto w = Open();
    // Making the window active lets focus move into it, so `focusWidget` returns the editor that
    // the grid opens.
    QApplication::setActiveWindow(w.get());
    plat::ui::GridTableView *v = w->cxTVOptions;
    v->setFocus();
    const auto typeInto = [&](int row, const QString &text) {
        v->setFocusedRow(row);
        v->setFocusedColumn(w->cxTVOptionsDESCRIPTION);
        // Opening the editor moves focus into it. The ASSERT_NE below checks that an editor widget
        // now has focus instead of the view.
        v->edit(v->currentIndex());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, v);
        // Ctrl+A selects the cell's old text so that the typed text replaces it rather than being
        // added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    };
    typeInto(0, "TaxCodeSR6");
    // F3 reaches the open editor first; posting takes the editor's text, and the post saves it.
    Key(*w, Qt::Key_F3);
    EXPECT_EQ(InFile()[0], (Stored{1, "String", "TaxCodeSR6", "SR"}));

    typeInto(1, "TaxCodeZRL0");
    // The second edit is still open in its editor when Commit is pressed. Closing posts it and
    // saves, and then hides the window.
    w->BtnCommit->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(InFile()[1], (Stored{2, "String", "TaxCodeZRL0", "ZRL"}));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join("|").toStdString();
}

TEST_F(OptionsWindow, ContentOutsideTheCodePageIsRefusedAndItsEditStaysOpen)
{
    Store({{1, "String", "TaxCodeSR", "SST"}});
    const std::vector<Stored> before = InFile();
    auto w = Open();
    QApplication::setActiveWindow(w.get());
    plat::ui::GridTableView *v = w->cxTVOptions;
    // The exact refusal text the window must show for content holding this character.
    const QString refusal = QStringLiteral(
        "The value of field 'Content' holds characters that the Windows-1252 code page cannot store: \u03A9");

    // Written through the model, as the grid writes a cell.
    QAbstractItemModel *model = v->model();
    // A write through the model is refused with false, and it shows the refusal once. The field
    // keeps "SST" and the data set stays in Browse, so a refused write does not even start an
    // edit.
    EXPECT_FALSE(model->setData(model->index(0, w->cxTVOptionsCONTENT->index()), QStringLiteral("SST-\u03A9")));
    EXPECT_EQ(Errors(), QStringList{refusal});
    EXPECT_EQ(Field(*w, "CONTENT"), "SST");
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);

    // Typed into the cell: every way of finishing the edit shows why it is
    // refused and leaves the editor open with the text.
    v->setFocus();
    v->setFocusedRow(0);
    v->setFocusedColumn(w->cxTVOptionsCONTENT);
    v->edit(v->currentIndex());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, v);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("SST-"));
    // The character is sent as a key event that carries it only as its text, with no key code.
    QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u03A9"));
    QApplication::sendEvent(editor, &omega);
    // Three ways of finishing the edit are tried in turn: F3, the Commit button, and the delegate
    // closing the editor with a submit.
    Key(*w, Qt::Key_F3);
    w->BtnCommit->click();
    emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    // The refusal is told once for the value typed; it is not offered again
    // until it changes.
    EXPECT_EQ(Errors(), QStringList(2, refusal));
    // The refused submit kept Commit from closing the window.
    EXPECT_TRUE(w->isVisible());
    const QPointer<QWidget> open(editor);
    // Flushing deferred deletes would destroy an editor that had been scheduled for deletion; the
    // QPointer then shows that the editor still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(InFile(), before);

    // Backspace removes the refused character, and "O" makes the value "SST-O", which F3 posts and
    // saves with no new error.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("O"));
    Key(*w, Qt::Key_F3);
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "TaxCodeSR", "SST-O"}}));
    EXPECT_EQ(Errors().size(), 2);
}

TEST_F(OptionsWindow, F3WithNoRecordBeingEditedShowsTheTablesError)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    auto w = Open();
    // F3 with nothing in edit or insert passes the data set's own error text on unchanged.
    Key(*w, Qt::Key_F3);
    EXPECT_EQ(Errors(), QStringList{"Dataset not in edit or insert mode"});
}

TEST_F(OptionsWindow, F5PostsAChangedRecordAndDropsAnUntouchedNewOne)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    auto w = Open();
    // The edit is made on the data set directly; F5 posts it, which also saves it.
    w->cdsOptions->edit();
    w->cdsOptions->fieldByName("CONTENT")->setAsString("SR6");
    Key(*w, Qt::Key_F5);
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "TaxCodeSR", "SR6"}}));

    // A record appended and left untouched is dropped by F5, not posted, so the count stays at 1
    // and no error is shown.
    w->cdsOptions->append();
    Key(*w, Qt::Key_F5);
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);
    EXPECT_EQ(w->cdsOptions->recordCount(), 1);
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(OptionsWindow, TheContentEditorFollowsTheRowsType)
{
    struct Case {
        QString type;
        const char *drawn;
        const char *edited;
    };
    // Each type names the editor the row is drawn with and the editor it is edited with. Icon and
    // Blob use the Blob editor for both. Integer, Date and Memo are drawn as String but edited
    // with their own editor. Bitmap, JPG, GIF, an empty type and lowercase "blob" use String for
    // both, so the type is matched case for case.
    const Case cases[] = {
        {"Integer", "String", "Integer"}, {"Date", "String", "Date"},   {"String", "String", "String"},
        {"Memo", "String", "Memo"},       {"Icon", "Blob", "Blob"},     {"Blob", "Blob", "Blob"},
        {"Bitmap", "String", "String"},   {"JPG", "String", "String"},  {"GIF", "String", "String"},
        {"", "String", "String"},         {"blob", "String", "String"},
    };
    std::vector<StoreRecord> records;
    int seq = 0;
    // SEQ runs from 1 to 11 in case order, so the grid row index equals the index of the case.
    for (const Case &c : cases)
        records.push_back({++seq, c.type, QString("Option%1").arg(seq), "1"});
    Store(records);
    auto w = Open();
    const std::map<QString, plat::ui::EditRepositoryItem *> items = {
        {"String", w->cxEditRepositoryString}, {"Integer", w->cxEditRepositoryInteger},
        {"Date", w->cxEditRepositoryDate},     {"Memo", w->cxEditRepositoryMemo},
        {"Blob", w->cxEditRepositoryBlob},
    };
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case &c = cases[row];
        w->cxTVOptions->setFocusedRow(row);
        EXPECT_EQ(w->cxTVOptionsCONTENT->propertiesForRow(row), items.at(c.drawn)) << c.type.toStdString();
        EXPECT_EQ(w->cxTVOptionsCONTENT->propertiesForEdit(row), items.at(c.edited)) << c.type.toStdString();
    }
}

TEST_F(OptionsWindow, IntegerAndDateEditorsStoreTheirValuesAsText)
{
    auto w = Open();
    // `parent` owns the editors made below, and they are destroyed with it at the end of the test.
    QWidget parent;
    plat::ui::EditRepositoryItem *integer = w->cxEditRepositoryInteger;
    QWidget *spin = integer->createEditor(&parent);
    // Values arrive as bytes; the editors hand them back as QString, so the store keeps the text
    // it was given.
    integer->setEditorValue(spin, plat::Variant(QByteArray("41")));
    EXPECT_EQ(integer->editorValue(spin), plat::Variant(QString("41")));

    plat::ui::EditRepositoryItem *date = w->cxEditRepositoryDate;
    QWidget *dateEditor = date->createEditor(&parent);
    date->setEditorValue(dateEditor, plat::Variant(QByteArray("31/12/2025")));
    EXPECT_EQ(date->editorValue(dateEditor), plat::Variant(QString("31/12/2025")));
    // The date's display text is the stored text, unchanged.
    EXPECT_EQ(date->displayText(plat::Variant(QByteArray("31/12/2025"))), "31/12/2025");
}

TEST_F(OptionsWindow, AMemoOptionWrittenByAnImportWindowShowsItsRichTextSource)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    // The option written for the import window is the store's second record, so it shows in row 1
    // of the grid.
    fw::WriteOption(path, "LastProject", plat::Variant("ALPHA"), "Memo");
    auto w = Open();
    const QString shown = w->cxTVOptions->displayText(1, w->cxTVOptionsCONTENT->index());
    // The Memo content is shown as its rich text source, not as plain text; the value "ALPHA"
    // appears inside that source.
    EXPECT_TRUE(shown.startsWith("{\\rtf")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("ALPHA"));
}

TEST_F(OptionsWindow, TheIconRowMakesTheGridReadOnlyUntilAnotherRowIsClicked)
{
    // Rows 0 and 2 both have type Icon, but only row 0 has the exact description "Icon"; row 1 has
    // "icon", in lower case.
    Store({{1, "Icon", "Icon", "ICO"}, {2, "String", "icon", "x"}, {3, "Icon", "Logo", "LOGO"}});
    auto w = Open();
    const QString picture = dir.filePath("picture.ico");
    // The length 9 is given explicitly because the literal begins with a zero byte.
    writeBytes(picture, QByteArray("\x00\x01picture", 9));

    // A click on the row described "Icon" turns the grid's editing off. The blob button then does
    // nothing: the content stays "ICO", no dialog is asked, and the queued file answer is never
    // taken.
    ClickCell(*w, 0, w->cxTVOptionsDESCRIPTION);
    EXPECT_FALSE(w->cxTVOptions->editing());
    dialogs->fileAnswers.push_back(picture);
    w->cxEditRepositoryBlob->onButtonClick(0);
    EXPECT_EQ(w->cdsOptions->fieldByName("CONTENT")->asBytes(), QByteArray("ICO"));
    EXPECT_TRUE(dialogs->asked.empty());

    // Moving the focused row in code, as the keyboard would, leaves editing off.
    w->cxTVOptions->setFocusedRow(1);      // the keyboard does not change the setting
    EXPECT_FALSE(w->cxTVOptions->editing());
    ClickCell(*w, 1, w->cxTVOptionsSEQ);    // only the exact description protects
    // A mouse click on any other row turns editing back on.
    EXPECT_TRUE(w->cxTVOptions->editing());

    ClickCell(*w, 2, w->cxTVOptionsCONTENT);
    EXPECT_TRUE(w->cxTVOptions->editing());
    // On row 2 the button takes the queued answer and loads the picture's bytes into CONTENT,
    // leaving the record in Edit.
    w->cxEditRepositoryBlob->onButtonClick(0);
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Edit);
    EXPECT_EQ(w->cdsOptions->fieldByName("CONTENT")->asBytes(), QByteArray("\x00\x01picture", 9));
}

TEST_F(OptionsWindow, TheBlobButtonAsksForAFileAndACancelChangesNothing)
{
    Store({{1, "Blob", "Logo", "OLD"}});
    auto w = Open();
    // No file answer is queued, so the open request gets no answer, which the test treats as a
    // cancel: the request is recorded and nothing else changes.
    w->cxEditRepositoryBlob->onButtonClick(0);
    ASSERT_EQ(dialogs->asked.size(), 1u);
    const plat::OpenFileRequest &r = dialogs->asked[0].request;
    EXPECT_EQ(dialogs->asked[0].kind, "open");
    // The request's settings are checked field by field as the window passes them to the dialog.
    EXPECT_EQ(r.title, "Save As...");
    EXPECT_EQ(r.filter, "All File|*.*");
    EXPECT_EQ(r.defaultExt, "*.*");
    EXPECT_EQ(r.initialDir, ".");
    EXPECT_EQ(r.fileName, "");
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);
    EXPECT_EQ(w->cdsOptions->fieldByName("CONTENT")->asBytes(), QByteArray("OLD"));
}

TEST_F(OptionsWindow, AnUnreadableBlobFileLeavesTheRecordInEditWithItsFormerContent)
{
    Store({{1, "Blob", "Logo", "OLD"}});
    auto w = Open();
    const QString missing = dir.filePath("gone.bin");
    // A file that does not exist is chosen.
    dialogs->fileAnswers.push_back(missing);
    w->cxEditRepositoryBlob->onButtonClick(0);
    ASSERT_EQ(Errors().size(), 1);
    // The error names the path in the platform's native separators.
    EXPECT_TRUE(Errors()[0].startsWith("Cannot open file \"" + QDir::toNativeSeparators(missing) + "\"."))
        << Errors()[0].toStdString();
    // The record was put into Edit before the read failed, and it keeps its former content.
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Edit);
    EXPECT_EQ(w->cdsOptions->fieldByName("CONTENT")->asBytes(), QByteArray("OLD"));
}

// A close that changed nothing must not put back what another writer has
// replaced meanwhile, so it writes nothing at all.
TEST_F(OptionsWindow, ClosingWithoutAChangeLeavesTheFileAsItIs)
{
    // Removing the line breaks and double spaces gives bytes that differ from anything the window
    // would write. If the bytes are still equal afterwards, no save took place.
    QByteArray compact = StoreText({{2, "String", "UOM_Cases", "CTN"}});
    compact.replace("\r\n", "").replace("  ", "");
    writeBytes(path, compact);
    auto w = Open();
    w->BtnCommit->click();
    EXPECT_FALSE(w->isVisible());
    // The window still returns Accepted even though nothing was written.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(readBytes(path), compact);
}

// Another instance of the program (another user of the installation) writes
// an option while the window is open; the window's saves keep it.
TEST_F(OptionsWindow, TheWindowsSavesKeepTheRecordsThatAnotherProcessWroteMeanwhile)
{
    // The record that the other process adds; it takes SEQ 3 in every case.
    const Stored other{3, "String", "Other1", "value of Other1"};
    const struct {
        const char *name;
        std::function<void(TfmOptions &)> edit;
        std::vector<Stored> expected;
    } cases[] = {
        {"closed without an edit", [](TfmOptions &) {},
         {{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "CTN"}, other}},
        {"another record edited",
         [](TfmOptions &w) {
             w.cdsOptions->setRecNo(2);
             w.cdsOptions->edit();
             w.cdsOptions->fieldByName("CONTENT")->setAsBytes("BOX");
             w.cdsOptions->post();
         },
         {{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "BOX"}, other}},
        {"a new record whose number the other process took",
         [](TfmOptions &w) {
             w.cxTVOptions->navigator()->click(plat::ui::NavigatorButton::Append);
             // The window computes 3 from its own rows, which do not include the other process's
             // record. The saved file then expects the window's record to be renumbered 4, because
             // 3 is taken.
             EXPECT_EQ(w.cdsOptions->fieldByName("SEQ")->asInteger(), 3) << "the window's own next number";
             w.cdsOptions->fieldByName("DESCRIPTION")->setAsString("Mine");
             w.cdsOptions->post();
         },
         {{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "CTN"}, other, {4, "String", "Mine", ""}}},
        {"a record deleted",
         [](TfmOptions &w) {
             w.cxTVOptions->setFocusedRow(0);
             // Deleting row 0 removes SEQ 1 from the file at the save, while the other process's
             // record is kept.
             ASSERT_TRUE(w.cxTVOptions->deleteFocusedRow());
         },
         {{2, "String", "UOM_Cases", "CTN"}, other}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Store({{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "CTN"}});
        auto w = Open();
        QProcess writer;
        // The helper process is started in write mode and writes only after it reads "go"; the
        // test waits up to 30 seconds for it. When its exit code is not 0, its standard error is
        // printed with the failure.
        ASSERT_TRUE(StartOptionWrites(writer, {"write", path, "Other", "1"}));
        writer.write("go\n");
        ASSERT_TRUE(writer.waitForFinished(30000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();

        c.edit(*w);
        // Events are processed so that any work queued by the edit runs before Commit.
        QCoreApplication::processEvents();
        w->BtnCommit->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(InFile(), c.expected);
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(" | ").toStdString();
    }
}

// The grid moves on by row number after a post that saved: it takes the
// saved store, with the other writers' records, once the event is through.
TEST_F(OptionsWindow, AfterASaveTheGridShowsTheStoreAsSaved)
{
    Store({{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "CTN"}});
    auto w = Open();
    fw::WriteOption(path, "Other", plat::Variant("o"), "String");
    w->cdsOptions->append();
    w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("Mine");
    w->cdsOptions->post();
    // Right after the post the grid still holds only the window's own three rows; the saved store
    // is taken in once the event loop runs.
    EXPECT_EQ(testsupport::column(*w->cdsOptions, "SEQ"), (QStringList{"1", "2", "3"})) << "until the post is through";
    w->cdsOptions->setRecNo(3);
    QCoreApplication::processEvents();
    // After the reload the other writer's record has SEQ 3, and "Mine" has been renumbered from 3
    // to 4.
    EXPECT_EQ(testsupport::column(*w->cdsOptions, "SEQ"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(testsupport::column(*w->cdsOptions, "DESCRIPTION"), (QStringList{"TaxCodeSR", "UOM_Cases", "Other", "Mine"}));
    EXPECT_EQ(Field(*w, "DESCRIPTION"), "Mine") << "the cursor stays on its record";

    // The record renumbered at the save is the one that a later edit changes.
    w->cdsOptions->edit();
    // The edit follows the record, not its old number: it changes SEQ 4 and leaves the other
    // writer's record alone.
    w->cdsOptions->fieldByName("CONTENT")->setAsBytes("m");
    w->cdsOptions->post();
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "TaxCodeSR", "SR"}, {2, "String", "UOM_Cases", "CTN"},
                                             {3, "String", "Other", "o"}, {4, "String", "Mine", "m"}}));
}

// A move off an edited record posts it, and so saves, before the move goes on
// by row number: the saved store, whose other writer's record comes between,
// must not turn the move to another record.
TEST_F(OptionsWindow, AMoveThatPostsAndSavesEndsOnTheRecordItWentTo)
{
    // SEQ 2 is free, so the other writer's record takes 2 and falls between A and C.
    Store({{1, "String", "A", "a"}, {3, "String", "C", "c"}});
    auto w = Open();
    fw::WriteOption(path, "Other", plat::Variant("o"), "String");
    w->cdsOptions->setRecNo(1);
    w->cdsOptions->edit();
    w->cdsOptions->fieldByName("CONTENT")->setAsBytes("a2");
    // Moving while in Edit posts and saves first, and only then moves by row number. The current
    // record must still be C, not the record that the saved store has in second place.
    w->cdsOptions->setRecNo(2);
    EXPECT_EQ(Field(*w, "DESCRIPTION"), "C");
    QCoreApplication::processEvents();
    // After events run, the grid lists the saved store by number, while the file expects C before
    // Other, in the order the records were written.
    EXPECT_EQ(testsupport::column(*w->cdsOptions, "DESCRIPTION"), (QStringList{"A", "Other", "C"}));
    EXPECT_EQ(Field(*w, "DESCRIPTION"), "C");
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "A", "a2"}, {3, "String", "C", "c"}, {2, "String", "Other", "o"}}));
}

// Until the grid shows the saved store, its new record still carries the
// number it had; a later change of it goes to the record the file numbers
// anew, never to the other writer's record.
TEST_F(OptionsWindow, ARenumberedRecordChangedBeforeTheGridShowsTheSavedStoreChangesItself)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    auto w = Open();
    fw::WriteOption(path, "Other", plat::Variant("o"), "String");
    w->cdsOptions->append();
    w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("Mine");
    w->cdsOptions->post();
    // "Mine" still shows SEQ 2 here, the same number that the other writer's record has in the
    // file.
    w->cdsOptions->setRecNo(2);
    ASSERT_EQ(Field(*w, "SEQ"), "2") << "the number the window gave it";
    w->cdsOptions->edit();
    w->cdsOptions->fieldByName("CONTENT")->setAsBytes("m");
    // Because the grid has not reloaded, the file expects "Mine" under SEQ 3 with the new content,
    // and the other writer's SEQ 2 record unchanged.
    w->cdsOptions->post();
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "TaxCodeSR", "SR"}, {2, "String", "Other", "o"},
                                             {3, "String", "Mine", "m"}}));
}

// A writer that holds the lock keeps the window's save from writing; the
// window says so and keeps the change for the next save.
TEST_F(OptionsWindow, ASaveThatCannotHaveTheLockWritesNothingAndSaysSo)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = readBytes(path);
    auto w = Open();
    // The lock file sits beside the store in the folder's canonical path, with a leading dot on
    // its name. The holder process keeps the lock until its input is closed.
    const QString lockFile = QFileInfo(dir.path()).canonicalFilePath() + "/.KestrovaMirandelImpOptions.lock";
    QProcess holder;
    ASSERT_TRUE(StartOptionWrites(holder, {"hold", lockFile}));
    // The scope guard puts back the lock wait that was set before, even when an ASSERT ends the
    // test early. The 200 ms set below appears as "0.2 seconds" in the error message.
    const auto restore = qScopeGuard([saved = fw::OptionsLockWait()] { fw::SetOptionsLockWaitForTests(saved); });
    fw::SetOptionsLockWaitForTests(std::chrono::milliseconds(200));

    w->cdsOptions->edit();
    w->cdsOptions->fieldByName("CONTENT")->setAsBytes("S1");
    w->cxTVOptions->navigator()->click(plat::ui::NavigatorButton::Post);
    ASSERT_EQ(Errors().size(), 1);
    // The expected message names both the store file and the lock file, and states that nothing
    // was written.
    EXPECT_EQ(Errors()[0], QString("Cannot create file \"%1\". Could not take the lock \"%2\" within 0.2 seconds; "
                                   "nothing was written.")
                               .arg(path, lockFile));
    EXPECT_EQ(readBytes(path), before);

    // After the failed save on Commit the user answers no, so the window stays open and the change
    // is kept; a second error is counted.
    dialogs->confirmAnswers.push_back(false);
    w->BtnCommit->click();
    EXPECT_TRUE(w->isVisible()) << "the user kept the window";
    EXPECT_EQ(Errors().size(), 2);
    EXPECT_EQ(readBytes(path), before);

    // Closing the holder's input releases the lock, so the next Commit saves the change that was
    // kept and the window closes.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    w->BtnCommit->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "TaxCodeSR", "S1"}}));
}

TEST_F(OptionsWindow, ADeletionReachesTheFileWithTheNextSave)
{
    Store({{1, "String", "A", "a"}, {2, "String", "B", "b"}, {3, "String", "C", "c"}});
    auto w = Open();
    w->cxTVOptions->setFocusedRow(1);
    // The deletion is not yet in the file, which still has three rows; it is written when the
    // window closes.
    ASSERT_TRUE(w->cxTVOptions->deleteFocusedRow());
    EXPECT_EQ(InFile().size(), 3u);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "A", "a"}, {3, "String", "C", "c"}}));

    auto again = Open();
    again->cxTVOptions->setFocusedRow(0);
    // In the second window row 0 is A. The appended record then gets SEQ 1, the smallest free
    // number now that only 3 remains, and the file expects it after C.
    ASSERT_TRUE(again->cxTVOptions->deleteFocusedRow());
    again->cdsOptions->append();
    again->cdsOptions->fieldByName("DESCRIPTION")->setAsString("D");
    again->cdsOptions->post();
    EXPECT_EQ(InFile(), (std::vector<Stored>{{3, "String", "C", "c"}, {1, "String", "D", ""}}));
}

// The window makes a missing store under the lock too, so that it never
// replaces one that another instance made meanwhile.
TEST_F(OptionsWindow, AMissingStoreIsMadeOnlyUnderTheLock)
{
    // The lock is taken before the window opens, so the first paint cannot make the missing store
    // and writes no file at all.
    const QString lockFile = QFileInfo(dir.path()).canonicalFilePath() + "/.KestrovaMirandelImpOptions.lock";
    QProcess holder;
    ASSERT_TRUE(StartOptionWrites(holder, {"hold", lockFile}));
    const auto restore = qScopeGuard([saved = fw::OptionsLockWait()] { fw::SetOptionsLockWaitForTests(saved); });
    fw::SetOptionsLockWaitForTests(std::chrono::milliseconds(200));
    {
        auto w = Open();
        ASSERT_EQ(Errors().size(), 1);
        EXPECT_EQ(Errors()[0], QString("Cannot create file \"%1\". Could not take the lock \"%2\" within 0.2 seconds; "
                                       "nothing was written.")
                                   .arg(path, lockFile));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    // With the lock released, the next opening makes the empty store; the error count stays at the
    // one error from the first window.
    auto again = Open();
    EXPECT_EQ(readBytes(path), StoreText({}));
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(OptionsWindow, AnEmptyStoreThatCannotBeWrittenShowsTheErrorOnEverySave)
{
    // The folder does not exist, so every save on this path fails.
    const QString unwritable = dir.filePath("no-such-folder/KestrovaMirandelImpOptions");
    auto w = Open(unwritable);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("Cannot create file")) << Errors()[0].toStdString();
    // Even though the empty store could not be written, the data set is active and the window is
    // shown, so the user can still work.
    EXPECT_TRUE(w->cdsOptions->active());
    EXPECT_TRUE(w->isVisible());

    w->cdsOptions->append();
    w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("TaxCodeSR");
    // The posted record stays in memory as the only row, with a second error and still no file.
    Key(*w, Qt::Key_F3);
    EXPECT_EQ(Errors().size(), 2);
    EXPECT_EQ(w->cdsOptions->recordCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST_F(OptionsWindow, AFailedSaveAfterAPostKeepsTheRecordForTheNextSave)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    const QString file = dir.filePath("store/KestrovaMirandelImpOptions");
    writeBytes(file, StoreText({{1, "String", "A", "a"}}));
    auto w = Open(file);
    // The folder is removed after the window opened, so the next save has nowhere to write.
    ASSERT_TRUE(QDir(dir.filePath("store")).removeRecursively());

    w->cdsOptions->append();
    w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("B");
    w->cxTVOptions->navigator()->click(plat::ui::NavigatorButton::Post);
    // The post itself completes, and the record stays in the grid, even though its save failed.
    EXPECT_EQ(Errors().size(), 1);
    EXPECT_EQ(w->cdsOptions->state(), DataSetState::Browse);
    EXPECT_EQ(w->cdsOptions->recordCount(), 2);

    // Once the folder exists again, closing saves both records; B has SEQ 2.
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(InFile(file), (std::vector<Stored>{{1, "String", "A", "a"}, {2, "String", "B", ""}}));
}

TEST_F(OptionsWindow, ASaveOnAFullDiskShowsTheReasonAndLeavesTheFileWhole)
{
    Store({{1, "String", "A", "a"}});
    const QByteArray before = readBytes(path);
    auto w = Open();
    {
        // While `full` is alive, file writes fail with ENOSPC; the error text ends with the
        // system's reason for that code.
        FileFault full(FileStep::Write, ENOSPC);
        w->cdsOptions->append();
        w->cdsOptions->fieldByName("DESCRIPTION")->setAsString("B");
        w->cxTVOptions->navigator()->click(plat::ui::NavigatorButton::Post);
    }
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors()[0], QString("Cannot create file \"%1\". No space left on device").arg(path));
    // The failed write left the old file whole, byte for byte.
    EXPECT_EQ(readBytes(path), before);

    // With `full` gone, closing saves the record kept from the failed post.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(InFile(), (std::vector<Stored>{{1, "String", "A", "a"}, {2, "String", "B", ""}}));
}

TEST_F(OptionsWindow, AFailedSaveOnClosingKeepsTheWindowOpenUnlessTheUserLetsItGo)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    const QString file = dir.filePath("store/KestrovaMirandelImpOptions");
    writeBytes(file, StoreText({{1, "String", "A", "a"}}));
    auto w = Open(file);
    // A deletion waits for the next save.
    ASSERT_TRUE(w->cxTVOptions->deleteFocusedRow());
    ASSERT_TRUE(QDir(dir.filePath("store")).removeRecursively());

    // The save on Commit fails and the user answers no, so the window stays open.
    dialogs->confirmAnswers.push_back(false);
    w->BtnCommit->click();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("Cannot create file")) << Errors()[0].toStdString();

    // This time the user answers yes, so the window closes even though its save fails again, which
    // adds a second error.
    dialogs->confirmAnswers.push_back(true);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Errors().size(), 2);
}

TEST_F(OptionsWindow, AStoreThatCannotBeLoadedIsShownAsAnErrorAndNeverWritten)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Renaming the TYPE field to KIND gives a packet that still loads but lacks a field the window
    // needs.
    QByteArray otherFields = StoreText({});
    otherFields.replace("attrname=\"TYPE\"", "attrname=\"KIND\"");
    const Case cases[] = {
        {"not a data packet", "this is not a data packet"},
        {"a packet with other fields", otherFields},
    };
    for (const Case &c : cases) {
        // Clearing the record per case keeps each case's error count its own.
        dialogs->asked.clear();
        writeBytes(path, c.bytes);
        auto w = Open();
        ASSERT_EQ(Errors().size(), 1) << c.name;
        EXPECT_TRUE(Errors()[0].contains("left as it is")) << c.name;
        // Either case leaves the window marked damaged, with an inactive data set and one error
        // saying the file is left as it is.
        EXPECT_TRUE(w->storeDamaged()) << c.name;
        EXPECT_FALSE(w->cdsOptions->active()) << c.name;
        // Commit closes the window without saving and without a second error, and the file keeps
        // its bytes.
        w->BtnCommit->click();
        EXPECT_FALSE(w->isVisible()) << c.name;
        EXPECT_EQ(readBytes(path), c.bytes) << c.name;
        EXPECT_EQ(Errors().size(), 1) << c.name;
    }
}

TEST_F(OptionsWindow, ShowOptionsRunsTheWindowOnTheFileAndFreesIt)
{
    QPointer<QDialog> seen;
    QString file;
    // The modal runner is swapped for one that records the dialog and its file, shows it so the
    // first paint runs, and presses Commit. The previous runner is returned and is put back after
    // the call.
    const fw::ModalRunner before = fw::SetModalRunner([&](QDialog &d) {
        seen = &d;
        auto *w = qobject_cast<TfmOptions *>(&d);
        file = w ? w->lDBXMLFile : QString();
        d.show();
        QCoreApplication::processEvents();
        w->BtnCommit->click();
        return d.result();
    });
    fw::ShowOptions(path);
    fw::SetModalRunner(before);
    EXPECT_EQ(file, path);
    // The pointer is null afterwards, so `ShowOptions` destroyed the window once it finished; the
    // first paint had written the empty store.
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(readBytes(path), StoreText({}));
}

} // namespace
