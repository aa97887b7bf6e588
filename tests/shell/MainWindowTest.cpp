// The main window without a server: what it shows, its timer, hint, idle and
// working-date handlers, its menus and the import windows they open, the
// window list and Close All, and ShowWait.
#include "ShellTestSupport.h"

#include "framework/KestrovaRoutines.h"
#include "framework/fmAboutUnit.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/sysinfo/LockKeys.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/ScreenCursor.h"
#include "shell/ApplicationIcon.h"
#include "shell/DateCombo.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

using namespace shelltest;

namespace {

// Each test gets a fresh main window, built after the application title is set and the hint is
// cleared, so that what the window shows on creation is known in advance. The recording factory
// stands in for the import windows, and the scripted dialogs record anything the window asks.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Application::instance().setTitle(kTitle);
        plat::Application::instance().setHint(QString());
        // fmMain is pointed at the same window that this fixture owns. TearDown then releases that
        // window.
        window = std::make_unique<TfmMain>();
        fmMain = window.get();
        // The factory can only be installed once the window exists, so this call must come after
        // the window is created.
        factory.install(*window);
    }
    // The window goes first, then pending deletions are processed. The cursor is reset afterwards
    // because several ShowWait tests end on HourGlass or SqlWait, and a later ShowWait restores
    // the cursor only when it started from the default.
    void TearDown() override
    {
        window.reset();
        deletePending();
        plat::Screen::setCursor(plat::Cursor::Default);
    }

    // Captions of the window list, in the order the list keeps them.
    QStringList windowListTexts() const { return window->dxBarListWindows->texts(); }

    // The members are destroyed in reverse order, so the dialogs and the factory outlive the
    // window if TearDown has not already released it.
    ScopedScriptedDialogs dialogs;
    RecordingFactory factory;
    std::unique_ptr<TfmMain> window;
};

// One row per menu entry: the caption of its top-level menu, the entry's caption, and the entry's
// status tip used as its hint.
struct MenuEntry {
    QString menu;
    QString entry;
    QString hint;
};

// Captions and hints are compared character for character, so the spelling, ampersands and spaces
// in this table must stay exactly as written.
TEST_F(MainWindowTest, MenusComeInOrderWithTheirCaptionsAndHints)
{
    const std::vector<MenuEntry> expected = {
        {"&File", "&Close All...", "Close All..."},
        {"&File", "E&xit...", "Exit or Quits the application..."},
        {"Sales 1 - Old Format", "Sales Oder 1...", "Sales Oder 1"},
        {"Sales 1 - Old Format", "Invoice 1...", "Invoice 1"},
        {"Sales 1 - Old Format", "Credit Note 1...", "Credit Note 1"},
        {"&Sales 2 -New  Format", "Sales Order 2...", "Sales Order 2..."},
        {"&Sales 2 -New  Format", "Invoice 2...", "Invoice 2"},
        {"&Sales 2 -New  Format", "Credit Note 2...", "Credit Note 2"},
        {"&Tools", "Options...", "Options"},
        {"&Window", "&Arrange", ""},
        {"&Window", "&Cascade", "Cascade"},
        {"&Window", "&Minimize All", "Minimize All"},
        {"&Window", "Tile &Horizontally", "Tile Horizontal"},
        {"&Window", "&Tile Vertically", "Tile Vertical"},
        {"&Help", "Get User Guide...", "Get User Guide"},
        {"&Help", "&About Kestrova Financial Accounting Mirandel Text Import...", ""},
    };
    std::vector<MenuEntry> actual;
    // Every top-level action of the menu bar is expected to carry a menu. Rows are collected in
    // menu bar order, then in entry order.
    for (QAction *menuAction : window->menuBar()->actions())
        for (QAction *entry : menuAction->menu()->actions())
            actual.push_back({menuAction->text(), entry->text(), entry->statusTip()});
    // The sizes are asserted first so that the indexed loop never reads past either vector.
    // Streaming i into each check names the failing row.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].menu, expected[i].menu) << i;
        EXPECT_EQ(actual[i].entry, expected[i].entry) << i;
        EXPECT_EQ(actual[i].hint, expected[i].hint) << i;
    }
}

