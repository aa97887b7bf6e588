// The document-type table against the main window's menus: every row has an
// entry in every layout's menu, and each entry opens the window that its row
// describes. A row added by half (a missing layout entry, a caption without a
// record type, a code the menus do not reach) fails here.
#include "import/DocumentTypes.h"
#include "import/ImportLayout.h"
#include "import/ImportWindow.h"
#include "platform/ui/Dialogs.h"
#include "shell/fmMainUnit.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The options store that each test starts from; SetUp copies it into the temporary folder, so the
// file under the source directory is never written.
const QString kStartingStore = QStringLiteral(KESTROVA_SOURCE_DIR "/Common/KestrovaMirandelImpOptions");

class DocumentTypesTable : public ::testing::Test {
protected:
    // The copy may keep read-only permissions from the source tree, so it is made owner-writable
    // before the main window's option path points at it. The scripted dialogs are owned by
    // plat::Dialogs once installed; the fixture keeps only a raw pointer for reading what was
    // asked.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString store = dir.filePath("KestrovaMirandelImpOptions");
        ASSERT_TRUE(QFile::copy(kStartingStore, store));
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        fmMain->sOptionPath = store;
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
    }
    void TearDown() override
    {
        // Closing the windows queues their deletion, and a deletion can queue further ones, so
        // three rounds of deferred deletes and events run. The dialogs are uninstalled only after
        // that, so boxes raised while closing still reach the scripted ones.
        fmMain->dxbb_CloseAllClick();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        plat::Dialogs::install(nullptr);
    }

    // Removed with its contents when the fixture is destroyed, which takes the copied store with
    // it.
    QTemporaryDir dir;
    plat::ScriptedDialogs *dialogs = nullptr;
};

TEST_F(DocumentTypesTable, EveryMenuEntryOpensTheWindowOfItsRow)
{
    // Both sets span all rows and layouts, so a code or a menu entry name that is used twice
    // anywhere fails.
    QSet<QString> codes;
    QSet<QString> names;
    for (const imp::DocumentType &type : imp::DocumentTypes()) {
        SCOPED_TRACE(type.code);
        EXPECT_FALSE(codes.contains(type.code));
        codes << type.code;
        // Comparing addresses requires the lookup by code to return the table's own row, not an
        // equal copy.
        EXPECT_EQ(&imp::DocumentTypeOf(type.code), &type);
        EXPECT_STRNE(type.duplicateTable, "");
        EXPECT_STRNE(type.postingDescription, "");
        for (const imp::LayoutSpec &spec : imp::Layouts()) {
            const imp::MenuEntry &entry = type.entry(spec.layout);
            SCOPED_TRACE(spec.name);
            ASSERT_NE(entry.name, nullptr);
            // Entry names must be unique because the actions are found below by object name; a
            // repeated name would find only one of them.
            EXPECT_FALSE(names.contains(entry.name));
            names << entry.name;
            EXPECT_EQ(imp::RecordTypeFor(spec.layout, type.code).size(), 2);

            // Searches all of the main window's descendants by object name, so the parent check
            // below is what ties the action to this layout's menu.
            auto *action = fmMain->findChild<QAction *>(entry.name);
            ASSERT_NE(action, nullptr);
            auto *menu = qobject_cast<QMenu *>(action->parent());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), QString(spec.menuName));
            EXPECT_EQ(menu->title(), QString(spec.menuCaption));
            EXPECT_EQ(action->text(), QString(entry.caption));
            EXPECT_EQ(action->statusTip(), QString(entry.hint));

            action->trigger();
            // Triggering is expected to make the new import window the active MDI child at once.
            auto *window = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->layout(), spec.layout);
            EXPECT_EQ(window->bizType(), QString(type.code));
            EXPECT_EQ(window->customerTable(), QString(type.customerTable));
            EXPECT_EQ(window->createdCaption(), QString(entry.windowCaption));
            EXPECT_EQ(window->widget()->objectName(), QString(spec.window.formName));
        }
    }
    // No entry of the import menus is outside the table.
    int entries = 0;
    // QMenu::actions() also counts separators, so the total equals the table's entry count only
    // while the import menus hold the table's entries and nothing else.
    for (const imp::LayoutSpec &spec : imp::Layouts()) {
        auto *menu = fmMain->menuBar()->findChild<QMenu *>(spec.menuName);
        ASSERT_NE(menu, nullptr) << spec.name;
        entries += static_cast<int>(menu->actions().size());
    }
    EXPECT_EQ(entries, static_cast<int>(names.size()));
    // Opening every window must show no message box; any boxes that were shown are printed with
    // the failure.
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
}

} // namespace
