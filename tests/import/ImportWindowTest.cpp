// The import windows driven offscreen inside a real main window, on the
// stand-in's demo company in a scratch folder, with scripted file prompts.
#include "ImportTestLines.h"

#include "bizapp/BizApp.h"
#include "framework/KestrovaRoutines.h"
#include "import/DocumentTypes.h"
#include "import/ImportWindow.h"
#include "import/fmSLIV1Unit.h"
#include "import/fmSLIVUnit.h"
#include "ProgramEnvironment.h"
#include "platform/automation/Automation.h"
#include "platform/core/Regional.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/BarListWindows.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"
#include "tests/core/FileFaults.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using imp::Layout;
using imptest::DetailFields;
using imptest::HeaderFields;
using testsupport::column;
using testsupport::settle;
using testsupport::writeLines;

namespace {

// Both paths come from build-time macros. The options store is copied fresh for each test in
// SetUp.
const QString kSamples = QStringLiteral(KESTROVA_SAMPLES_DIR);
const QString kStartingStore = QStringLiteral(KESTROVA_SOURCE_DIR "/Common/KestrovaMirandelImpOptions");

// Registers the program environment once for the whole test binary. The pointer is kept only so
// the registration runs during static initialisation.
const auto *const g_shell = ::testing::AddGlobalTestEnvironment(new imptest::ProgramEnvironment);

class ImportWindow : public ::testing::Test {
protected:
    // Each test gets its own copy of the options store in a temporary folder, so option writes
    // never touch the starting file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = dir.filePath("KestrovaMirandelImpOptions");
        ASSERT_TRUE(QFile::copy(kStartingStore, store));
        // The copy is made readable and writable by its owner whatever the source's permissions,
        // because several tests write options into it.
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        // The main window reads and writes options at this copy, and windows opened later take
        // their sOptionPath from it.
        fmMain->sOptionPath = store;
        // Ownership of the scripted dialogs moves to install. The fixture keeps only a raw
        // pointer, used to set answers and read messages.
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
    }
    void TearDown() override
    {
        // Windows are closed and the queue settled before the dialogs are removed, so prompts
        // raised while closing still reach the scripted dialogs.
        fmMain->dxbb_CloseAllClick();
        settle();
        plat::Dialogs::install(nullptr);
    }