TEST_F(MainWindowTest, CreationSetsTheWindowUp)
{
    EXPECT_EQ(window->edApplicationMessage->text(), kTitle);
    // The expected label is derived from the running executable's own path, not from a fixed
    // string.
    EXPECT_EQ(window->dxbs_Version->text(), fw::GetVersionLabel(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(window->lWorkingDate, plat::DateTime::today());
    EXPECT_EQ(window->dxbdcWoringDate->captionLabel()->text(), "Working Date :");
    EXPECT_EQ(window->dxbs_CapsLock->text(), "CAPS");
    EXPECT_EQ(window->dxbs_NumLock->text(), "NUM");
    EXPECT_EQ(window->edApplicationMessage->statusTip(), "Kestrova Financial Accounting Text Import");
    EXPECT_EQ(window->dxbs_Version->statusTip(), "Application Version");
    EXPECT_EQ(window->edApplicationMessage->width(), 250);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 500);
    EXPECT_EQ(window->Label2->text(), "This Program Import Data From Mirandel Text to Kestrova Financial Accounting");
    EXPECT_EQ(window->lbWarning->text(), "!!! WARNING !!!");
    EXPECT_EQ(window->Label1->text(), "Please Backup Before Run this Application");
    EXPECT_FALSE(window->IsNBoolean);
    EXPECT_EQ(window->CreatedMDICount, 0);
    EXPECT_FALSE(window->cxERBlobItem->dropDownOnActivate());
    EXPECT_TRUE(window->cxERBlobItem->immediatePost());
}

// The current directory is moved to a temporary folder only while a second window is built, then
// put back. Both windows can match the same path only if it comes from the program folder, not
// from the working directory.
TEST_F(MainWindowTest, OptionsPathDependsOnlyOnTheProgramFolder)
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    TfmMain other;
    QDir::setCurrent(before);
    const QString expected =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/Common/KestrovaMirandelImpOptions");
    EXPECT_EQ(other.sOptionPath, expected);
    EXPECT_EQ(window->sOptionPath, expected);
}

// Timer1Timer is called directly, so the test does not wait on the 500 ms interval. Ticks 1 to 60
// alternate: tick 1 hides the warning, tick 2 shows it, and so on up to tick 60, which shows it.
// Tick 61 stops the timer and leaves Timer1Tag at 61.
TEST_F(MainWindowTest, WarningBlinksSixtyTicksThenStaysShown)
{
    // Hidden after the odd ticks, shown after the even ones.
    for (int tick = 1; tick <= 60; ++tick) {
        window->Timer1Timer();
        EXPECT_EQ(window->lbWarning->isHidden(), tick % 2 == 1) << "tick " << tick;
        EXPECT_TRUE(window->Timer1->isActive()) << "tick " << tick;
    }
    // Whatever its state before the last tick, the warning ends up shown.
    window->lbWarning->hide();
    window->Timer1Timer();
    EXPECT_FALSE(window->lbWarning->isHidden());
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1Tag, 61);
}

TEST_F(MainWindowTest, MessagePaneFollowsTheHint)
{
    // The status tip is sent to the menu bar, the same way hovering a menu entry sends it. The
    // window has to route it into the message pane.
    QStatusTipEvent enter(QStringLiteral("Close All..."));
    QCoreApplication::sendEvent(window->menuBar(), &enter);
    EXPECT_EQ(window->edApplicationMessage->text(), "Close All...");
    // The status bar keeps its panes: no temporary message covers them.
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());

    // An empty tip brings back the application title that SetUp set.
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(window->menuBar(), &leave);
    EXPECT_EQ(window->edApplicationMessage->text(), kTitle);
}

// The inner block ends the first key state before the second begins. The first case goes through
// the idle signal and the second calls AppEventIdle directly. isEnabledTo checks each pane
// relative to the window alone.
TEST_F(MainWindowTest, LockKeyPanesFollowTheKeysWhenIdle)
{
    {
        plat::ScopedLockKeys keys({.caps = false, .num = true});
        emit plat::Application::instance().idle();
        EXPECT_FALSE(window->dxbs_CapsLock->isEnabledTo(window.get()));
        EXPECT_TRUE(window->dxbs_NumLock->isEnabledTo(window.get()));
    }
    plat::ScopedLockKeys keys({.caps = true, .num = false});
    window->AppEventIdle();
    EXPECT_TRUE(window->dxbs_CapsLock->isEnabledTo(window.get()));
    EXPECT_FALSE(window->dxbs_NumLock->isEnabledTo(window.get()));
}

