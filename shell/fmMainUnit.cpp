/*
 * Runs the main window of the text-import program: menus, a client area with a blinking backup
 * warning, a status bar with message, working-date, lock-key and version panes, and the child
 * import windows. FormCreate prepares the profile table, working date and option path. The first
 * showing, and each later return to the window from another window of the program, runs
 * CheckLogin, which asks a Kestrova.BizApp automation object for the login, puts the company
 * profile in the caption and reloads the lookup lists through dmKestrova. Import windows come from
 * a factory and menu list supplied through setImportMenus and setImportWindowFactory. Commands
 * that close or arrange children do nothing while any child reports "actionRunning".
 */
#include "shell/fmMainUnit.h"

#include "framework/KestrovaRoutines.h"
#include "framework/fmAboutUnit.h"
#include "framework/fmOptionsUnit.h"
#include "platform/automation/Automation.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sysinfo/LockKeys.h"
#include "platform/ui/Application.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/ScreenCursor.h"
#include "shell/BarListWindows.h"
#include "shell/BizAppCalls.h"
#include "shell/DateCombo.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <utility>

// Global pointer to the main window; the destructor clears it only while it still points at that
// window.
TfmMain *fmMain = nullptr;

namespace {

// CheckLogin creates a fresh automation object from this ProgID on every check and replaces BizApp
// with it.
const QString kProgId = QStringLiteral("Kestrova.BizApp");

// The action is owned by owner; the hint becomes its status tip, which reaches the message pane
// through the application's hint.
QAction *makeEntry(QObject *owner, const char *name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    return action;
}

// The pane keeps a fixed width horizontally, so the status bar does not stretch it; the hint
// serves as both status tip and tool tip.
QLabel *makePane(QWidget *owner, const char *name, const QString &text, const QString &hint)
{
    auto *pane = new QLabel(text, owner);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setStatusTip(hint);
    pane->setToolTip(hint);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setContentsMargins(4, 0, 4, 0);
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return pane;
}

// A slot that runs the handler inside the application's guard, whatever the
// signal's arguments.
template <typename F>
auto handler(F fn)
{
    // The lambda takes no parameters, so Qt drops any signal arguments (such as triggered's bool)
    // before the call; fn is captured by value.
    return [fn] { plat::Application::instance().guard(fn); };
}

// A caption as a menu text: an '&' in it is a character, not an accelerator.
QString menuText(const QString &caption)
{
    // Example: "Save & Close" becomes "Save && Close" and is shown as "Save & Close" with no
    // underlined letter.
    QString text = caption;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// While an import window runs an action that lets messages through, the
// commands that close or arrange the child windows are ignored.
bool childActionRunning(const QMdiArea *area)
{
    // Both the sub-window and the widget inside it are checked, since either may carry the dynamic
    // property; a property that was never set reads as false.
    for (QMdiSubWindow *sub : area->subWindowList())
        if (sub->property("actionRunning").toBool() || (sub->widget() && sub->widget()->property("actionRunning").toBool()))
            return true;
    return false;
}

} // namespace

// The MDI area must exist before buildClientArea, which puts the labels on its viewport; m_now
// starts as the wall clock until setClock replaces it.
TfmMain::TfmMain(QWidget *parent)
    : QMainWindow(parent),
      dxBarListWindows(new TBarListWindows(this)),
      Timer1(new QTimer(this)),
      cxERBlobItem(new plat::ui::MemoPopupItem(this)),
      m_mdiArea(new QMdiArea(this)),
      m_now([] { return plat::DateTime::now(); })
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("fmMain"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    buildMenus();
    buildClientArea();
    buildStatusBar();
    // Adds the menu bar and status bar heights so the client area itself comes out near 881 by
    // 440.
    resize(881, 440 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 500 ms ticks: with lTime at 60 the warning blinks for about 30 seconds, then stays shown.
    // FormCreate runs before the event loop delivers any tick, so Timer1Tag is already 0 at the
    // first one.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, handler([this] { Timer1Timer(); }));
    Timer1->start();

    cxERBlobItem->setObjectName(QStringLiteral("cxERBlobItem"));
    cxERBlobItem->setDropDownOnActivate(false);
    cxERBlobItem->setImmediatePost(true);

    auto &app = plat::Application::instance();
    connect(&app, &plat::Application::hintChanged, this, handler([this] { AppEventHint(); }));
    connect(&app, &plat::Application::idle, this, handler([this] { AppEventIdle(); }));
    // Not wrapped in handler; focusWindowChanged decides whether the window counts as activated
    // again.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) { focusWindowChanged(w); });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { updateWindowActions(); });
    connect(dxBarListWindows, &TBarListWindows::changed, this, [this] { updateWindowActions(); });

    // Runs after all widgets exist, because FormCreate writes to the date combo, the About entry
    // and the status panes; updateWindowActions then disables the Window commands, as no child is
    // open yet.
    app.guard([this] { FormCreate(); });
    updateWindowActions();
}

TfmMain::~TfmMain()
{
    // The children go first, while the window list they leave still exists.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        delete sub;
    // Only clears the global when it still refers to this window.
    if (fmMain == this)
        fmMain = nullptr;
}

// ---------------------------------------------------------------- building

void TfmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("dxBarManager1"));
    // Keeps the menu bar inside the window on platforms that would otherwise move it to a global
    // menu bar.
    bar->setNativeMenuBar(false);
    bar->setFont(QFont(QStringLiteral("Segoe UI"), 9));

