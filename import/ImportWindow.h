#pragma once
// The import window: the main window's child window in which one import is
// done, for one document type and one file layout. It holds the documents of
// a header file and the lines of a detail file in two in-memory tables, shows
// them in two linked grids, keeps the project and location that posting
// stamps on the documents, and carries the commands of the import.
//
// TfmSLIV (new layout) and TfmSLIV1 (old layout) are this class for their
// layout; the few design differences come from the layout's LayoutDefinition.
//
// Call order: a main-window menu entry sets the main window's lCaption,
// lBizType and vBizType, then constructs a window with the main window as
// owner. The constructor builds the form, adds the window to the owner's MDI
// area and runs FormCreate, which copies that context; an error in a step of
// FormCreate is shown and the window opens with what was set up before it.
// Closing the window frees it and removes its own window-list entry.
//
// Invariants: the lines table is linked to the documents table by DocNo
// except from creation to the end of the first load and during every load;
// lSLM and lSLD (the message lists of verification) and the lines of the
// two files a load reads (lHeaderLines, lDetailLines) are empty (null)
// between actions; while an action of the
// window runs (actionRunning()), the window refuses to close and the commands
// of the window do not start.
//
// The commands of verification, posting and marking live in
// ImportWindowActions.cpp; loading, creation and the rest of the form here.
#include "import/ImportLayout.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/WindowMessages.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class TBarListWindows;
class TfmMain;

namespace plat {
class TextLines;
}

namespace plat::ui {
class CheckBoxItem;
class CurrencyItem;
class GridColumn;
class GridTableView;
class LookupComboBox;
class LookupComboBoxItem;
}

class TImportWindow : public QMdiSubWindow {
    Q_OBJECT
    Q_PROPERTY(bool actionRunning READ actionRunning)
public:
    // A window of the layout; the layouts with a class of their own are made
    // as that class (ImportWindowFactory).
    TImportWindow(TfmMain *owner, imp::Layout layout);
    ~TImportWindow() override;

    imp::Layout layout() const { return m_layoutDefinition.layout; }
    // Read-only views of the context copied at creation.
    const QString &bizType() const { return lBizType; }
    const QString &customerTable() const { return vBizType; }
    const QString &createdCaption() const { return ACaption; }
    const plat::Variant &comServer() const { return ComServer; }

    // --- public methods, in their declared order
    QString ValueOfBarStr(const QString &AStr, int AIndex);
    plat::DateTime GetDate(const QString &ADT);
    void CuttingData();
    void Decorate();
    plat::Variant GetDiscountedValue(plat::Variant AValue, QString Discount);
    QString GetCode(const QString &ACode, const QString &ATable, const QString &AFld);
    QString GetUOM(const QString &ACode, const QString &AType);
    void LinkData();
    void UnLinkData();

    // --- public fields
    QString sOptionPath;
    QPointer<plat::ui::GridTableView> gvFocus;   // the grid that last took the focus

    // --- form components, top to bottom
    QWidget *Body;                            // the client area
    QSplitter *cxSplitter;                    // holds grBrowse over grDocDetail
    QFrame *grBrowse;
    plat::ui::GridTableView *gvMain;
    QFrame *grDocDetail;
    plat::ui::GridTableView *gvDetail;
    QFrame *PnlTop;
    QPushButton *btnGetFile;
    QPushButton *btnVerify;
    QLabel *lbProject;
    plat::ui::LookupComboBox *edProject;
    QLabel *Label1;
    plat::ui::LookupComboBox *edLocation;
    QPushButton *btnPost;

    QMenu *PopupMenu1;
    QAction *MarkHighlighted1;
    QAction *ClearHighlighted1;
    QAction *MarkAll1;
    QAction *ClearAll1;
    QAction *actCopyCellH;
    QMenu *PopupMenu2;
    QAction *actCopyCell;

    plat::ClientDataSet *cdsMain;
    plat::DataSource *dsMain;
    plat::ClientDataSet *cdsDetail;
    plat::DataSource *dsDetail;