    // Runs the menu handler through the member pointer and returns the active MDI child as an
    // import window. EXPECT rather than ASSERT is used because the function returns a value, so
    // callers check for null themselves.
    TImportWindow *open(void (TfmMain::*handler)())
    {
        (fmMain->*handler)();
        auto *w = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Answers the two file prompts and runs "&Get File".
    void load(TImportWindow *w, const QString &header, const QString &detail)
    {
        // The answers are used in order: the header prompt takes the first and the detail prompt
        // the second.
        dialogs->fileAnswers = {header, detail};
        w->btnGetFile->click();
    }
    void loadSamples(TImportWindow *w)
    {
        // The samples sit in a "new" or "old" subfolder according to the window's layout.
        const QString dir = w->layout() == Layout::New ? "new" : "old";
        load(w, kSamples + "/" + dir + "/SLHDR.csv", kSamples + "/" + dir + "/SLDTL.csv");
    }

    // Number formatting uses a full stop for as long as the fixture lives.
    plat::ScopedFormatSettings settings{testsupport::fullStopSettings()};
    QTemporaryDir dir;
    QString store;
    plat::ScriptedDialogs *dialogs = nullptr;
};

TEST_F(ImportWindow, MenusOpenWindowsWithTheirContext)
{
    struct Case {
        void (TfmMain::*handler)();
        Layout layout;
        const char *caption, *bizType, *customerTable;
    };
    // Six handlers: three document types in each of the two layouts. Sales orders have an empty
    // customer table.
    const Case cases[] = {
        {&TfmMain::dxbbSLSO1Click, Layout::Old, "Sales Order 1 - Old...", "SL_SO", ""},
        {&TfmMain::dxbb_SLIV1Click, Layout::Old, "Invoice 1 - Old...", "SL_IV", "AR_IV"},
        {&TfmMain::dxbb_SLCN1Click, Layout::Old, "Credit Note 1 - Old...", "SL_CN", "AR_CN"},
        {&TfmMain::dxbbSLSO2Click, Layout::New, "Sales Order 2 - New...", "SL_SO", ""},
        {&TfmMain::dxbb_SLIV2Click, Layout::New, "Invoice 2 - New...", "SL_IV", "AR_IV"},
        {&TfmMain::dxbb_SLCN2Click, Layout::New, "Credit Note 2 - New...", "SL_CN", "AR_CN"},
    };
    // Each open must add exactly one to the count of created windows, checked against this
    // starting value.
    const int created = fmMain->CreatedMDICount;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        TImportWindow *w = open(c.handler);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->layout(), c.layout);
        // Only windows of the New layout are TfmSLIV.
        EXPECT_EQ(qobject_cast<TfmSLIV *>(w) != nullptr, c.layout == Layout::New);
        EXPECT_EQ(w->windowTitle(), QString(c.caption));
        EXPECT_EQ(w->createdCaption(), QString(c.caption));
        EXPECT_EQ(w->bizType(), QString(c.bizType));
        EXPECT_EQ(w->customerTable(), QString(c.customerTable));
        EXPECT_EQ(w->sOptionPath, store);
        EXPECT_EQ(fmMain->CreatedMDICount, created + ++n);
        // A new window is added as the last entry of the window list.
        EXPECT_EQ(fmMain->dxBarListWindows->object(fmMain->dxBarListWindows->count() - 1), w);
        EXPECT_EQ(w->minimumSize(), QSize(800, 480));
        EXPECT_TRUE(w->btnGetFile->isEnabled());
        EXPECT_FALSE(w->btnVerify->isEnabled());
        EXPECT_FALSE(w->btnPost->isEnabled());
        EXPECT_EQ(w->cdsMain->fieldCount(), 46);
        EXPECT_EQ(w->cdsDetail->fieldCount(), 29);
        EXPECT_EQ(w->comServer().type(), plat::VarType::Dispatch);
    }
    // Creating all six windows must raise no message at all.
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

// The document-type table against the main window's menus: every row has an
// entry in every layout's menu, and each entry opens the window that its row
// describes. A row added by half (a missing layout entry, a caption without a
// record type, a code the menus do not reach) fails here.
TEST_F(ImportWindow, EveryDocumentTypeEntryOpensTheWindowOfItsRow)
{
    // The two sets catch duplicate codes and duplicate menu entry names anywhere in the table.
    QSet<QString> codes;
    QSet<QString> names;
    for (const imp::DocumentType &type : imp::DocumentTypes()) {
        SCOPED_TRACE(type.code);
        EXPECT_FALSE(codes.contains(type.code));
        codes << type.code;
        // Looking a code up must return the same row object, not another row with equal content.
        EXPECT_EQ(&imp::DocumentTypeOf(type.code), &type);
        EXPECT_STRNE(type.duplicateTable, "");
        EXPECT_STRNE(type.postingDescription, "");
        for (const imp::LayoutDefinition &definition : imp::Layouts()) {
            const imp::MenuEntry &entry = type.entry(definition.layout);
            SCOPED_TRACE(definition.name);
            ASSERT_NE(entry.name, nullptr);
            EXPECT_FALSE(names.contains(entry.name));
            names << entry.name;
            // For each layout, each code maps to a two-character record type.
            EXPECT_EQ(imp::RecordTypeFor(definition.layout, type.code).size(), 2);

            // The action is found by its object name. Its parent must be the menu of that layout,
            // with the caption and hint from the row.
            auto *action = fmMain->findChild<QAction *>(entry.name);
            ASSERT_NE(action, nullptr);
            auto *menu = qobject_cast<QMenu *>(action->parent());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), QString(definition.menuName));
            EXPECT_EQ(menu->title(), QString(definition.menuCaption));
            EXPECT_EQ(action->text(), QString(entry.caption));
            EXPECT_EQ(action->statusTip(), QString(entry.hint));

            // Triggering the entry opens a window, whose context is compared with the row and the
            // layout definition.
            action->trigger();
            auto *window = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->layout(), definition.layout);
            EXPECT_EQ(window->bizType(), QString(type.code));
            EXPECT_EQ(window->customerTable(), QString(type.customerTable));
            EXPECT_EQ(window->createdCaption(), QString(entry.windowCaption));
            EXPECT_EQ(window->widget()->objectName(), QString(definition.window.formName));
        }
    }
    // No entry of the import menus is outside the table.
    int entries = 0;
    // Entry names were checked to be unique, so if the menus hold as many actions as names were
    // collected, no menu entry lies outside the table.
    for (const imp::LayoutDefinition &definition : imp::Layouts()) {
        auto *menu = fmMain->menuBar()->findChild<QMenu *>(definition.menuName);
        ASSERT_NE(menu, nullptr) << definition.name;
        entries += static_cast<int>(menu->actions().size());
    }
    EXPECT_EQ(entries, static_cast<int>(names.size()));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

