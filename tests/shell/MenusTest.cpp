// The Tools and Help entries of the main window: the options window on the
// options store, the about window on the shipped history file, and the user
// guide's address handed to the desktop.
#include "framework/ModalWindow.h"
#include "framework/fmAboutUnit.h"
#include "framework/fmOptionsUnit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "shell/fmMainUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds each URL in the order open received it; the test expects exactly one.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, "open", passing the URL.
    void open(const QUrl &url) { urls << url; }
};

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted dialogs are installed before the window is built, so any message it raises
        // is recorded in asked or messages() and no real dialog appears.
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
        // The title must be set before the window is built, because the About caption is made from
        // it as "&About " + title + "...".
        plat::Application::instance().setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
        main = std::make_unique<TfmMain>();
        fmMain = main.get();
    }
    void TearDown() override
    {
        // The runner lambdas capture test locals by reference, so clearing it stops a later test
        // from calling into a finished one.
        fw::SetModalRunner({});
        // The window is destroyed while fmMain and the dialogs are still set, so code that runs
        // during its destruction still finds both.
        main.reset();
        fmMain = nullptr;
        plat::Dialogs::install(nullptr);
    }

    plat::ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<TfmMain> main;
};

TEST_F(Menus, OptionsRunsTheOptionsWindowOnTheOptionsStoreAndFreesIt)
{
    QTemporaryDir dir;
    // Putting the options file inside the temporary folder means it is deleted along with that
    // folder.
    main->sOptionPath = dir.filePath("KestrovaMirandelImpOptions");
    QPointer<QDialog> seen;
    QString file;
    // This runner replaces the modal loop: it shows the window, runs its events, accepts it and
    // returns the result.
    fw::SetModalRunner([&](QDialog &d) {
        seen = &d;
        auto *options = qobject_cast<fw::TfmOptions *>(&d);
        file = options ? options->lDBXMLFile : QString();
        d.show();
        QCoreApplication::processEvents();
        d.accept();
        return d.result();
    });
    main->dxbb_Options->trigger();
    EXPECT_EQ(main->dxbb_Options->text(), "Options...");
    EXPECT_EQ(file, main->sOptionPath);
    // seen is a QPointer, so it becomes null once the options window is deleted after the trigger.
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(QFileInfo::exists(main->sOptionPath));
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(Menus, AboutOpensTheHistoryFileOfTheProgramsCommonFolder)
{
    bool shown = false;
    fw::SetModalRunner([&](QDialog &) {
        shown = true;
        return 0;
    });
    const QString history = QDir(QCoreApplication::applicationDirPath()).filePath("Common/History.rtf");
    // This precondition forces About down the missing-file path.
    ASSERT_FALSE(QFileInfo::exists(history)) << "the test folder holds no history file";
    main->dxbb_About->trigger();
    EXPECT_EQ(main->dxbb_About->text(), "&About Kestrova Financial Accounting Mirandel Text Import...");
    // A missing history file means the about window never runs; the only output is one message
    // naming the native path.
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Cannot open file \"" + QDir::toNativeSeparators(history) + "\"."))
        << dialogs->messages()[0].toStdString();
}

TEST_F(Menus, GetUserGuideHandsTheGuidesSecureAddressToTheDesktop)
{
    UrlCatcher catcher;
    // The https handler is caught so that no browser opens, then removed at once so later code
    // gets the default handler.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    main->dxbb_UserGuide->trigger();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(fw::UserGuideAddress()));
    EXPECT_EQ(catcher.urls[0].scheme(), "https");
    EXPECT_FALSE(catcher.urls[0].host().isEmpty());
    EXPECT_EQ(catcher.urls[0].path(), "/wiki/Kestrova_Mirandel_Import");
    EXPECT_EQ(main->dxbb_UserGuide->text(), "Get User Guide...");
    EXPECT_TRUE(dialogs->asked.empty());
}

} // namespace

#include "MenusTest.moc"