// With day-first regional settings, "03/02/2021" is 3 February 2021. Setting the edit's text is
// enough to update lWorkingDate, without calling the handler.
TEST_F(MainWindowTest, WorkingDateTakesOnlyADate)
{
    plat::FormatSettings fs;
    fs.shortDateFormat = "dd/MM/yyyy";
    fs.dateSeparator = '/';
    plat::ScopedFormatSettings scoped(fs);

    window->dxbdcWoringDate->edit()->setText("03/02/2021");
    EXPECT_EQ(window->lWorkingDate, plat::EncodeDate(2021, 2, 3));
    // 31 February is not a date, so the earlier value is kept.
    window->dxbdcWoringDate->edit()->setText("31/02/2021");
    EXPECT_EQ(window->lWorkingDate, plat::EncodeDate(2021, 2, 3));
    window->dxbdcWoringDate->edit()->setText("no date");
    // Even an explicit call to the handler keeps the last valid date, and no dialog is raised.
    window->dxbdcWoringDateChange();
    EXPECT_EQ(window->lWorkingDate, plat::EncodeDate(2021, 2, 3));
    EXPECT_TRUE(dialogs->asked.empty());
}

// The pointer to a member lets one table drive each entry's action. The remaining fields hold what
// the factory is expected to record for that entry.
struct MenuCase {
    const char *name;
    QAction *TfmMain::*entry;
    int layout;
    QString caption;
    QString bizType;
    QString customerTable;
};