TEST_F(ImportWindow, FormAndLookupEditors)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV1Click);
    EXPECT_EQ(w->btnGetFile->text(), QString("&Get File"));
    // The two layouts place and size some controls differently: the Get File button is at y 6 here
    // and at 4 in the New window, and Remark1 is 131 wide here and 129 there.
    EXPECT_EQ(w->btnGetFile->y(), 6);
    EXPECT_EQ(w->btnVerify->text(), QString("&Verify    "));
    EXPECT_EQ(w->btnPost->text(), QString(" &Post To A/c"));
    EXPECT_EQ(w->lbProject->text(), QString("P&roject"));
    EXPECT_EQ(w->Label1->text(), QString("&Location"));
    EXPECT_EQ(w->gvDetailRemark1->width(), 131);
    EXPECT_EQ(w->gvMainCode->caption(), QString("Code"));
    EXPECT_EQ(w->gvMainStatus->caption(), QString("Status"));
    EXPECT_EQ(w->gvDetailQTY_CA->caption(), QString("QTY_CA"));
    EXPECT_FALSE(w->gvMainDocKey->visible());
    // The hidden DocKey column still gives the first sort order.
    EXPECT_EQ(w->gvMainDocKey->sortIndex(), 0);

    // The grid and form lookup editors use the views of the shared lookup object, not views of
    // their own.
    TKestrovaComLookup *lookup = GetComLookup();
    auto *customer = dynamic_cast<plat::ui::LookupComboBoxItem *>(w->gvMainCode->properties());
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->properties().view(), lookup->gvARCustomer);
    EXPECT_EQ(customer->properties().dropDownWidth(), 400);
    EXPECT_EQ(customer->properties().keyFieldNames(), QString("Code"));
    EXPECT_TRUE(customer->properties().immediatePost());
    auto *item = dynamic_cast<plat::ui::LookupComboBoxItem *>(w->gvDetailItemCode->properties());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->properties().view(), lookup->gvSTItem);
    EXPECT_EQ(w->edProject->properties().view(), lookup->gvProject);
    EXPECT_EQ(w->edLocation->properties().view(), lookup->gvSTLocation);
    EXPECT_TRUE(w->edProject->editValue().isEmptyOrNull());

    TImportWindow *n = open(&TfmMain::dxbb_SLIV2Click);
    EXPECT_EQ(n->btnGetFile->y(), 4);
    EXPECT_EQ(n->gvDetailRemark1->width(), 129);
}