    dxbsi_File = bar->addMenu(QStringLiteral("&File"));
    dxbsi_File->setObjectName(QStringLiteral("dxbsi_File"));
    dxbb_CloseAll = makeEntry(this, "dxbb_CloseAll", QStringLiteral("&Close All..."), QStringLiteral("Close All..."));
    dxbb_Exit = makeEntry(this, "dxbb_Exit", QStringLiteral("E&xit..."), QStringLiteral("Exit or Quits the application..."));
    dxbsi_File->addAction(dxbb_CloseAll);
    dxbsi_File->addAction(dxbb_Exit);
    connect(dxbb_CloseAll, &QAction::triggered, this, handler([this] { dxbb_CloseAllClick(); }));
    // Exit goes through close(), so closeEvent's busy-child and refusing-child checks apply to it.
    connect(dxbb_Exit, &QAction::triggered, this, handler([this] { close(); }));

    dxbsi_Tools = bar->addMenu(QStringLiteral("&Tools"));
    dxbsi_Tools->setObjectName(QStringLiteral("dxbsi_Tools"));
    dxbb_Options = makeEntry(this, "dxbb_Options", QStringLiteral("Options..."), QStringLiteral("Options"));
    dxbsi_Tools->addAction(dxbb_Options);
    connect(dxbb_Options, &QAction::triggered, this, handler([this] { dxbb_OptionsClick(); }));

    dxbsi_Window = bar->addMenu(QStringLiteral("&Window"));
    dxbsi_Window->setObjectName(QStringLiteral("dxbsi_Window"));
    WindowArrange1 = makeEntry(this, "WindowArrange1", QStringLiteral("&Arrange"), QString());
    WindowCascade1 = makeEntry(this, "WindowCascade1", QStringLiteral("&Cascade"), QStringLiteral("Cascade"));
    WindowMinimizeAll1 = makeEntry(this, "WindowMinimizeAll1", QStringLiteral("&Minimize All"), QStringLiteral("Minimize All"));
    WindowTileHorizontal1 = makeEntry(this, "WindowTileHorizontal1", QStringLiteral("Tile &Horizontally"), QStringLiteral("Tile Horizontal"));
    WindowTileVertical1 = makeEntry(this, "WindowTileVertical1", QStringLiteral("&Tile Vertically"), QStringLiteral("Tile Vertical"));
    dxbsi_Window->addActions({WindowArrange1, WindowCascade1, WindowMinimizeAll1, WindowTileHorizontal1, WindowTileVertical1});
    connect(WindowArrange1, &QAction::triggered, this, handler([this] { arrangeIcons(); }));
    connect(WindowCascade1, &QAction::triggered, this, handler([this] {
        if (!childActionRunning(m_mdiArea))
            m_mdiArea->cascadeSubWindows();
    }));
    connect(WindowMinimizeAll1, &QAction::triggered, this, handler([this] { minimizeAll(); }));
    // "Tile Horizontally" stacks the children top to bottom in full-width bands, hence
    // Qt::Vertical; "Tile Vertically" sets them side by side.
    connect(WindowTileHorizontal1, &QAction::triggered, this, handler([this] { tileChildren(Qt::Vertical); }));
    connect(WindowTileVertical1, &QAction::triggered, this, handler([this] { tileChildren(Qt::Horizontal); }));

    // Not placed in any menu: the window-list entries trigger it after choosing an index.
    actWindowList = new QAction(QStringLiteral("List of Windows"), this);
    actWindowList->setObjectName(QStringLiteral("actWindowList"));
    connect(actWindowList, &QAction::triggered, this, handler([this] { actWindowListExecute(); }));
    // The window-list entries are rebuilt each time the Window menu opens, so they always match
    // the open children.
    connect(dxbsi_Window, &QMenu::aboutToShow, this, handler([this] { rebuildWindowListEntries(); }));