TEST_F(MainWindowTest, EachImportEntryOpensItsKindOfWindow)
{
    const std::vector<MenuCase> cases = {
        {"Sales Oder 1", &TfmMain::dxbbSLSO1, kOldLayout, "Sales Order 1 - Old...", "SL_SO", ""},
        {"Invoice 1", &TfmMain::dxbb_SLIV1, kOldLayout, "Invoice 1 - Old...", "SL_IV", "AR_IV"},
        {"Credit Note 1", &TfmMain::dxbb_SLCN1, kOldLayout, "Credit Note 1 - Old...", "SL_CN", "AR_CN"},
        {"Sales Order 2", &TfmMain::dxbbSLSO2, kNewLayout, "Sales Order 2 - New...", "SL_SO", ""},
        {"Invoice 2", &TfmMain::dxbb_SLIV2, kNewLayout, "Invoice 2 - New...", "SL_IV", "AR_IV"},
        {"Credit Note 2", &TfmMain::dxbb_SLCN2, kNewLayout, "Credit Note 2 - New...", "SL_CN", "AR_CN"},
    };
    // Invoices first, so that the sales orders show that the customer table
    // of the window before is not kept.
    for (const int i : {1, 0, 4, 3, 2, 5}) {
        const MenuCase &c = cases[i];
        (window.get()->*c.entry)->trigger();
        ASSERT_FALSE(factory.created.empty()) << c.name;
        const CreatedWindow &made = factory.created.back();
        EXPECT_EQ(made.layout, c.layout) << c.name;
        EXPECT_EQ(made.caption, c.caption) << c.name;
        EXPECT_EQ(made.bizType, c.bizType) << c.name;
        EXPECT_EQ(made.customerTable, c.customerTable) << c.name;
        // The newest window must also be the active child.
        EXPECT_EQ(window->ActiveMDIChild()->widget(), factory.windows.back()) << c.name;
    }
    EXPECT_EQ(window->MDIChildCount(), 6);
    EXPECT_EQ(window->CreatedMDICount, 6);
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(MainWindowTest, AFailedCreationIsShownAndKeepsTheContext)
{
    // This factory throws, so the creation fails after the menu handler has set up its context.
    window->setImportWindowFactory([](int, TfmMain *) -> QWidget * {
        throw plat::EFOpenError(QStringLiteral("Cannot open file \"x\". No such file"));
    });
    window->dxbb_SLCN2->trigger();
    EXPECT_EQ(dialogs->messages(), QStringList{"Cannot open file \"x\". No such file"});
    // The caption, lBizType and vBizType still hold credit note 2's values, the same ones the case
    // table gives it. No child is added.
    EXPECT_EQ(window->lCaption, "Credit Note 2 - New...");
    EXPECT_EQ(window->lBizType, "SL_CN");
    EXPECT_EQ(window->vBizType, "AR_CN");
    EXPECT_EQ(window->MDIChildCount(), 0);
}

// The five standard entries follow whether any child exists. The final check comes after pending
// deletions and an idle signal.
TEST_F(MainWindowTest, StandardWindowEntriesNeedAChildWindow)
{
    const QList<QAction *> standard = {window->WindowArrange1, window->WindowCascade1, window->WindowMinimizeAll1,
                                       window->WindowTileHorizontal1, window->WindowTileVertical1};
    for (QAction *a : standard)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    window->dxbb_SLIV2->trigger();
    for (QAction *a : standard)
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    window->dxbb_CloseAll->trigger();
    deletePending();
    emit plat::Application::instance().idle();
    for (QAction *a : standard)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainWindowTest, TileEntriesLayChildrenOutAboveOrBesideEachOther)
{
    // A fixed window size gives the MDI viewport a definite size. MDIChildren(0) is the topmost
    // child, which here is the second window created.
    window->resize(900, 700);
    window->dxbb_SLIV2->trigger();
    window->dxbb_SLIV2->trigger();
    QMdiSubWindow *top = window->MDIChildren(0);
    QMdiSubWindow *below = window->MDIChildren(1);
    const QRect area = window->MDIArea()->viewport()->rect();

    window->WindowTileHorizontal1->trigger();
    // Integer halves are expected. For an 880 by 600 viewport, the top child is 880 by 300 at the
    // origin and the other starts at y 300.
    EXPECT_EQ(top->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(below->geometry().top(), area.height() / 2);

    window->WindowTileVertical1->trigger();
    EXPECT_EQ(top->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(below->geometry().left(), area.width() / 2);

    window->WindowMinimizeAll1->trigger();
    EXPECT_TRUE(top->isMinimized());
    EXPECT_TRUE(below->isMinimized());
}

// Two windows with the same caption stay as two list items. Item i maps to the i-th window
// created, in creation order.
TEST_F(MainWindowTest, TwoWindowsOfAKindAreListedApartAndEachComesToTheFront)
{
    window->dxbb_SLIV2->trigger();
    window->dxbb_SLIV2->trigger();
    EXPECT_EQ(windowListTexts(), (QStringList{"Invoice 2 - New...", "Invoice 2 - New..."}));
    // Choosing an item activates its window and moves it to the front, MDIChildren(0). Going back
    // to item 0 shows that switching works both ways.
    for (int i : {0, 1, 0}) {
        window->dxBarListWindows->setItemIndex(i);
        window->actWindowList->trigger();
        EXPECT_EQ(window->ActiveMDIChild()->widget(), factory.windows[i]) << i;
        EXPECT_EQ(window->MDIChildren(0)->widget(), factory.windows[i]) << i;
    }
}

TEST_F(MainWindowTest, WindowMenuChecksTheActiveWindowAndChoosingActivatesIt)
{
    window->dxbbSLSO1->trigger();
    window->dxbb_SLIV1->trigger();
    window->dxbb_SLCN1->trigger();
    // Children are ordered from the top, so index 2 is the first window created.
    window->MDIArea()->setActiveSubWindow(window->MDIChildren(2));   // the sales order window

    // The list is in creation order, so the active sales order window is item 0.
    window->dxBarListWindowsGetData();
    EXPECT_EQ(window->dxBarListWindows->itemIndex(), 0);

    emit window->dxbsi_Window->aboutToShow();
    // The five standard entries and a separator come first, then one checkable entry per child in
    // creation order.
    QList<QAction *> entries = window->dxbsi_Window->actions().mid(6);   // after the separator
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Sales Order 1 - Old...");
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isChecked());
    EXPECT_FALSE(entries[2]->isChecked());

    // Choosing the credit note entry activates it, and the next time the menu is shown the check
    // moves to that entry.
    entries[2]->trigger();
    EXPECT_EQ(window->ActiveMDIChild()->widget(), factory.windows[2]);
    emit window->dxbsi_Window->aboutToShow();
    entries = window->dxbsi_Window->actions().mid(6);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[2]->isChecked());
}

TEST_F(MainWindowTest, WindowMenuWithoutChildrenHasOnlyTheStandardEntries)
{
    emit window->dxbsi_Window->aboutToShow();
    // With no children, the separator is not added either.
    EXPECT_EQ(window->dxbsi_Window->actions().size(), 5);
    window->dxBarListWindowsGetData();
    EXPECT_EQ(window->dxBarListWindows->itemIndex(), -1);
}

// The factory records each closed window's name. Closing runs over the children from the last in
// stacking order to the first.
TEST_F(MainWindowTest, CloseAllClosesFromTheLastChildToTheFirst)
{
    window->dxbb_SLIV2->trigger();   // window1
    window->dxbb_SLCN2->trigger();   // window2
    window->dxbbSLSO2->trigger();    // window3, on top
    // Index 2 is window1, the oldest window, which is raised here.
    window->MDIArea()->setActiveSubWindow(window->MDIChildren(2));   // window1 to the top
    // Children from the top: window1, window3, window2.
    window->dxbb_CloseAll->trigger();
    // The stacking order from the top is window1, window3, window2, so the closes run window2,
    // window3, window1.
    EXPECT_EQ(factory.closed, (std::vector<QString>{"window2", "window3", "window1"}));
    deletePending();
    EXPECT_EQ(window->MDIChildCount(), 0);
    EXPECT_EQ(window->dxBarListWindows->count(), 0);
}

// With no children, Close All neither closes anything nor asks anything.
TEST_F(MainWindowTest, CloseAllWithoutWindowsDoesNothing)
{
    window->dxbb_CloseAll->trigger();
    EXPECT_TRUE(factory.closed.empty());
    EXPECT_TRUE(dialogs->asked.empty());
}

// The progress window is built hidden, with a fixed caption and the stays-on-top flag. Its caption
// and bar can be changed while it is in use.
TEST_F(MainWindowTest, ProgressWindowStartsHiddenWithItsCaption)
{
    TfmProgressBar progress;
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Compressing Files...");
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(progress.gOverall->objectName(), "gOverall");
    progress.setWindowTitle("Verifying Document No :- 1");
    progress.gOverall->setMaximum(7);
    progress.gOverall->setValue(3);
    EXPECT_EQ(progress.gOverall->value(), 3);
    EXPECT_EQ(progress.windowTitle(), "Verifying Document No :- 1");
}

// ---------------------------------------------------------------- ShowWait

TEST_F(MainWindowTest, TheProgramsIconIsTheWindowIconOfEveryWindowAndTheAboutPicture)
{
    // The icon must hold every square size from 16 to 256.
    const QIcon icon = KestrovaApplicationIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    // Windows that have no icon of their own take the application icon, so the main window and a
    // bare QDialog should both match it. The icon is cleared again at the end.
    QApplication::setWindowIcon(icon);
    const QImage picture = icon.pixmap(48, 48).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(window->windowIcon().pixmap(48, 48).toImage(), picture);
    EXPECT_EQ(fw::TfmAbout().AppImg->pixmap().toImage(), picture);
    EXPECT_EQ(QDialog().windowIcon().pixmap(48, 48).toImage(), picture);
    QApplication::setWindowIcon(QIcon());
}

// The desktop entry is read from the build's binary folder, where KESTROVA_BIN_DIR points at
// compile time. The Exec path is quoted, and the icon must be the 256 by 256 file beside the
// program.
TEST(DesktopEntry, BesideTheProgramNamesItAndItsIcon)
{
    const QString bin = QStringLiteral(KESTROVA_BIN_DIR);
    QFile entry(bin + QStringLiteral("/kestrova-mirandel-import.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Kestrova Financial Accounting Mirandel Text Import"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1/kestrova-mirandel-import\"").arg(bin)));
    const QString icon = bin + QStringLiteral("/kestrova-mirandel-import.png");
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + icon));
    EXPECT_EQ(QImage(icon).size(), QSize(256, 256));
}

