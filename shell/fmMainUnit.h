#pragma once
// The program's main window: a multiple-document frame that hosts every
// import window as a child window, carries the menus, the status bar and the
// backup warning, and holds the run-wide context the import windows read
// (the server object, the options path, the build flag, the context of the
// next import window).
//
// Call order: construct (runs FormCreate), then register the import menus and
// the import-window factory (the program entry does, through the import
// library), then show; the first showing runs CheckLogin, focus or not, and
// so does every return of the focus from another window of the program (not
// from another program, nor from a menu or a tool tip alone), and the end of
// every run that showed the progress window. Import windows exist only once
// a menu entry has asked the registered factory for one, so the progress
// window and the data module must exist before the first menu click.
// Invariants: no handler lets an exception reach the event loop (each runs
// inside the application object's guard); the five standard window entries
// are enabled exactly while a child window is open.
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QWindow;
class TBarListWindows;
class TDateCombo;
class TfmMain;

namespace plat {
class ClientDataSet;
}
namespace plat::ui {
class MemoPopupItem;
}

// An entry of an import menu as the import library describes it: its text,
// and the context that the window it opens copies.
struct ImportMenuEntry {
    QString name;            // the entry's object name ("dxbbSLSO1")
    QString caption;
    QString hint;
    QString windowCaption;   // becomes lCaption
    QString bizType;         // becomes lBizType
    QString customerTable;   // becomes vBizType
};

// One import menu per file layout; the menus follow the File menu in order.
struct ImportMenu {
    QString name;            // the menu's object name ("dxbsi_Sales1")
    QString caption;
    int layout = 0;          // the import library's own value, handed back to the factory
    QList<ImportMenuEntry> entries;
};