    dxbsi_Help = bar->addMenu(QStringLiteral("&Help"));
    dxbsi_Help->setObjectName(QStringLiteral("dxbsi_Help"));
    dxbb_UserGuide = makeEntry(this, "dxbb_UserGuide", QStringLiteral("Get User Guide..."), QStringLiteral("Get User Guide"));
    // The caption is only a placeholder; FormCreate sets it to "&About <application title>...".
    dxbb_About = makeEntry(this, "dxbb_About", QStringLiteral("dxbb_About"), QString());
    dxbsi_Help->addActions({dxbb_UserGuide, dxbb_About});
    connect(dxbb_UserGuide, &QAction::triggered, this, handler([this] { dxbb_UserGuideClick(); }));
    connect(dxbb_About, &QAction::triggered, this, handler([this] { dxbb_AboutClick(); }));
}

void TfmMain::buildClientArea()
{
    QWidget *client = m_mdiArea->viewport();
    // The labels are children of the viewport, so their bounds are viewport coordinates.
    auto place = [client](const char *name, const QString &text, const QRect &bounds) {
        auto *label = new QLabel(text, client);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Window);
        label->setGeometry(bounds);
        return label;
    };
    Label2 = place("Label2", QStringLiteral("This Program Import Data From Mirandel Text to Kestrova Financial Accounting"),
                   QRect(269, 123, 228, 31));
    lbWarning = place("lbWarning", QStringLiteral("!!! WARNING !!!"), QRect(329, 160, 93, 13));
    Label1 = place("Label1", QStringLiteral("Please Backup Before Run this Application"), QRect(288, 176, 177, 44));

    Label2->setWordWrap(true);
    Label1->setWordWrap(true);
    QFont warning(QStringLiteral("MS Sans Serif"), 8);
    warning.setBold(true);
    lbWarning->setFont(warning);
    QPalette red = lbWarning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbWarning->setPalette(red);

    // Labels grow downwards to hold their text in this system's fonts, as
    // auto-sized labels do; the warning grows about its centre.
    for (QLabel *label : {Label2, Label1})
        label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
    // The warning keeps at least its designed size. Example: bounds (329,160,93,13) have centre x
    // 375; a hint width of 120 gives a new left of 375 - 60 = 315.
    const QSize warningSize = lbWarning->sizeHint().expandedTo(lbWarning->size());
    const QPoint centre = lbWarning->geometry().center();
    lbWarning->setGeometry(QRect(QPoint(centre.x() - warningSize.width() / 2, lbWarning->y()), warningSize));
    // If the warning now reaches Label1 (y 176), Label1 moves down to start 3 pixels below the
    // warning's bottom edge.
    if (lbWarning->geometry().bottom() >= Label1->y())
        Label1->move(Label1->x(), lbWarning->geometry().bottom() + 3);
}

void TfmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("dxBarManager1Bar2"));
    bar->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    bar->setSizeGripEnabled(true);

    edApplicationMessage = makePane(bar, "edApplicationMessage", QString(),
                                    QStringLiteral("Kestrova Financial Accounting Text Import"));
    // Fixed width, so a long hint is cut off instead of pushing the other panes aside.
    edApplicationMessage->setFixedWidth(250);
    edApplicationMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    dxbdcWoringDate = new TDateCombo(QStringLiteral("Working Date :"), bar);
    dxbdcWoringDate->setObjectName(QStringLiteral("dxbdcWoringDate"));
    dxbdcWoringDate->setStatusTip(QStringLiteral("Working Date"));
    dxbdcWoringDate->setToolTip(QStringLiteral("Working Date"));
    connect(dxbdcWoringDate, &TDateCombo::changed, this, handler([this] { dxbdcWoringDateChange(); }));

    dxbs_CapsLock = makePane(bar, "dxbs_CapsLock", QStringLiteral("CAPS"), QStringLiteral("CAPS"));
    dxbs_NumLock = makePane(bar, "dxbs_NumLock", QStringLiteral("NUM"), QStringLiteral("NUM"));
    dxbs_Version = makePane(bar, "dxbs_Version", QString(), QStringLiteral("Application Version"));
    dxbs_CapsLock->setAlignment(Qt::AlignCenter);
    dxbs_NumLock->setAlignment(Qt::AlignCenter);

    // The panes appear left to right in the order they are added.
    bar->addWidget(edApplicationMessage);
    bar->addWidget(dxbdcWoringDate);
    bar->addWidget(dxbs_CapsLock);
    bar->addWidget(dxbs_NumLock);
    bar->addWidget(dxbs_Version);
}

// ---------------------------------------------------------------- form events