// Every ShowWait call reads the clock twice, at the start and at the end. The queue supplies those
// readings in order, and the clock throws when the queue is empty so that an unexpected extra read
// fails the test.
class ShowWaitTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        window->setClock([this] {
            if (times.empty())
                throw plat::Exception(QStringLiteral("the test clock ran out"));
            const plat::DateTime t = times.front();
            times.pop_front();
            return t;
        });
    }
    // Builds a moment on a fixed day as a fraction of a day. For example, 1:02:03.004 is 3,723,004
    // ms out of 86,400,000, about 0.04309 of a day.
    static plat::DateTime at(int hours, int minutes, int seconds, int ms)
    {
        return plat::DateTime(plat::EncodeDate(2024, 5, 6).value()
                              + (((hours * 60.0 + minutes) * 60.0 + seconds) * 1000.0 + ms) / 86400000.0);
    }
    std::deque<plat::DateTime> times;
};

TEST_F(ShowWaitTest, ShowsTheElapsedTimeAndPutsTheCursorBack)
{
    // 0:00:00.000 to 1:02:03.004 is shown as 01:02:03:004, with the milliseconds padded to three
    // digits.
    times = {at(0, 0, 0, 0), at(1, 2, 3, 4)};
    plat::Cursor during = plat::Cursor::Default;
    window->ShowWait([&] { during = plat::Screen::cursor(); });
    EXPECT_EQ(during, plat::Cursor::SqlWait);
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
    EXPECT_EQ(window->edApplicationMessage->text(), "[Elapsed Time: 01:02:03:004 ]");
}