TEST_F(ImportWindow, LoadsTheSamplesIntoLinkedTables)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    loadSamples(w);
    ASSERT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
    // Exactly two prompts, header first, each with the same filter, extension and folder.
    ASSERT_EQ(dialogs->asked.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const plat::OpenFileRequest &r = dialogs->asked[i].request;
        EXPECT_EQ(r.title, QString(i == 0 ? "Select the Header file..." : "Select the Detail file..."));
        EXPECT_EQ(r.filter, QString("Mirandel Files (*.csv)|*.csv|All Files (*.*)|*.*"));
        EXPECT_EQ(r.defaultExt, QString("csv"));
        EXPECT_EQ(r.initialDir, QString("."));
        EXPECT_EQ(r.fileName, QString());
    }
    // Nine documents are loaded, and the cursor is left on the first one.
    EXPECT_EQ(w->cdsMain->recordCount(), 9);
    EXPECT_EQ(w->cdsMain->recNo(), 1);
    EXPECT_EQ(w->cdsDetail->masterFields(), QString("DocNo"));
    // The lines table is filtered by the current header's DocNo: two lines for the first document
    // and one for the third.
    EXPECT_EQ(column(*w->cdsDetail, "Remark1"), QStringList({"MD100001", "MD100002"}));
    w->cdsMain->setRecNo(3);
    EXPECT_EQ(column(*w->cdsDetail, "Remark1"), QStringList({"MD100003"}));
    w->cdsMain->setRecNo(9);   // the second document numbered IV2401008
    EXPECT_EQ(column(*w->cdsDetail, "Remark1"), QStringList({"MD100013", "MD100014"}));
    // Every loaded document starts checked.
    EXPECT_EQ(column(*w->cdsMain, "Checked"), QStringList(9, "T"));
    EXPECT_EQ(w->gvMain->rowCount(), 9);
    EXPECT_EQ(w->gvMainDocNo->footerText(), QString("9 doc(s)"));
    EXPECT_EQ(w->gvDetailDocNo->footerText(), QString("Total:"));
    EXPECT_EQ(w->gvDetailItemCode->footerText(), QString("2 records"));
    EXPECT_TRUE(w->btnVerify->isEnabled());
    EXPECT_FALSE(w->btnPost->isEnabled());

    // Once unlinked, the lines table shows all 14 lines, with the first document's lines first.
    w->UnLinkData();
    EXPECT_EQ(w->cdsDetail->recordCount(), 14);
    EXPECT_EQ(column(*w->cdsDetail, "DocNo").first(), QString("IV2401001"));
}

TEST_F(ImportWindow, OldLayoutCreditNotes)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLCN1Click);
    loadSamples(w);
    // Old-layout credit notes are read from the old samples with their own document numbers and
    // tax codes.
    EXPECT_EQ(column(*w->cdsMain, "DocNo"), QStringList({"002402001", "002402002"}));
    w->cdsMain->setRecNo(2);
    EXPECT_EQ(column(*w->cdsDetail, "Tax"), QStringList({"SR", "ZRL"}));
}

TEST_F(ImportWindow, SecondLoadReplacesTheFirst)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    loadSamples(w);
    // Changes made after the first load, to Checked, Status and the Post button, must all be
    // undone by the second load.
    w->cdsMain->edit();
    w->cdsMain->fieldByName("Checked")->setAsString("F");
    w->cdsMain->fieldByName("Status")->setAsString("Ok\r\n");
    w->cdsMain->post();
    w->btnPost->setEnabled(true);
    HeaderFields h;
    h.docNo = "ONLY1";
    DetailFields d;
    d.docNo = "ONLY1";
    // writeLines writes the single line into the temporary folder and returns its path for the
    // prompt.
    load(w, writeLines(dir.filePath("h.csv"), {imptest::headerLine(Layout::New, h)}),
         writeLines(dir.filePath("d.csv"), {imptest::detailLine(Layout::New, d)}));
    EXPECT_EQ(column(*w->cdsMain, "DocNo"), QStringList({"ONLY1"}));
    EXPECT_EQ(column(*w->cdsMain, "Checked"), QStringList({"T"}));
    EXPECT_EQ(column(*w->cdsMain, "Status"), QStringList({""}));
    w->UnLinkData();
    EXPECT_EQ(w->cdsDetail->recordCount(), 1);
    // The unlinked lines table holds only the new line, and Post is disabled again.
    EXPECT_FALSE(w->btnPost->isEnabled());
}