void TfmMain::FormCreate()
{
    auto &app = plat::Application::instance();
    // CheckLogin fills this table, so FormCreate must run before the first activation.
    cdsProfile = std::make_unique<plat::ClientDataSet>();
    lWorkingDate = plat::DateTime::today();
    dxbdcWoringDate->setDate(lWorkingDate);
    // Number of timer ticks the warning blinks before it stays on; Timer1Timer compares Timer1Tag
    // against it.
    lTime = 60;
    Timer1->start();
    Timer1Tag = 0;
    dxbb_About->setText(QStringLiteral("&About %1...").arg(app.title()));
    edApplicationMessage->setText(app.title());
    dxbs_Version->setText(fw::GetVersionLabel(QCoreApplication::applicationFilePath()));
    // The options folder is Common/KestrovaMirandelImpOptions under the program's directory, in
    // native separators; Options and GetSTRate both read it.
    sOptionPath = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'))
                  + QDir::toNativeSeparators(QStringLiteral("Common/KestrovaMirandelImpOptions"));
}

void TfmMain::focusWindowChanged(QWindow *window)
{
    // No focus at all says nothing: the program lost it to another one, or
    // the window that had it was closed and nothing took it yet.
    if (!window)
        return;
    // Focus moved to another top-level window of the program.
    if (window != windowHandle()) {
        // The progress window is counted when it shows; late news that it had
        // the focus, come after it went, would count it a second time.
        if (fmProgressBar && window == fmProgressBar->windowHandle() && !window->isVisible())
            return;
        // A pop-up that takes the focus from a dialog (a file dialog's path
        // completer) leaves the dialog counted.
        const Qt::WindowType type = window->type();
        if (type != Qt::Popup && type != Qt::ToolTip)
            m_programWindowSinceFocus = true;
        return;
    }
    // Back from a dialog or another window of the program is an activation of
    // the form; back from another program, or from one of our own menus,
    // pop-ups and tool tips alone, is none.
    const bool fromProgramWindow = std::exchange(m_programWindowSinceFocus, false);
    // Before the first showing, showEvent is the one that runs the check.
    if (!m_activatedOnce || !fromProgramWindow)
        return;
    FormActivate();
}

void TfmMain::ProgressWindowShown()
{
    // Marks that a program window was up, so the focus coming back to the main window counts as an
    // activation.
    m_programWindowSinceFocus = true;
}

void TfmMain::ProgressWindowHidden()
{
    // Queued: the focus that the progress window or a box of its own had
    // moves on in the events that follow its hiding; where it comes back to
    // this window, that return checks.
    QTimer::singleShot(0, this, [this] {
        // Nothing to do if no program window was counted since the last activation, or if the main
        // window is not shown.
        if (!m_programWindowSinceFocus || !isVisible())
            return;
        // If the focus is on this window now, no focusWindowChanged will arrive for the return, so
        // the activation is run here.
        if (QGuiApplication::focusWindow() == windowHandle()) {
            // It never had the focus: this window kept it all along.
            m_programWindowSinceFocus = false;
            if (m_activatedOnce)
                FormActivate();
        }
    });
}