TEST_F(ShowWaitTest, HoursPastADayWrapAndTheSeparatorIsRegional)
{
    plat::FormatSettings fs;
    fs.timeSeparator = '.';
    plat::ScopedFormatSettings scoped(fs);
    // 25 hours wraps to 01, and the regional separator is used between every field, including
    // before the milliseconds.
    times = {at(0, 0, 0, 0), at(25, 0, 0, 250)};
    window->ShowWait([] {});
    EXPECT_EQ(window->edApplicationMessage->text(), "[Elapsed Time: 01.00.00.250 ]");
}

TEST_F(ShowWaitTest, NestedCallsLeaveTheCursorToTheOuterOne)
{
    // The clock is read for the outer start, the inner start, the inner end and the outer end.
    // That makes the inner call 1 s long and the outer call 5 s long.
    times = {at(0, 0, 0, 0), at(0, 0, 1, 0), at(0, 0, 2, 0), at(0, 0, 5, 0)};
    plat::Cursor afterInner = plat::Cursor::Default;
    QString innerMessage;
    window->ShowWait([&] {
        window->ShowWait([] {});
        afterInner = plat::Screen::cursor();
        innerMessage = window->edApplicationMessage->text();
    });
    // The inner call started from SqlWait rather than the default, so it leaves the wait cursor in
    // place.
    EXPECT_EQ(afterInner, plat::Cursor::SqlWait);
    EXPECT_EQ(innerMessage, "[Elapsed Time: 00:00:01:000 ]");
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
    EXPECT_EQ(window->edApplicationMessage->text(), "[Elapsed Time: 00:00:05:000 ]");
}

TEST_F(ShowWaitTest, AFailingActionStillRestoresAndReportsThenTheErrorGoesOn)
{
    times = {at(0, 0, 0, 0), at(0, 0, 0, 7)};
    // The error passes through ShowWait unchanged, after the cursor and the message are updated
    // from a 7 ms span.
    EXPECT_THROW(window->ShowWait([] { throw plat::EConvertError(QStringLiteral("'x' is not a valid floating point value")); }),
                 plat::EConvertError);
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::Default);
    EXPECT_EQ(window->edApplicationMessage->text(), "[Elapsed Time: 00:00:00:007 ]");
}

TEST_F(ShowWaitTest, ACursorOtherThanTheDefaultIsLeftAsFound)
{
    // The action sets its own cursor: it stays.
    times = {at(0, 0, 0, 0), at(0, 0, 0, 1)};
    // The action replaces the wait cursor with HourGlass, so ShowWait does not reset it at the
    // end.
    window->ShowWait([] { plat::Screen::setCursor(plat::Cursor::HourGlass); });
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::HourGlass);

    // The cursor was not the default at the start: the wait cursor stays.
    times = {at(0, 0, 0, 0), at(0, 0, 0, 1)};
    // This call starts from HourGlass, which is not the default, so it ends on SqlWait rather than
    // putting the earlier cursor back.
    window->ShowWait([] {});
    EXPECT_EQ(plat::Screen::cursor(), plat::Cursor::SqlWait);
}

} // namespace