TEST_F(ImportWindow, CancellingEitherPromptChangesNothing)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    loadSamples(w);
    w->btnPost->setEnabled(true);
    // With answered = 0 the header prompt is cancelled. With answered = 1 the header is answered
    // and the detail prompt is cancelled, so answered + 1 prompts are seen.
    for (int answered = 0; answered < 2; ++answered) {
        SCOPED_TRACE(answered);
        dialogs->asked.clear();
        dialogs->fileAnswers.clear();
        if (answered)
            dialogs->fileAnswers.push_back(kSamples + "/new/SLHDR.csv");
        dialogs->fileAnswers.push_back(std::nullopt);
        w->btnGetFile->click();
        EXPECT_EQ(dialogs->asked.size(), size_t(answered + 1));
        // After either cancel the earlier load stays as it was: nine documents, on record 1 with
        // its two lines, and both buttons enabled.
        EXPECT_EQ(w->cdsMain->recordCount(), 9);
        EXPECT_EQ(w->cdsMain->recNo(), 1);
        EXPECT_EQ(w->cdsDetail->recordCount(), 2);
        EXPECT_TRUE(w->btnVerify->isEnabled());
        EXPECT_TRUE(w->btnPost->isEnabled());
        EXPECT_TRUE(dialogs->messages().isEmpty());
    }
}

TEST_F(ImportWindow, FileThatCannotBeOpenedChangesNothing)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    loadSamples(w);
    const QString missing = dir.filePath("no-such-file.csv");
    // A missing header file gives one message naming the path, and the loaded tables stay as they
    // were.
    load(w, missing, kSamples + "/new/SLDTL.csv");
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains(missing)) << dialogs->messages().first().toStdString();
    EXPECT_EQ(w->cdsMain->recordCount(), 9);
    EXPECT_EQ(w->cdsDetail->recordCount(), 2);
    EXPECT_TRUE(w->btnVerify->isEnabled());
}

TEST_F(ImportWindow, FailingLineKeepsTheRowsBeforeItAndLinksTheTables)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    HeaderFields good;
    HeaderFields bad;
    bad.docNo = "IV0002";
    // The second header's date is not in mmddyyyy form, so reading fails on that line.
    bad.date = "2023-12-31";
    load(w, writeLines(dir.filePath("h.csv"), {imptest::headerLine(Layout::New, good), imptest::headerLine(Layout::New, bad)}),
         writeLines(dir.filePath("d.csv"), {imptest::detailLine(Layout::New, {})}));
    // The row read before the failing line is kept, and the detail file is never read.
    EXPECT_EQ(dialogs->messages(), QStringList({"Incorrect Date format - mmddyyyy."}));
    EXPECT_EQ(column(*w->cdsMain, "DocNo"), QStringList({"IV0001"}));
    EXPECT_EQ(w->cdsDetail->recordCount(), 0);   // the detail file was not reached
    EXPECT_EQ(w->cdsDetail->masterFields(), QString("DocNo"));
    // Even after the failure both tables are relinked and their controls enabled again, so the
    // grid shows the one row.
    EXPECT_FALSE(w->cdsMain->controlsDisabled());
    EXPECT_FALSE(w->cdsDetail->controlsDisabled());
    EXPECT_EQ(w->gvMain->rowCount(), 1);
    EXPECT_FALSE(w->btnVerify->isEnabled());   // an incomplete load is not verified
    EXPECT_FALSE(w->btnPost->isEnabled());
}

TEST_F(ImportWindow, TaxCodesComeFromTheOptionsStore)
{
    // The tax code is rewritten in the store before the window opens, so the lines of record 2
    // show SR6 where the plain samples give SR.
    fw::WriteOption(store, "TaxCodeSR", plat::Variant("SR6"), "String");
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    loadSamples(w);
    w->cdsMain->setRecNo(2);
    EXPECT_EQ(column(*w->cdsDetail, "Tax"), QStringList({"SR6", "ZRL"}));

    // Removing the store in the middle of a session makes the next load fail with a message naming
    // the store, and leaves the tables empty.
    QFile::remove(store);
    loadSamples(w);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains(store)) << dialogs->messages().first().toStdString();
    EXPECT_EQ(w->cdsMain->recordCount(), 0);
    w->UnLinkData();
    EXPECT_EQ(w->cdsDetail->recordCount(), 0);
    EXPECT_FALSE(w->btnVerify->isEnabled());
}