    // gvMain's columns
    plat::ui::GridColumn *gvMainChecked;
    plat::ui::GridColumn *gvMainStatus;
    plat::ui::GridColumn *gvMainDocDate;
    plat::ui::GridColumn *gvMainDocNo;
    plat::ui::GridColumn *gvMainCode;
    plat::ui::GridColumn *gvMainCompanyName;
    plat::ui::GridColumn *gvMainDocAmt;
    plat::ui::GridColumn *gvMainDocKey;
    // gvDetail's columns
    plat::ui::GridColumn *gvDetailStatus;
    plat::ui::GridColumn *gvDetailDocNo;
    plat::ui::GridColumn *gvDetailItemCode;
    plat::ui::GridColumn *gvDetailRemark1;
    plat::ui::GridColumn *gvDetailQTY_CA;
    plat::ui::GridColumn *gvDetailQTY_PCS;
    plat::ui::GridColumn *gvDetailRate;
    plat::ui::GridColumn *gvDetailQty;
    plat::ui::GridColumn *gvDetailUom;
    plat::ui::GridColumn *gvDetailDisc;
    plat::ui::GridColumn *gvDetailTax;
    plat::ui::GridColumn *gvDetailAmount;
    plat::ui::GridColumn *gvDetailTaxAmt;
    plat::ui::GridColumn *gvDetailAMOUNTWITHTAX;
    plat::ui::GridColumn *gvDetailDescription2;

    // --- event handlers that the form names, in their order
    void FormDestroy();
    using TCloseAction = ::TCloseAction;
    void FormClose(TCloseAction &Action);
    void FormCreate();
    void btnGetFileClick();
    void btnVerifyClick();
    void ClearAll1Click();
    void ClearHighlighted1Click();
    void MarkAll1Click();
    void MarkHighlighted1Click();
    void btnPostClick();
    void edProjectPropertiesEditValueChanged();
    void edLocationPropertiesEditValueChanged();
    void grDocDetailEnter();
    void grBrowseEnter();
    void actCopyCellClick();

    // The WM_SYSCOMMAND handler. The window's maximise requests (title-bar
    // button, caption double click, system menu) arrive here as SC_MAXIMIZE;
    // tests call it with any command.
    void MaximizeToClientArea(TWMSysCommand &Message);
    int maximizeCounter() const { return FCount; }

    // True while a command of this window runs; nested commands and closing
    // are refused meanwhile.
    bool actionRunning() const { return FActionDepth > 0; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    // Marks one command of the window as running for its lifetime.
    class ActionScope {
    public:
        explicit ActionScope(TImportWindow &w) : m_w(w) { ++m_w.FActionDepth; }
        ~ActionScope() { --m_w.FActionDepth; }
        ActionScope(const ActionScope &) = delete;
        ActionScope &operator=(const ActionScope &) = delete;

    private:
        TImportWindow &m_w;
    };

    void buildForm();
    void buildDocumentView();
    void buildDetailView();
    void buildPanel();
    void buildMenus();
    TfmMain &mainWindow() const;

    // Loading (the "&Get File" command).
    void LoadDocuments();
    void ClearDocuments();
    void finishLoad(bool complete);

    // Verification, posting and marking (ImportWindowActions.cpp).
    void VerifyDocuments();
    void PostDocuments();
    void MarkHighlightedDocuments();
    void UnmarkHighlightedDocuments();
    void MarkAllDocuments();
    void UnmarkAllDocuments();

    void DefaultSysCommand(const TWMSysCommand &Message);
    void postSysCommand(uint32_t cmd);

    const imp::LayoutDefinition &m_layoutDefinition;
    QPointer<TfmMain> m_owner;
    QPointer<TBarListWindows> m_windowList;
    bool m_controlsDetached = false;
    bool m_decorating = false;
    bool m_revertingState = false;
    uint32_t m_pendingMaximize = SC_MAXIMIZE;
    int FActionDepth = 0;
    plat::ui::CheckBoxItem *m_checkItem;
    plat::ui::CurrencyItem *m_currencyItem;
    plat::ui::LookupComboBoxItem *m_customerLookup = nullptr;
    plat::ui::LookupComboBoxItem *m_itemLookup = nullptr;

    int32_t FCount = 0;
    QString lBizType;
    QString vBizType;
    QString ACaption;
    plat::Variant ComServer;
    plat::Variant BizObject;
    // A verification's message lists, null between runs: the current
    // document's messages in lSLM, the current line's in lSLD.
    std::unique_ptr<QStringList> lSLM;
    std::unique_ptr<QStringList> lSLD;
    // The lines of the header file and of the detail file, held by a load
    // only and null between loads.
    std::unique_ptr<plat::TextLines> lHeaderLines;
    std::unique_ptr<plat::TextLines> lDetailLines;
    // The file a load reads or cuts, for the message when memory runs out.
    enum class LoadFile { Header, Detail } m_loadFile = LoadFile::Header;
};