void TfmMain::showEvent(QShowEvent *e)
{
    // The base class runs first; the check is queued so that the window is painted before any
    // message box appears.
    QMainWindow::showEvent(e);
    // The first showing checks the login whether the window manager gives
    // this window the focus or not; the check waits for the window to be up.
    if (m_activatedOnce)
        return;
    m_activatedOnce = true;
    // Queued, so that the check runs after the window has shown.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TfmMain::FormActivate()
{
    // A failed check shows its message box; closing the box activates this
    // window again, which would run the check and show the box again, for
    // ever. The activation that follows the box is let pass; the later ones
    // check again.
    if (m_skipNextActivation) {
        m_skipNextActivation = false;
        return;
    }
    try {
        // A check that fails or throws sets m_skipNextActivation, so exactly one following
        // activation is ignored.
        CheckLogin();
    } catch (...) {
        m_skipNextActivation = true;
        // The error reaches the application's handler here rather than escaping from a focus or
        // timer callback.
        plat::Application::instance().handleException(std::current_exception());
    }
}

void TfmMain::CheckLogin()
{
    auto &app = plat::Application::instance();
    // Any BizApp from an earlier check is replaced by the new object.
    BizApp = plat::CreateOleObject(kProgId);
    if (!BizApp.get(QStringLiteral("IsLogin")).toBool()) {
        // Without a login the application is ended and nothing else is loaded.
        app.terminate();
        return;
    }
    try {
        // Only a std::exception from the first query is caught; if the second query fails too, its
        // error goes to FormActivate.
        shell::OpenSQL(*cdsProfile, BizApp, QStringLiteral("SELECT * FROM SY_PROFILE"));
    } catch (const std::exception &) {
        // Older companies keep the profile in PROFILE; a failure there goes on.
        shell::OpenSQL(*cdsProfile, BizApp, QStringLiteral("SELECT * FROM PROFILE"));
    }
    // Example: title "Import", CompanyName "ABC" and Remark "Main" give "Import - ABC [Remark:
    // Main]".
    const QString caption = app.title() + QStringLiteral(" - ")
                            + cdsProfile->fieldByName(QStringLiteral("CompanyName"))->value().toString()
                            + QStringLiteral(" [Remark: ")
                            + cdsProfile->fieldByName(QStringLiteral("Remark"))->value().toString()
                            + QStringLiteral("]");
    setWindowTitle(caption);
    lBuildNo = BizApp.get(QStringLiteral("BuildNo"));
    // Builds numbered 860 or higher set IsNBoolean, which reaches GetData as ANewBoolean, choosing
    // Boolean IsActive columns.
    IsNBoolean = lBuildNo.toDouble() >= 860;
    // Throwing here lets FormActivate show the message once, like any other failed check.
    if (!dmKestrova)
        throw plat::Exception(QStringLiteral("The lookup lists are not available."));
    dmKestrova->GetData(BizApp, IsNBoolean);
}

// Each tick adds one. While Timer1Tag stays at or below lTime the warning's visibility flips; at
// tick lTime + 1 the timer stops and the warning stays shown.
void TfmMain::Timer1Timer()
{
    ++Timer1Tag;
    if (Timer1Tag > lTime) {
        Timer1->stop();
        lbWarning->setVisible(true);
    } else {
        lbWarning->setVisible(lbWarning->isHidden());
    }
}

void TfmMain::AppEventHint()
{
    auto &app = plat::Application::instance();
    const QString hint = app.hint();
    // An empty hint, such as when the mouse leaves an entry, puts the application title back in
    // the pane.
    edApplicationMessage->setText(hint.isEmpty() ? app.title() : hint);
}

void TfmMain::AppEventIdle()
{
    // Runs on every idle pass, so the lock-key panes and Window commands follow the state without
    // needing their own signals.
    UpdateLockKeys();
    updateWindowActions();
}

void TfmMain::UpdateLockKeys()
{
    const plat::LockKeyState keys = plat::ReadLockKeys();
    // A disabled pane shows greyed text, meaning the key is off. The state is only set when it
    // differs, which avoids a repaint on each idle pass.
    if (dxbs_NumLock->isEnabledTo(this) != keys.num)
        dxbs_NumLock->setEnabled(keys.num);
    if (dxbs_CapsLock->isEnabledTo(this) != keys.caps)
        dxbs_CapsLock->setEnabled(keys.caps);
}

void TfmMain::dxbdcWoringDateChange()
{
    plat::DateTime date;
    // Text that does not parse as a date leaves lWorkingDate at its last valid value.
    if (plat::TryStrToDate(dxbdcWoringDate->text(), date))
        lWorkingDate = date;
}

bool TfmMain::event(QEvent *e)
{
    // Hints reach the message pane through the application's hint; the status
    // bar must not cover its panes with a temporary message of its own.
    if (e->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(e);
}

void TfmMain::closeEvent(QCloseEvent *e)
{
    // A busy child refuses the whole close, and no child is asked.
    if (childActionRunning(m_mdiArea)) {
        e->ignore();
        return;
    }
    // The import windows close first; one that refuses (it is busy) keeps
    // the program running.
    const int count = MDIChildCount();
    // QPointer entries become null if closing one child deletes another, and those are skipped.
    QList<QPointer<QMdiSubWindow>> children;
    for (int i = 0; i < count; ++i)
        children << MDIChildren(i);
    // Closes from the bottom of the stack to the top: index 0 is the topmost child. Children that
    // closed before a refusal stay closed.
    for (int i = count - 1; i >= 0; --i) {
        if (children[i] && !children[i]->close()) {
            e->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------- services

void TfmMain::ShowWait(const std::function<void()> &aMethod)
{
    // The clock from setClock is read at the start and again in finish, so the elapsed time can be
    // tested.
    const plat::DateTime start = m_now();
    // The wait cursor is only taken back if this call set it over the default one. In nested calls
    // the inner call sees SqlWait, leaves the cursor alone, and the outer call restores it.
    const bool wasDefault = plat::Screen::cursor() == plat::Cursor::Default;
    plat::Screen::setCursor(plat::Cursor::SqlWait);
    auto finish = [&] {
        if (wasDefault && plat::Screen::cursor() == plat::Cursor::SqlWait)
            plat::Screen::setCursor(plat::Cursor::Default);
        const plat::DateTime elapsed(m_now().value() - start.value());
        edApplicationMessage->setText(
            QStringLiteral("[Elapsed Time: %1 ]").arg(plat::FormatDateTime(QStringLiteral("hh:nn:ss:zzz"), elapsed)));
    };
    // finish runs on both paths; an error still updates the cursor and the elapsed time before it
    // is rethrown unchanged.
    try {
        aMethod();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Returns whether the query yields at least one row. A null key returns false without any query.
bool TfmMain::VerifyRecord(const QString &lBizObj, const QString &lKeyField, const QString &lSQL,
                           const plat::Variant &lKeyValue)
{
    if (lKeyValue.isNull())
        return false;
    QString sql;
    // With no condition given, the key is matched directly. Example: lBizObj AR_CUSTOMER,
    // lKeyField Code, value X1 gives SELECT Code FROM AR_CUSTOMER WHERE Code= followed by X1
    // passed through shell::QuotedStr.
    if (lSQL.isEmpty())
        sql = QStringLiteral("SELECT ") + lKeyField + QStringLiteral(" FROM ") + lBizObj + QStringLiteral(" WHERE ")
              + lKeyField + QStringLiteral("=") + shell::QuotedStr(lKeyValue.toString());
    else
        sql = QStringLiteral("SELECT ") + lKeyField + QStringLiteral(" FROM ") + lBizObj + QStringLiteral(" WHERE ") + lSQL;
    plat::ClientDataSet table;
    shell::OpenSQL(table, BizApp, sql);
    return table.recordCount() > 0;
}

plat::Variant TfmMain::GetSTRate(const QString &ACode)
{
    // The case unit is read from the options on every call, so a change made in Options applies at
    // the next lookup.
    const QString caseUnit = fw::ReadOption(sOptionPath, QStringLiteral("UOM_Cases"));
    const QString sql = QStringLiteral("SELECT Rate FROM ST_ITEM_UOM ")
                        + QStringLiteral(" WHERE Code=") + shell::QuotedStr(ACode)
                        + QStringLiteral(" AND UOM=") + shell::QuotedStr(caseUnit) + QStringLiteral(" ");
    plat::ClientDataSet table;
    shell::OpenSQL(table, BizApp, sql);
    // An item without that unit yields a rate of 0.0; if there are several rows, the first is
    // used.
    if (table.recordCount() == 0)
        return plat::Variant(0.0);
    table.first();
    return plat::Variant(table.fieldByName(QStringLiteral("Rate"))->asFloat());
}

// ---------------------------------------------------------------- child windows

int TfmMain::MDIChildCount() const
{
    int count = 0;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (!sub->isHidden())
            ++count;
    return count;
}

QMdiSubWindow *TfmMain::MDIChildren(int index) const
{
    // Qt lists the stack bottom first; the frame counts from the top.
    QList<QMdiSubWindow *> shown;
    const QList<QMdiSubWindow *> stack = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (!(*it)->isHidden())
            shown << *it;
    // Example: with three visible children, indexes 0 to 2 are valid and 3 raises EListError.
    if (index < 0 || index >= shown.size())
        throw plat::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return shown[index];
}

QMdiSubWindow *TfmMain::ActiveMDIChild() const
{
    return m_mdiArea->activeSubWindow();
}

void TfmMain::createImportWindow(int layout, const QString &caption, const QString &bizType,
                                 const QString &customerTable)
{
    // Stored before the factory runs, so a new window can read its caption, type and customer
    // table while it is created.
    lCaption = caption;
    lBizType = bizType;
    vBizType = customerTable;
    if (!m_importFactory)
        throw plat::Exception(QStringLiteral("No import window is available in this program."));
    // The factory may return a sub-window, a widget already inside one, or a bare widget. A null
    // result opens nothing.
    QWidget *window = m_importFactory(layout, this);
    if (!window)
        return;
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window);
    if (!sub) {
        for (QWidget *w = window->parentWidget(); w && !sub; w = w->parentWidget())
            sub = qobject_cast<QMdiSubWindow *>(w);
    }
    // A bare widget, or one whose sub-window belongs to another area, is wrapped in a new
    // sub-window here, which is deleted when closed.
    if (!sub || sub->mdiArea() != m_mdiArea) {
        sub = m_mdiArea->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    updateWindowActions();
}

void TfmMain::openImportEntry(const QString &name)
{
    // Menus and entries are searched in the order they were given; the first entry with the name
    // wins, and later duplicates are never reached.
    for (const ImportMenu &menu : std::as_const(m_importMenus)) {
        for (const ImportMenuEntry &entry : menu.entries) {
            if (entry.name != name)
                continue;
            // Copies: the window's creation may register other menus.
            const ImportMenuEntry chosen = entry;
            const int layout = menu.layout;
            createImportWindow(layout, chosen.windowCaption, chosen.bizType, chosen.customerTable);
            return;
        }
    }
    // A name that no registered entry carries raises this error.
    throw plat::Exception(QStringLiteral("No import window is available in this program."));
}

// Each of these handlers forwards a fixed entry name; it opens a window only if setImportMenus
// registered an entry with that name.
void TfmMain::dxbbSLSO1Click()
{
    openImportEntry(QStringLiteral("dxbbSLSO1"));
}

void TfmMain::dxbb_SLIV1Click()
{
    openImportEntry(QStringLiteral("dxbb_SLIV1"));
}

void TfmMain::dxbb_SLCN1Click()
{
    openImportEntry(QStringLiteral("dxbb_SLCN1"));
}

void TfmMain::dxbbSLSO2Click()
{
    openImportEntry(QStringLiteral("dxbbSLSO2"));
}

void TfmMain::dxbb_SLIV2Click()
{
    openImportEntry(QStringLiteral("dxbb_SLIV2"));
}

void TfmMain::dxbb_SLCN2Click()
{
    openImportEntry(QStringLiteral("dxbb_SLCN2"));
}

void TfmMain::dxBarListWindowsGetData()
{
    // The active child is looked up by its sub-window first, then by its inner widget; -1 selects
    // nothing when neither is listed.
    int selected = -1;
    if (QMdiSubWindow *active = ActiveMDIChild()) {
        selected = dxBarListWindows->indexOfObject(active);
        if (selected < 0 && active->widget())
            selected = dxBarListWindows->indexOfObject(active->widget());
    }
    dxBarListWindows->setItemIndex(selected);
}

void TfmMain::actWindowListExecute()
{
    // A negative index means no entry is chosen, and the call does nothing.
    const int index = dxBarListWindows->itemIndex();
    if (index < 0)
        return;
    auto *window = qobject_cast<QWidget *>(dxBarListWindows->object(index));
    if (!window)
        return;
    // The listed object may be the sub-window or a widget inside it; an object outside any
    // sub-window is ignored.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window);
    for (QWidget *w = window->parentWidget(); w && !sub; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow *>(w);
    if (!sub)
        return;
    // Both the frame and its widget are shown, so a hidden child comes back before it is activated
    // and raised.
    sub->show();
    window->show();
    m_mdiArea->setActiveSubWindow(sub);
    sub->raise();
}

void TfmMain::dxBarListWindowsClick()
{
    actWindowListExecute();
}

void TfmMain::dxbb_CloseAllClick()
{
    // Like closeEvent, but a child that refuses to close does not stop the others from closing.
    if (childActionRunning(m_mdiArea))
        return;
    const int count = MDIChildCount();
    QList<QPointer<QMdiSubWindow>> children;
    for (int i = 0; i < count; ++i)
        children << MDIChildren(i);
    for (int i = count - 1; i >= 0; --i)
        if (children[i])
            children[i]->close();
}

void TfmMain::dxbb_OptionsClick()
{
    fw::ShowOptions(sOptionPath);
}

void TfmMain::dxbb_AboutClick()
{
    // Relative path, resolved by fw::ShowAbout.
    fw::ShowAbout(QStringLiteral("Common\\History.rtf"));
}

// Whether anything could open the address is not reported.
void TfmMain::dxbb_UserGuideClick()
{
    QDesktopServices::openUrl(QUrl(fw::UserGuideAddress()));
}

void TfmMain::rebuildWindowListEntries()
{
    // The entries from the last opening are removed and deleted, so they do not pile up.
    for (QAction *entry : m_windowListEntries) {
        dxbsi_Window->removeAction(entry);
        delete entry;
    }
    m_windowListEntries.clear();
    if (m_windowListSeparator) {
        dxbsi_Window->removeAction(m_windowListSeparator);
        delete m_windowListSeparator;
        m_windowListSeparator = nullptr;
    }
    updateWindowActions();
    // Sets the item index to the active child, which becomes the checked entry.
    dxBarListWindowsGetData();
    if (dxBarListWindows->count() == 0)
        return;
    m_windowListSeparator = dxbsi_Window->addSeparator();
    for (int i = 0; i < dxBarListWindows->count(); ++i) {
        // menuText keeps an '&' in a window caption from turning into an accelerator.
        QAction *entry = dxbsi_Window->addAction(menuText(dxBarListWindows->text(i)));
        entry->setCheckable(true);
        entry->setChecked(i == dxBarListWindows->itemIndex());
        // The index is captured when the menu is built; choosing the entry goes through
        // actWindowList, the same path as the action.
        connect(entry, &QAction::triggered, this, handler([this, i] {
            dxBarListWindows->setItemIndex(i);
            actWindowList->trigger();
        }));
        m_windowListEntries << entry;
    }
}

void TfmMain::updateWindowActions()
{
    // The five commands are enabled only when at least one visible child exists; each is only set
    // when its state differs.
    const bool any = MDIChildCount() > 0;
    for (QAction *a : {WindowArrange1, WindowCascade1, WindowMinimizeAll1, WindowTileHorizontal1, WindowTileVertical1})
        if (a->isEnabled() != any)
            a->setEnabled(any);
}

void TfmMain::tileChildren(Qt::Orientation orientation)
{
    if (childActionRunning(m_mdiArea))
        return;
    QList<QMdiSubWindow *> open;
    // StackingOrder lists the bottom first; prepending puts the topmost child first, so it gets
    // the top or left band. Hidden and minimized children are left out.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isHidden() && !sub->isMinimized())
            open.prepend(sub);
    if (open.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = open[i];
        // A maximized child is restored first so that the new geometry takes effect.
        if (sub->isMaximized())
            sub->showNormal();
        QRect r;
        if (orientation == Qt::Vertical) {
            // Integer division spreads the rounding over the bands. Example: height 440 and three
            // children give tops 0, 146 and 293 with heights 146, 147 and 147, so the last band
            // ends at 440.
            const int top = area.height() * i / n;
            r = QRect(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            r = QRect(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
        sub->setGeometry(r);
    }
}

void TfmMain::arrangeIcons()
{
    if (childActionRunning(m_mdiArea))
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    int x = 0;
    // Minimized children are laid out from the bottom-left corner, row by row upwards, in creation
    // order.
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden() || !sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A row wraps only when it already holds a child. Example: width 800 and 160-wide children
        // fit five per row (the fifth ends at 800); the sixth starts a new row above.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void TfmMain::minimizeAll()
{
    if (childActionRunning(m_mdiArea))
        return;
    // Minimizes from the bottom of the stack to the top; QPointer skips any child deleted
    // meanwhile.
    const int count = MDIChildCount();
    QList<QPointer<QMdiSubWindow>> children;
    for (int i = 0; i < count; ++i)
        children << MDIChildren(i);
    for (int i = count - 1; i >= 0; --i)
        if (children[i])
            children[i]->showMinimized();
}

// ---------------------------------------------------------------- seams

void TfmMain::setImportMenus(const QList<ImportMenu> &menus)
{
    // Deleting a menu also deletes its entries; a menu that is already gone leaves a null pointer,
    // which delete ignores.
    for (const QPointer<QMenu> &menu : std::as_const(m_importMenuObjects))
        delete menu.data();   // its entries go with it
    m_importMenuObjects.clear();
    m_importMenus = menus;
    QMenuBar *bar = menuBar();
    // Each menu goes in before Tools, in list order, so the import menus sit between File and
    // Tools.
    for (const ImportMenu &m : menus) {
        auto *menu = new QMenu(m.caption, bar);
        menu->setObjectName(m.name);
        bar->insertMenu(dxbsi_Tools->menuAction(), menu);
        for (const ImportMenuEntry &e : m.entries) {
            auto *entry = new QAction(e.caption, menu);
            entry->setObjectName(e.name);
            entry->setStatusTip(e.hint);
            menu->addAction(entry);
            // The entry keeps only the name; openImportEntry looks it up in m_importMenus at click
            // time.
            connect(entry, &QAction::triggered, this, handler([this, name = e.name] { openImportEntry(name); }));
        }
        m_importMenuObjects << menu;
    }
    // The menus and entries that the form names.
    dxbsi_Sales1 = findChild<QMenu *>(QStringLiteral("dxbsi_Sales1"));
    dxbsi_Sales2 = findChild<QMenu *>(QStringLiteral("dxbsi_Sales2"));
    dxbbSLSO1 = findChild<QAction *>(QStringLiteral("dxbbSLSO1"));
    dxbb_SLIV1 = findChild<QAction *>(QStringLiteral("dxbb_SLIV1"));
    dxbb_SLCN1 = findChild<QAction *>(QStringLiteral("dxbb_SLCN1"));
    dxbbSLSO2 = findChild<QAction *>(QStringLiteral("dxbbSLSO2"));
    dxbb_SLIV2 = findChild<QAction *>(QStringLiteral("dxbb_SLIV2"));
    dxbb_SLCN2 = findChild<QAction *>(QStringLiteral("dxbb_SLCN2"));
}

void TfmMain::setImportWindowFactory(ImportWindowFactory factory)
{
    // Without a factory, createImportWindow throws instead of opening a window.
    m_importFactory = std::move(factory);
}

void TfmMain::setClock(std::function<plat::DateTime()> now)
{
    // An empty function restores the wall clock, so m_now is always callable.
    m_now = now ? std::move(now) : [] { return plat::DateTime::now(); };
}