TEST_F(ImportWindow, TwoWindowsKeepTheirOwnState)
{
    // LastProject is seeded so that a new window starts with that project and no location.
    fw::WriteOption(store, "LastProject", plat::Variant("P-SOUTH"), "Memo");
    TImportWindow *a = open(&TfmMain::dxbb_SLIV2Click);
    TImportWindow *b = open(&TfmMain::dxbb_SLCN2Click);
    EXPECT_EQ(a->edProject->editValue().toString(), QString("P-SOUTH"));
    EXPECT_TRUE(a->edLocation->editValue().isEmptyOrNull());
    loadSamples(a);
    EXPECT_EQ(a->cdsMain->recordCount(), 9);
    EXPECT_EQ(b->cdsMain->recordCount(), 0);
    // Each window has its own server object and its own document type.
    EXPECT_NE(a->comServer().toDispatch(), b->comServer().toDispatch());
    EXPECT_NE(a->bizType(), b->bizType());

    // Each edit is written to the store at once. Window b keeps what it read at creation, while
    // window c, opened afterwards, reads the new values.
    a->edProject->setEditValue(plat::Variant("P-NORTH"));
    a->edLocation->setEditValue(plat::Variant("KL-WH"));
    EXPECT_EQ(b->edProject->editValue().toString(), QString("P-SOUTH"));
    EXPECT_EQ(fw::ReadOption(store, "LastProject"), QString("P-NORTH"));
    EXPECT_EQ(fw::ReadOption(store, "LastLocation"), QString("KL-WH"));
    TImportWindow *c = open(&TfmMain::dxbbSLSO1Click);
    EXPECT_EQ(c->edProject->editValue().toString(), QString("P-NORTH"));
    EXPECT_EQ(c->edLocation->editValue().toString(), QString("KL-WH"));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

TEST_F(ImportWindow, MissingOptionsStoreAtCreationAndOnWrite)
{
    // With no store at creation there is one message, but the window is still built: lookups
    // bound, project empty, tables open.
    QFile::remove(store);
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains(store));
    EXPECT_EQ(w->edProject->properties().view(), GetComLookup()->gvProject);
    EXPECT_TRUE(w->edProject->editValue().isEmptyOrNull());
    EXPECT_TRUE(w->cdsMain->active());

    // A write to the missing store gives a second message. The editor keeps the value, and no
    // store file is created.
    w->edProject->setEditValue(plat::Variant("P-NORTH"));
    EXPECT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(w->edProject->editValue().toString(), QString("P-NORTH"));
    EXPECT_FALSE(QFile::exists(store));
}

TEST_F(ImportWindow, AnOptionsWriteOnAFullDiskIsShownAndTheStoreStaysWhole)
{
    // The store's bytes are captured first, so the failed write can be shown to leave it
    // unchanged.
    fw::WriteOption(store, "LastProject", plat::Variant("P-SOUTH"), "Memo");
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    {
        // The fault makes fsync fail with ENOSPC only within this block, so only the one option
        // write is hit.
        FileFault full(FileStep::Fsync, ENOSPC);
        w->edProject->setEditValue(plat::Variant("P-NORTH"));
    }
    ASSERT_EQ(dialogs->messages().size(), 1);
    // The message names the store and the error. The file keeps its earlier bytes, and the old
    // project still reads back.
    EXPECT_EQ(dialogs->messages().first(), QString("Cannot create file \"%1\". No space left on device").arg(store));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(fw::ReadOption(store, "LastProject"), QString("P-SOUTH"));
}