// Creates an import window for the layout value of a menu, owned by the main
// window. The window copies the main window's context while it is created. It
// may be a plain widget (the main window then puts it into a child window of
// its own) or a QMdiSubWindow already added to MDIArea; either way the main
// window shows it.
using ImportWindowFactory = std::function<QWidget *(int layout, TfmMain *owner)>;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // --- run-wide context
    QString sOptionPath;            // the options store file, beside the program
    bool IsNBoolean = false;        // accounting build 860 or later
    plat::DateTime lWorkingDate;
    int CreatedMDICount = 0;        // import windows created in this run
    QString lCaption;               // caption of the next import window
    QString lBizType;               // its document type: SL_SO, SL_IV, SL_CN
    QString vBizType;               // its customer document table: AR_IV, AR_CN or empty

    // --- services for import windows
    // Connects to the accounting server, quits when nobody is logged in,
    // shows the company in the caption, reads the build and reloads the
    // lookup lists. Errors pass to the caller.
    void CheckLogin();
    // Runs aMethod under the SQL-wait cursor and shows the elapsed time in
    // edApplicationMessage, also when it fails; its error then passes on.
    void ShowWait(const std::function<void()> &aMethod);
    // True when the server finds a row of lBizObj whose lKeyField is
    // lKeyValue (or, with a non-empty lSQL, that meets lSQL). A Null key
    // gives false without asking the server.
    bool VerifyRecord(const QString &lBizObj, const QString &lKeyField, const QString &lSQL,
                      const plat::Variant &lKeyValue);
    // The conversion rate of the item's case unit (option "UOM_Cases"), as a
    // floating-point variant; 0 when the item has no such unit.
    plat::Variant GetSTRate(const QString &ACode);

    // --- the client area and its children, topmost first (index 0 is the
    // active child), as the window list and Close All count them
    QMdiArea *MDIArea() const { return m_mdiArea; }
    int MDIChildCount() const;
    QMdiSubWindow *MDIChildren(int index) const;
    QMdiSubWindow *ActiveMDIChild() const;

    // --- components; the import menus and their entries exist once
    // setImportMenus has made them
    QMenu *dxbsi_File;
    QMenu *dxbsi_Sales1 = nullptr;
    QMenu *dxbsi_Sales2 = nullptr;
    QMenu *dxbsi_Tools;
    QMenu *dxbsi_Window;
    QMenu *dxbsi_Help;
    QAction *dxbb_CloseAll;
    QAction *dxbb_Exit;
    QAction *dxbbSLSO1 = nullptr;
    QAction *dxbb_SLIV1 = nullptr;
    QAction *dxbb_SLCN1 = nullptr;
    QAction *dxbbSLSO2 = nullptr;
    QAction *dxbb_SLIV2 = nullptr;
    QAction *dxbb_SLCN2 = nullptr;
    QAction *dxbb_Options;
    QAction *WindowArrange1;
    QAction *WindowCascade1;
    QAction *WindowMinimizeAll1;
    QAction *WindowTileHorizontal1;
    QAction *WindowTileVertical1;
    QAction *actWindowList;
    QAction *dxbb_UserGuide;
    QAction *dxbb_About;
    TBarListWindows *dxBarListWindows;

    QLabel *Label2;
    QLabel *lbWarning;
    QLabel *Label1;

    QLabel *edApplicationMessage;
    TDateCombo *dxbdcWoringDate;
    QLabel *dxbs_CapsLock;
    QLabel *dxbs_NumLock;
    QLabel *dxbs_Version;

    QTimer *Timer1;
    int Timer1Tag = 0;              // ticks counted by Timer1Timer

    plat::ui::MemoPopupItem *cxERBlobItem;

    // --- event handlers
    void FormCreate();
    void FormActivate();
    void Timer1Timer();
    void AppEventHint();
    void AppEventIdle();
    void dxbdcWoringDateChange();

    void dxbbSLSO1Click();
    void dxbb_SLIV1Click();
    void dxbb_SLCN1Click();
    void dxbbSLSO2Click();
    void dxbb_SLIV2Click();
    void dxbb_SLCN2Click();
    void dxBarListWindowsGetData();
    void actWindowListExecute();
    void dxBarListWindowsClick();
    void dxbb_CloseAllClick();
    void dxbb_OptionsClick();
    void dxbb_AboutClick();
    void dxbb_UserGuideClick();

    // Opens the window of the import menu entry of that name. Raises
    // plat::Exception when no such entry or no factory was registered.
    void openImportEntry(const QString &name);

    // --- seams the program entry (and tests) set
    // Replaces the import menus with these, each entry opening its window.
    void setImportMenus(const QList<ImportMenu> &menus);
    void setImportWindowFactory(ImportWindowFactory factory);
    void setClock(std::function<plat::DateTime()> now);

    // --- the progress window tells its showing and hiding. A run that shows
    // it counts as a window of the program that took the focus, whether the
    // platform gave it the focus or not: the main window checks the login
    // once after it, when it has the focus again or, if it kept it, as soon
    // as the progress window has gone.
    void ProgressWindowShown();
    void ProgressWindowHidden();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void buildClientArea();
    void buildStatusBar();
    void createImportWindow(int layout, const QString &caption, const QString &bizType,
                            const QString &customerTable);
    void rebuildWindowListEntries();
    void updateWindowActions();
    void tileChildren(Qt::Orientation orientation);
    void arrangeIcons();
    void minimizeAll();
    void focusWindowChanged(QWindow *window);
    void UpdateLockKeys();

    plat::Variant BizApp;
    plat::Variant lBuildNo;
    int lTime = 0;
    std::unique_ptr<plat::ClientDataSet> cdsProfile;

    QMdiArea *m_mdiArea = nullptr;
    QList<QAction *> m_windowListEntries;
    QAction *m_windowListSeparator = nullptr;
    QList<ImportMenu> m_importMenus;
    QList<QPointer<QMenu>> m_importMenuObjects;
    ImportWindowFactory m_importFactory;
    std::function<plat::DateTime()> m_now;
    // Whether a window of the program other than a menu, pop-up or tool tip
    // had the focus since this window last had it, recorded as the focus moved
    // there and kept whatever took the focus after it: a flag, never a
    // pointer, as dialogs are freed when they return.
    bool m_programWindowSinceFocus = false;
    bool m_activatedOnce = false;
    bool m_skipNextActivation = false;
};

extern TfmMain *fmMain;