TEST_F(ImportWindow, NoServerObjectLeavesTheRestOfCreationUndone)
{
    // With the server class unregistered, creation stops after the title and the window-list entry
    // are set. The class is registered again straight away so later tests are unaffected.
    plat::UnregisterOleClass(bizapp::ProgId);
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    bizapp::RegisterServer();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains("Kestrova.BizApp")) << dialogs->messages().first().toStdString();
    EXPECT_EQ(w->windowTitle(), QString("Invoice 2 - New..."));
    EXPECT_EQ(fmMain->dxBarListWindows->indexOfObject(w), fmMain->dxBarListWindows->count() - 1);
    // The minimum size, the open tables and the lookup views are left unset.
    EXPECT_NE(w->minimumSize(), QSize(800, 480));
    EXPECT_FALSE(w->cdsMain->active());
    EXPECT_EQ(w->edProject->properties().view(), nullptr);

    loadSamples(w);   // the load fails on the closed tables; the window stays usable
    EXPECT_EQ(dialogs->messages().size(), 2);
    EXPECT_FALSE(w->btnVerify->isEnabled());
    EXPECT_TRUE(w->close());
}

TEST_F(ImportWindow, ClosingRemovesExactlyItsOwnWindowListEntry)
{
    TBarListWindows *list = fmMain->dxBarListWindows;
    const int before = list->count();
    TImportWindow *first = open(&TfmMain::dxbb_SLIV2Click);
    TImportWindow *second = open(&TfmMain::dxbb_SLIV2Click);
    ASSERT_EQ(list->count(), before + 2);
    EXPECT_EQ(list->text(before), QString("Invoice 2 - New..."));
    EXPECT_EQ(list->text(before + 1), QString("Invoice 2 - New..."));
    // QPointer becomes null once the closed window is deleted, which happens only after the queue
    // settles.
    QPointer<TImportWindow> gone = first;
    EXPECT_TRUE(first->close());
    settle();
    EXPECT_TRUE(gone.isNull());
    ASSERT_EQ(list->count(), before + 1);
    // The entry that remains belongs to the second window, so closing removed only its own entry.
    EXPECT_EQ(list->object(before), second);
}

TEST_F(ImportWindow, NewWindowsCascadeByACaptionAndStayInTheVisibleArea)
{
    QMdiArea *area = fmMain->MDIArea();
    const QSize mainSize = fmMain->size();
    TImportWindow *first = open(&TfmMain::dxbb_SLIV2Click);
    ASSERT_NE(first, nullptr);
    // The cascade step is one title-bar height taken from the style.
    const int caption = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first);
    ASSERT_GT(caption, 0);
    // Room for three places of the cascade, not four.
    const QSize room = first->size() + QSize(2 * caption + caption / 2, 3 * caption);
    fmMain->dxbb_CloseAllClick();
    settle();
    // The main window's size minus its viewport is the frame around the viewport, so adding room
    // makes the viewport exactly room.
    fmMain->resize(fmMain->size() - area->viewport()->size() + room);
    settle();
    ASSERT_EQ(area->viewport()->size(), room);

    QList<QPoint> places;
    // Seven windows pass through the cascade more than once, and each must lie fully inside the
    // viewport.
    for (int i = 0; i < 7; ++i) {
        TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(area->viewport()->rect().contains(w->geometry())) << i;
        places << w->pos();
    }
    // Wherever the cascade stood, it comes back to the top left within three
    // windows and then steps down and to the right by a caption.
    const qsizetype top = places.indexOf(QPoint(0, 0));
    // The top left must come back within the first three windows.
    ASSERT_GE(top, 0);
    ASSERT_LE(top, 2);
    const QPoint step(caption, caption);
    // From the top left, the places run 0, one step, two steps and then back to the top left,
    // because a third step would not fit.
    EXPECT_EQ(places.mid(top, 4), (QList<QPoint>{{0, 0}, step, 2 * step, {0, 0}}));
    settle();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    fmMain->resize(mainSize);
}

TEST_F(ImportWindow, MaximiseNeverMaximisesAndRepeatsUntilTheCounterWraps)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    QMdiArea *area = fmMain->MDIArea();
    settle();
    const QRect client(QPoint(0, 0), area->viewport()->size());
    ASSERT_GE(client.width(), 800);
    ASSERT_GE(client.height(), 480);

    // Result starts at 1 so the test can see the handler set it to 0.
    TWMSysCommand m;
    m.CmdType = SC_MAXIMIZE;
    m.Result = 1;
    w->MaximizeToClientArea(m);
    EXPECT_EQ(m.Result, 0);
    // A maximise request fills the client area in place of real maximising, and counts once.
    EXPECT_EQ(w->geometry(), client);
    EXPECT_EQ(w->maximizeCounter(), 1);
    // The posted repeat finds the bounds already in place, so the counter stays at 1.
    QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);   // the repeat finds the bounds in place
    EXPECT_EQ(w->maximizeCounter(), 1);

    TWMSysCommand again;
    // A second maximise request with the flag added leaves the counter at 1 and the window not
    // maximised.
    again.CmdType = SC_MAXIMIZE | HTCAPTION_DOUBLE_CLICK;
    w->MaximizeToClientArea(again);
    EXPECT_EQ(w->maximizeCounter(), 1);
    EXPECT_FALSE(w->isMaximized());

    // A client area smaller than the window's minimum size: the bounds never
    // stick, and the request repeats until the counter is back at 0.
    w->setGeometry(10, 10, 820, 500);
    // The client area becomes smaller than the 800 by 480 minimum, so the bounds can never hold.
    fmMain->resize(700, 450);
    settle();
    ASSERT_LT(area->viewport()->width(), 800);
    w->MaximizeToClientArea(m);
    EXPECT_EQ(w->maximizeCounter(), 2);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        seen.push_back(w->maximizeCounter());
    }
    // Each posted repeat adds one until the counter wraps: from 2 it goes to 3, then 4, then back
    // to 0, after which nothing more is posted.
    EXPECT_EQ(seen, std::vector<int>({3, 4, 0, 0, 0}));
    // A further request on the small area also runs out and ends at 0.
    w->MaximizeToClientArea(m);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    EXPECT_EQ(w->maximizeCounter(), 0);
    EXPECT_FALSE(w->isMaximized());
    fmMain->resize(1200, 800);
    settle();

    // The title bar's maximise goes the same way.
    w->showMaximized();
    settle();
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));

    TWMSysCommand minimise;
    minimise.CmdType = SC_MINIMIZE;
    // A minimise request passes through and really minimises.
    w->MaximizeToClientArea(minimise);
    EXPECT_TRUE(w->isMinimized());
}

TEST_F(ImportWindow, CopyCellValue)
{
    TImportWindow *w = open(&TfmMain::dxbb_SLIV2Click);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    // Before any grid has been entered, copying leaves the clipboard unchanged.
    w->actCopyCellClick();   // no grid entered yet
    EXPECT_EQ(clipboard->text(), QString("before"));

    loadSamples(w);
    w->cdsMain->edit();
    w->cdsMain->fieldByName("Status")->setAsString("Document Already Existed\r\nNo Company Code Found\r\n");
    w->cdsMain->post();
    // Entering the documents grid makes it the grid that copy actions read from.
    w->grBrowseEnter();
    w->gvMain->setFocusedRow(0);
    w->gvMain->setFocusedColumn(w->gvMainChecked);
    w->actCopyCellClick();
    EXPECT_EQ(clipboard->text(), QString("T"));
    w->gvMain->setFocusedColumn(w->gvMainStatus);
    w->actCopyCell->trigger();   // the lines grid's entry copies from the grid entered last
    EXPECT_EQ(clipboard->text(), QString("Document Already Existed\r\nNo Company Code Found\r\n"));
    // A null cell is not copied, so the clipboard keeps the earlier text.
    w->gvMain->setFocusedColumn(w->gvMainCode);   // Null
    w->actCopyCellClick();
    EXPECT_EQ(clipboard->text(), QString("Document Already Existed\r\nNo Company Code Found\r\n"));

    // Entering the lines grid moves the copy source to it: row 1, Remark1, gives MD100002.
    w->grDocDetailEnter();
    w->gvDetail->setFocusedRow(1);
    w->gvDetail->setFocusedColumn(w->gvDetailRemark1);
    w->actCopyCellH->trigger();
    EXPECT_EQ(clipboard->text(), QString("MD100002"));
}

} // namespace
