/*
 * An MDI child window that reads a header CSV and a detail CSV into two in-memory tables and shows
 * them as a grid of documents over a grid of their lines, with Verify and Post buttons and project
 * and location lookups in a bottom panel. The constructor builds the whole form in code;
 * FormCreate then copies settings from the main window, creates both tables, and Decorate attaches
 * the lookup editors and restores the last project and location. A load runs btnGetFileClick,
 * LoadDocuments, ClearDocuments and CuttingData, then finishLoad. The old rows are held aside
 * while the files are cut: they are put back if memory runs out and discarded otherwise. The lines
 * table stays unlinked during the load and is linked to the documents by DocNo afterwards. Closing
 * goes through FormClose, and any maximise request is turned into sizing the window to the MDI
 * area's viewport.
 */
#include "import/ImportWindow.h"

#include "framework/KestrovaRoutines.h"
#include "import/ImportChecks.h"
#include "import/ImportCutting.h"
#include "import/ImportTables.h"
#include "platform/automation/Automation.h"
#include "platform/core/Errors.h"
#include "platform/core/TextFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/MdiPlacement.h"
#include "shell/BarListWindows.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/fmMainUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using plat::ui::GridColumn;
using plat::ui::GridTableView;
using plat::ui::SummaryKind;

namespace {

const QColor kPanelColour(217, 234, 247);   // 16247513 as the form stores it
// Thousands are grouped with two decimals, and the second section puts a minus before negatives.
// The currency editor and the amount footers both use this format.
const QString kAmountFormat = QStringLiteral("#,0.00;-#,0.00");

// PnlTop has no layout, so each button is placed at absolute bounds. Each is flat with a pointing
// cursor and an icon from the current style.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect bounds,
                        QStyle::StandardPixmap picture)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(bounds);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(parent->style()->standardIcon(picture));
    return b;
}

// The label is sized to its text. The buddy lets the "&" mnemonic move focus to the editor beside
// it.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, QPoint at, QWidget *buddy)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    l->adjustSize();
    l->setBuddy(buddy);
    return l;
}

// A null caption leaves the column's caption as addColumn made it, while "" sets an empty one.
// centred only affects the header's alignment.
GridColumn *column(GridTableView *view, const QString &name, const char *field, const char *caption, int width,
                   bool editable, bool centred = true)
{
    GridColumn *c = view->addColumn(name, QString::fromLatin1(field));
    if (caption)
        c->setCaption(QString::fromLatin1(caption));
    c->setWidth(width);
    c->setEditable(editable);
    if (centred)
        c->setHeaderAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return c;
}

// These columns keep their fields in the view without showing them: each is named prefix plus
// field, hidden, left out of customisation and read-only.
void hiddenColumns(GridTableView *view, const QString &prefix, std::initializer_list<const char *> fields)
{
    for (const char *f : fields) {
        GridColumn *c = view->addColumn(prefix + QString::fromLatin1(f), QString::fromLatin1(f));
        c->setVisible(false);
        c->setVisibleForCustomization(false);
        c->setEditable(false);
    }
}

// Both the key field and the list field are Code, so a lookup view without a Code column is
// refused with an exception. Immediate post writes a choice as soon as it is made.
void setUpLookup(plat::ui::LookupComboBoxProperties &p, GridTableView *view)
{
    p.setView(view);
    p.setDropDownSizeable(true);
    p.setDropDownWidth(400);
    p.setKeyFieldNames(QStringLiteral("Code"));
    GridColumn *code = view->getColumnByFieldName(QStringLiteral("Code"));
    if (!code)
        throw plat::Exception(QStringLiteral("The lookup view %1 has no Code column").arg(view->objectName()));
    p.setListFieldItem(code);
    p.setImmediatePost(true);
}

// An option's text as an editor value: an empty text leaves the editor empty.
plat::Variant editorValue(const QString &text)
{
    return text.isEmpty() ? plat::Variant::null() : plat::Variant(text);
}

} // namespace

// The window is created without a parent and is added to the owner's MDI area only when the owner
// has one.
TImportWindow::TImportWindow(TfmMain *owner, imp::Layout layout)
    : QMdiSubWindow(nullptr), m_layoutDefinition(imp::LayoutDefinitionOf(layout)), m_owner(owner)
{
    const imp::WindowDesign &design = m_layoutDefinition.window;
    setWindowTitle(QString::fromLatin1(design.formName) + QString::fromLatin1(design.captionSuffix));
    buildForm();
    if (owner && owner->MDIArea())
        owner->MDIArea()->addSubWindow(this);
    // The frame and title-bar metrics are added so that the contents, not the outer frame, get 991
    // by 360.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(991 + 2 * frame, 360 + title + frame);
    // FormCreate runs inside the application's guard, like every handler here, instead of being
    // called directly from the constructor.
    plat::Application::instance().guard([this] { FormCreate(); });
    // Placed at its final size: creation sets a minimum size.
    if (QMdiArea *area = mdiArea())
        plat::ui::PlaceNewMdiChild(*area, *this);
}

// FormDestroy takes the window off the bar list before anything else is torn down, so the list is
// not left holding it.
TImportWindow::~TImportWindow()
{
    FormDestroy();
    // The views go before the tables they show.
    delete Body;
}

// A window built with a null owner throws from every step that needs the main window, FormCreate
// included.
TfmMain &TImportWindow::mainWindow() const
{
    if (!m_owner)
        throw plat::Exception(QStringLiteral("The main window is gone."));
    return *m_owner;
}

// ---------------------------------------------------------------- the form

void TImportWindow::buildForm()
{
    // The tables and data sources are children of the window itself rather than of Body. The
    // destructor's explicit deletion of Body therefore removes the views first.
    cdsMain = new plat::ClientDataSet(this);
    cdsMain->setObjectName(QStringLiteral("cdsMain"));
    dsMain = new plat::DataSource(this);
    dsMain->setObjectName(QStringLiteral("dsMain"));
    dsMain->setDataSet(cdsMain);
    cdsDetail = new plat::ClientDataSet(this);
    cdsDetail->setObjectName(QStringLiteral("cdsDetail"));
    dsDetail = new plat::DataSource(this);
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    dsDetail->setDataSet(cdsDetail);

    // The check editor stores "T" and "F", which fit the one-character CHECKED fields.
    m_checkItem = new plat::ui::CheckBoxItem(this);
    m_checkItem->setValueChecked(QStringLiteral("T"));
    m_checkItem->setValueUnchecked(QStringLiteral("F"));
    m_currencyItem = new plat::ui::CurrencyItem(this);
    m_currencyItem->setDisplayFormat(kAmountFormat);
    m_currencyItem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Body has no parent until setWidget hands it to the sub-window.
    Body = new QWidget;
    Body->setObjectName(QString::fromLatin1(m_layoutDefinition.window.formName));
    Body->setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *layout = new QVBoxLayout(Body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The document grid takes all extra height and the lines grid keeps its own. Neither pane can
    // be collapsed to nothing.
    cxSplitter = new QSplitter(Qt::Vertical, Body);
    cxSplitter->setObjectName(QStringLiteral("cxSplitter"));
    cxSplitter->setHandleWidth(8);
    cxSplitter->setChildrenCollapsible(false);
    cxSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(217, 234, 247); }"));

    grBrowse = new QFrame(cxSplitter);
    grBrowse->setObjectName(QStringLiteral("grBrowse"));
    grDocDetail = new QFrame(cxSplitter);
    grDocDetail->setObjectName(QStringLiteral("grDocDetail"));
    for (QFrame *grid : {grBrowse, grDocDetail}) {
        grid->setFrameShape(QFrame::NoFrame);
        auto *l = new QVBoxLayout(grid);
        l->setContentsMargins(0, 0, 0, 0);
    }
    cxSplitter->addWidget(grBrowse);
    cxSplitter->addWidget(grDocDetail);
    cxSplitter->setStretchFactor(0, 1);
    cxSplitter->setStretchFactor(1, 0);
    // Starting heights: 227 for the documents and 125 for the lines.
    cxSplitter->setSizes({227, 125});

    // Added to the layout after the splitter, the fixed 33-pixel panel sits at the bottom.
    PnlTop = new QFrame(Body);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlTop->setFixedHeight(33);
    PnlTop->setAutoFillBackground(true);
    QPalette pal = PnlTop->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    PnlTop->setPalette(pal);

    layout->addWidget(cxSplitter, 1);
    layout->addWidget(PnlTop);
    setWidget(Body);

    // The menus must exist before the views, because each view is given its popup menu.
    // setTabOrder below needs every grid and editor already built.
    buildMenus();
    buildDocumentView();
    buildDetailView();
    buildPanel();

    setTabOrder(gvMain, gvDetail);
    setTabOrder(gvDetail, btnGetFile);
    setTabOrder(btnGetFile, btnVerify);
    setTabOrder(btnVerify, edProject);
    setTabOrder(edProject, edLocation);
    setTabOrder(edLocation, btnPost);
    gvMain->setFocus();
}

void TImportWindow::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MarkHighlighted1 = PopupMenu1->addAction(QStringLiteral("Mark Highlighted"));
    ClearHighlighted1 = PopupMenu1->addAction(QStringLiteral("Clear Highlighted"));
    MarkAll1 = PopupMenu1->addAction(QStringLiteral("Mark All"));
    ClearAll1 = PopupMenu1->addAction(QStringLiteral("Clear All"));
    actCopyCellH = PopupMenu1->addAction(QStringLiteral("Copy Cell Value..."));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    actCopyCell = PopupMenu2->addAction(QStringLiteral("Copy Cell Value..."));

    MarkHighlighted1->setObjectName(QStringLiteral("MarkHighlighted1"));
    ClearHighlighted1->setObjectName(QStringLiteral("ClearHighlighted1"));
    MarkAll1->setObjectName(QStringLiteral("MarkAll1"));
    ClearAll1->setObjectName(QStringLiteral("ClearAll1"));
    actCopyCellH->setObjectName(QStringLiteral("actCopyCellH"));
    actCopyCell->setObjectName(QStringLiteral("actCopyCell"));

    using plat::guarded;
    // guarded wraps each handler, so an exception in it goes to the guard rather than out of the
    // signal.
    connect(MarkHighlighted1, &QAction::triggered, this, guarded([this] { MarkHighlighted1Click(); }));
    connect(ClearHighlighted1, &QAction::triggered, this, guarded([this] { ClearHighlighted1Click(); }));
    connect(MarkAll1, &QAction::triggered, this, guarded([this] { MarkAll1Click(); }));
    connect(ClearAll1, &QAction::triggered, this, guarded([this] { ClearAll1Click(); }));
    // Both copy actions share one handler, which copies from whichever grid last gained focus,
    // whatever menu was used.
    connect(actCopyCellH, &QAction::triggered, this, guarded([this] { actCopyCellClick(); }));
    connect(actCopyCell, &QAction::triggered, this, guarded([this] { actCopyCellClick(); }));
}

void TImportWindow::buildDocumentView()
{
    gvMain = new GridTableView(grBrowse);
    gvMain->setObjectName(QStringLiteral("gvMain"));
    gvMain->setAccessibleName(QStringLiteral("Document Grid"));
    grBrowse->layout()->addWidget(gvMain);
    gvMain->setDataSource(dsMain);

    // The check column has an empty caption and a header that is not centred. It is editable so
    // rows can be ticked in place.
    gvMainChecked = column(gvMain, "gvMainChecked", "CHECKED", "", 26, true, false);
    gvMainChecked->setProperties(m_checkItem);
    gvMainStatus = column(gvMain, "gvMainStatus", "STATUS", nullptr, 63, false);
    // The blob editor comes from the owner, so a window without an owner shows STATUS with the
    // plain editor.
    if (m_owner)
        gvMainStatus->setProperties(m_owner->cxERBlobItem);
    gvMainDocDate = column(gvMain, "gvMainDocDate", "DocDate", "Date", 77, false);
    gvMainDocNo = column(gvMain, "gvMainDocNo", "DocNo", "Doc No.", 107, false);
    gvMainDocNo->setFooterSummary(SummaryKind::Count, QStringLiteral("# doc(s)"));
    gvMainCode = column(gvMain, "gvMainCode", "CODE", "Code", 60, true);
    gvMainCompanyName = column(gvMain, "gvMainCompanyName", "COMPANYNAME", "Retailer", 189, false);
    gvMainDocAmt = column(gvMain, "gvMainDocAmt", "DocAmt", "Amount", 99, false);
    gvMainDocAmt->setProperties(m_currencyItem);
    gvMainDocAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gvMainDocAmt->setFooterSummary(SummaryKind::Sum, kAmountFormat);

    // The hidden DOCKEY column sorts ascending, which keeps the documents in key order.
    gvMainDocKey = gvMain->addColumn(QStringLiteral("gvMainDocKey"), QStringLiteral("DOCKEY"));
    gvMainDocKey->setVisible(false);
    gvMainDocKey->setVisibleForCustomization(false);
    gvMainDocKey->setSort(0, Qt::AscendingOrder);
    hiddenColumns(gvMain, QStringLiteral("gvMain"),
                  {"DOCREF1",  "PostDate",  "DESCRIPTION", "TERMS",     "AGENT",     "PROJECT",      "AREA",
                   "CURRENCYCODE", "CurrencyRate", "DOCREF2", "CANCELLED", "ADDRESS1", "ADDRESS2",   "ADDRESS3",
                   "ADDRESS4", "PHONE1",    "FAX1",        "ATTENTION", "VALIDITY",  "DELIVERYTERM", "CC",
                   "DOCREF3",  "DOCREF4",   "BRANCHNAME",  "DADDRESS1", "DADDRESS2", "DADDRESS3",    "DADDRESS4",
                   "DATTENTION", "DPHONE1", "DFAX1",       "HADDS"});

    // The grid adds no rows, and deleting one asks first. Multi-select lets Mark Highlighted act
    // on several documents.
    gvMain->setInserting(false);
    gvMain->setDeleting(true);
    gvMain->setDeletingConfirmation(true);
    gvMain->setMultiSelect(true);
    gvMain->setIncrementalSearch(true);
    gvMain->setCellHints(true);
    gvMain->setGoToNextCellOnEnter(true);
    gvMain->setFocusCellOnCycle(true);
    gvMain->setRowIndicatorVisible(true);
    gvMain->setGridLines(plat::ui::GridLines::Vertical);
    gvMain->setColumnAutoWidth(true);
    gvMain->setFooterVisible(true);
    gvMain->setPopupMenu(PopupMenu1);
    connect(gvMain, &GridTableView::focusEntered, this, plat::guarded([this] { grBrowseEnter(); }));
}

void TImportWindow::buildDetailView()
{
    gvDetail = new GridTableView(grDocDetail);
    gvDetail->setObjectName(QStringLiteral("gvDetail"));
    gvDetail->setAccessibleName(QStringLiteral("Document Detail Grid"));
    grDocDetail->layout()->addWidget(gvDetail);
    gvDetail->setDataSource(dsDetail);

    // The layout definition supplies 15 widths, w[0] to w[14], one for each visible line column in
    // order.
    const auto &w = m_layoutDefinition.window.detailWidths;
    gvDetailStatus = column(gvDetail, "gvDetailStatus", "STATUS", "Status", w[0], true);
    if (m_owner)
        gvDetailStatus->setProperties(m_owner->cxERBlobItem);
    gvDetailDocNo = column(gvDetail, "gvDetailDocNo", "DOCNO", "Doc No", w[1], false);
    gvDetailDocNo->setFooterSummary(SummaryKind::Count, QStringLiteral("Total:"));
    gvDetailDocNo->setFooterAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gvDetailItemCode = column(gvDetail, "gvDetailItemCode", "ITEMCODE", "Item Code", w[2], true);
    gvDetailItemCode->setFooterSummary(SummaryKind::Count, QStringLiteral("# records"));
    gvDetailRemark1 = column(gvDetail, "gvDetailRemark1", "REMARK1", "Mirandel Code", w[3], false);
    // QTY_CA, QTY_PCS and UOM get no caption here, so their captions stay as addColumn left them.
    gvDetailQTY_CA = column(gvDetail, "gvDetailQTY_CA", "QTY_CA", nullptr, w[4], true);
    gvDetailQTY_PCS = column(gvDetail, "gvDetailQTY_PCS", "QTY_PCS", nullptr, w[5], true);
    gvDetailRate = column(gvDetail, "gvDetailRate", "RATE", "Rate", w[6], false);
    gvDetailQty = column(gvDetail, "gvDetailQty", "QTY", "Qty", w[7], false);
    gvDetailQty->setFooterSummary(SummaryKind::Sum);
    gvDetailUom = column(gvDetail, "gvDetailUom", "UOM", nullptr, w[8], true);
    gvDetailDisc = column(gvDetail, "gvDetailDisc", "DISC", "Disc", w[9], false, false);
    gvDetailTax = column(gvDetail, "gvDetailTax", "TAX", "Tax", w[10], false);
    gvDetailAmount = column(gvDetail, "gvDetailAmount", "AMOUNT", "Amount", w[11], false);
    gvDetailAmount->setProperties(m_currencyItem);
    gvDetailAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gvDetailAmount->setFooterSummary(SummaryKind::Sum, kAmountFormat);
    gvDetailTaxAmt = column(gvDetail, "gvDetailTaxAmt", "TAXAMT", "Tax Amt", w[12], false);
    gvDetailTaxAmt->setFooterSummary(SummaryKind::Sum, kAmountFormat);
    gvDetailAMOUNTWITHTAX = column(gvDetail, "gvDetailAMOUNTWITHTAX", "AMOUNTWITHTAX", "Sub Total (Tax)", w[13], false);
    gvDetailAMOUNTWITHTAX->setProperties(m_currencyItem);
    gvDetailAMOUNTWITHTAX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gvDetailAMOUNTWITHTAX->setFooterSummary(SummaryKind::Sum, kAmountFormat);
    gvDetailDescription2 = column(gvDetail, "gvDetailDescription2", "DESCRIPTION2", "Reason", w[14], false);
    hiddenColumns(gvDetail, QStringLiteral("gvDetail"),
                  {"SEQ", "STYLEID", "NUMBER", "DESCRIPTION", "Account", "LOCATION", "PROJECT", "REMARK2",
                   "UNITPRICE", "SQTY", "SUOMQTY", "DELIVERYDATE"});

    gvDetail->setInserting(false);
    gvDetail->setDeleting(true);
    gvDetail->setDeletingConfirmation(true);
    // Unlike the document grid, the lines grid selects one row at a time.
    gvDetail->setMultiSelect(false);
    gvDetail->setCellHints(true);
    gvDetail->setGridLines(plat::ui::GridLines::Vertical);
    gvDetail->setColumnAutoWidth(true);
    gvDetail->setFooterVisible(true);
    gvDetail->setPopupMenu(PopupMenu2);
    connect(gvDetail, &GridTableView::focusEntered, this, plat::guarded([this] { grDocDetailEnter(); }));
}

void TImportWindow::buildPanel()
{
    using plat::guarded;
    // Only the Get File button's top edge comes from the layout; every other control is at fixed
    // coordinates.
    btnGetFile = makeButton(PnlTop, "btnGetFile", QStringLiteral("&Get File"),
                            {69, m_layoutDefinition.window.getFileTop, 88, 25}, QStyle::SP_DialogOpenButton);
    btnVerify = makeButton(PnlTop, "btnVerify", QStringLiteral("&Verify    "), {266, 4, 88, 25},
                           QStyle::SP_DialogApplyButton);
    // Verify and Post start disabled. finishLoad enables Verify only after a complete load that
    // left rows.
    btnVerify->setEnabled(false);
    edProject = new plat::ui::LookupComboBox(PnlTop);
    edProject->setObjectName(QStringLiteral("edProject"));
    edProject->setGeometry(455, 5, 120, edProject->sizeHint().height());
    lbProject = makeLabel(PnlTop, "lbProject", QStringLiteral("P&roject"), {406, 8}, edProject);
    edLocation = new plat::ui::LookupComboBox(PnlTop);
    edLocation->setObjectName(QStringLiteral("edLocation"));
    edLocation->setGeometry(662, 5, 120, edLocation->sizeHint().height());
    Label1 = makeLabel(PnlTop, "Label1", QStringLiteral("&Location"), {602, 8}, edLocation);
    btnPost = makeButton(PnlTop, "btnPost", QStringLiteral(" &Post To A/c"), {845, 4, 91, 25},
                         QStyle::SP_DialogSaveButton);
    btnPost->setEnabled(false);

    connect(btnGetFile, &QPushButton::clicked, this, guarded([this] { btnGetFileClick(); }));
    connect(btnVerify, &QPushButton::clicked, this, guarded([this] { btnVerifyClick(); }));
    connect(btnPost, &QPushButton::clicked, this, guarded([this] { btnPostClick(); }));
    // m_decorating is set while Decorate restores the saved values, so restoring them does not
    // write the options straight back.
    connect(edProject, &plat::ui::LookupComboBox::editValueChanged, this, guarded([this] {
                if (!m_decorating)
                    edProjectPropertiesEditValueChanged();
            }));
    connect(edLocation, &plat::ui::LookupComboBox::editValueChanged, this, guarded([this] {
                if (!m_decorating)
                    edLocationPropertiesEditValueChanged();
            }));
}

// ---------------------------------------------------------------- creation

void TImportWindow::FormCreate()
{
    // The owner is required from here on: its caption, business type and option path are copied,
    // and its MDI count is raised.
    TfmMain &main = mainWindow();
    setWindowTitle(main.lCaption);
    ACaption = main.lCaption;
    lBizType = main.lBizType;
    vBizType = main.vBizType;
    sOptionPath = main.sOptionPath;
    ++main.CreatedMDICount;
    m_windowList = main.dxBarListWindows;
    // The window enters the bar list under the caption just set from lCaption.
    m_windowList->addObject(windowTitle(), this);
    ComServer = plat::CreateOleObject(QStringLiteral("Kestrova.BizApp"));
    // The minimum size is set here, after the constructor's resize, which is why the constructor
    // places the window only afterwards.
    setMinimumHeight(480);
    setMinimumWidth(800);
    // The tables are created after the view columns exist, and the columns find their fields by
    // name.
    imp::CreateDocumentsTable(*cdsMain);
    imp::CreateLinesTable(*cdsDetail);
    Decorate();
}

// The lookup views all come from the shared lookup object. Both cell editors are created once and
// reused, so a second Decorate reconfigures them instead of making new ones.
void TImportWindow::Decorate()
{
    TKestrovaComLookup *lookup = GetComLookup();

    GridColumn *code = gvMain->getColumnByFieldName(QStringLiteral("Code"));
    // "Code" and "ItemCode" match the CODE and ITEMCODE columns because fields are found by name
    // without regard to case.
    GridColumn *itemCode = gvDetail->getColumnByFieldName(QStringLiteral("ItemCode"));
    if (!code || !itemCode)
        throw plat::Exception(QStringLiteral("The grids have no Code or ItemCode column"));
    if (!m_customerLookup)
        m_customerLookup = new plat::ui::LookupComboBoxItem(this);
    setUpLookup(m_customerLookup->properties(), lookup->gvARCustomer);
    code->setProperties(m_customerLookup);
    if (!m_itemLookup)
        m_itemLookup = new plat::ui::LookupComboBoxItem(this);
    setUpLookup(m_itemLookup->properties(), lookup->gvSTItem);
    itemCode->setProperties(m_itemLookup);
    setUpLookup(edProject->properties(), lookup->gvProject);
    setUpLookup(edLocation->properties(), lookup->gvSTLocation);

    // Restoring the remembered values is no change of the user's: it does
    // not write them back.
    const QScopedValueRollback decorating(m_decorating, true);
    // A missing or empty option leaves the editor null, not holding an empty text.
    edProject->setEditValue(editorValue(fw::ReadOption(sOptionPath, QStringLiteral("LastProject"))));
    edLocation->setEditValue(editorValue(fw::ReadOption(sOptionPath, QStringLiteral("LastLocation"))));
}

void TImportWindow::edProjectPropertiesEditValueChanged()
{
    // The value is written with the option kind "Memo", every time the user changes it.
    fw::WriteOption(sOptionPath, QStringLiteral("LastProject"), edProject->editValue(), QStringLiteral("Memo"));
}

void TImportWindow::edLocationPropertiesEditValueChanged()
{
    fw::WriteOption(sOptionPath, QStringLiteral("LastLocation"), edLocation->editValue(), QStringLiteral("Memo"));
}

// ---------------------------------------------------------------- closing

void TImportWindow::FormClose(TCloseAction &Action)
{
    // FormClose always chooses caFree, so any close that gets past closeEvent's checks deletes the
    // window.
    Action = TCloseAction::caFree;
}

void TImportWindow::FormDestroy()
{
    if (m_windowList)
        m_windowList->removeObject(this);
}

void TImportWindow::closeEvent(QCloseEvent *e)
{
    // While a load or another action is running, closing is refused outright.
    if (actionRunning()) {
        e->ignore();
        return;
    }
    TCloseAction action = TCloseAction::caMinimize;
    // The guard returns false when FormClose fails, and the close is then cancelled as caNone.
    if (!plat::Application::instance().guard([&] { FormClose(action); }))
        action = TCloseAction::caNone;
    switch (action) {
    case TCloseAction::caNone:
        e->ignore();
        return;
    case TCloseAction::caMinimize:
        e->ignore();
        showMinimized();
        return;
    case TCloseAction::caHide:
        // caHide turns off delete-on-close, so the base close only hides the window.
        setAttribute(Qt::WA_DeleteOnClose, false);
        break;
    case TCloseAction::caFree:
        setAttribute(Qt::WA_DeleteOnClose, true);
        break;
    }
    QMdiSubWindow::closeEvent(e);
}

// ---------------------------------------------------------------- the link

void TImportWindow::LinkData()
{
    // The lines are indexed by DocNo and, through the master source, show only the lines of the
    // current document.
    cdsDetail->setIndexFieldNames(QStringLiteral("DocNo"));
    cdsDetail->setMasterFields(QStringLiteral("DocNo"));
    cdsDetail->setMasterSource(dsMain);
}

// The DocNo index stays but the master fields are cleared, so the lines table shows every line.
// Loading and the unmatched-line count both need this view.
void TImportWindow::UnLinkData()
{
    cdsDetail->setIndexFieldNames(QStringLiteral("DocNo"));
    cdsDetail->setMasterFields(QString());
}

// ---------------------------------------------------------------- focus, copy

void TImportWindow::grDocDetailEnter()
{
    gvFocus = gvDetail;
}

void TImportWindow::grBrowseEnter()
{
    gvFocus = gvMain;
}

void TImportWindow::actCopyCellClick()
{
    // Nothing is copied before either grid has had focus, when no column is focused, or when the
    // cell is null.
    if (!gvFocus || !gvFocus->focusedColumn())
        return;
    const plat::Variant value = gvFocus->focusedValue();
    if (value.isNull())
        return;
    QGuiApplication::clipboard()->setText(value.toString());
}

// ---------------------------------------------------------------- loading

void TImportWindow::btnGetFileClick()
{
    // A second click while an action runs is ignored. ActionScope marks the action for its whole
    // duration, and closeEvent checks that mark.
    if (actionRunning())
        return;
    ActionScope running(*this);

    // One request serves both dialogs, and only the title changes between them.
    plat::OpenFileRequest request;
    request.title = QStringLiteral("Select the Header file...");
    request.filter = QStringLiteral("Mirandel Files (*.csv)|*.csv|All Files (*.*)|*.*");
    request.defaultExt = QStringLiteral("csv");
    request.initialDir = QStringLiteral(".");
    const std::optional<QString> headerFile = plat::Dialogs::current().openFile(this, request);
    // Cancelling either dialog ends the click before any table is touched.
    if (!headerFile)
        return;
    request.title = QStringLiteral("Select the Detail file...");
    const std::optional<QString> detailFile = plat::Dialogs::current().openFile(this, request);
    if (!detailFile)
        return;

    // The lists belong to this load only, however it ends.
    const auto release = qScopeGuard([this] {
        lHeaderLines.reset();
        lDetailLines.reset();
    });

    // A load that runs out of memory leaves the window as it found it: the
    // rows (LoadDocuments puts them back), the link and the buttons.
    const bool verifyEnabled = btnVerify->isEnabled();
    const bool postEnabled = btnPost->isEnabled();
    const QString indexNames = cdsDetail->indexFieldNames();
    const QString masterNames = cdsDetail->masterFields();
    const int lineNo = cdsDetail->recNo();
    // Builds the exception to throw after undoing the load. m_loadFile names the file: if the
    // header file reads but the detail file's allocation fails, m_loadFile is Detail and the
    // message names the detail file.
    auto outOfMemory = [&] {
        lHeaderLines.reset();
        lDetailLines.reset();
        if (m_controlsDetached) {
            m_controlsDetached = false;
            cdsMain->enableControls();
            cdsDetail->enableControls();
        }
        cdsDetail->setIndexFieldNames(indexNames);
        cdsDetail->setMasterFields(masterNames);
        cdsDetail->setRecNo(lineNo);
        btnVerify->setEnabled(verifyEnabled);
        btnPost->setEnabled(postEnabled);
        return plat::EOutOfMemory(QStringLiteral("Not enough memory to load the file \"%1\".")
                                      .arg(m_loadFile == LoadFile::Header ? *headerFile : *detailFile));
    };
    try {
        m_loadFile = LoadFile::Header;
        // m_loadFile is set before each read so a failure can be blamed on the right file.
        lHeaderLines = std::make_unique<plat::TextLines>(plat::TextLines::fromFile(*headerFile));
        m_loadFile = LoadFile::Detail;
        lDetailLines = std::make_unique<plat::TextLines>(plat::TextLines::fromFile(*detailFile));
    } catch (const std::bad_alloc &) {
        throw outOfMemory();
    }
    // The link is dropped before cutting, so new lines are not filtered to whichever document is
    // current.
    UnLinkData();
    try {
        // A memory failure inside LoadDocuments has already put the old rows back. Any other
        // failure keeps the rows cut so far, with Verify left disabled.
        mainWindow().ShowWait([this] { LoadDocuments(); });
    } catch (const std::bad_alloc &) {
        throw outOfMemory();
    } catch (...) {
        finishLoad(false);
        throw;
    }
    imp::UnmatchedLines unmatched;
    try {
        // Counted while the lines table still holds every line.
        unmatched = imp::LinesWithoutDocument(*cdsMain, *cdsDetail);
    } catch (...) {
        // A failed count still finishes the load as complete, since the cutting itself succeeded.
        finishLoad(true);
        throw;
    }
    finishLoad(true);
    // The link shows no such line under any document: the user is told.
    if (unmatched.count > 0)
        plat::Dialogs::current().showInformation(this, imp::UnmatchedLinesText(unmatched));
}

void TImportWindow::LoadDocuments()
{
    // Both buttons go off first, so nothing from the old rows can be verified or posted during the
    // load.
    btnVerify->setEnabled(false);
    btnPost->setEnabled(false);
    try {
        ClearDocuments();
        // Grid updates are suspended while cutting. m_controlsDetached records this so finishLoad
        // or outOfMemory re-enables them exactly once.
        cdsMain->disableControls();
        cdsDetail->disableControls();
        m_controlsDetached = true;
        CuttingData();
    } catch (const std::bad_alloc &) {
        // The held rows are put back before rethrowing, and btnGetFileClick's outOfMemory then
        // restores everything else.
        cdsMain->restoreHeldRows();
        cdsDetail->restoreHeldRows();
        throw;
    }
}

void TImportWindow::ClearDocuments()
{
    // Every document, then every line. The rows go aside, not away, until
    // the load has ended: one that runs out of memory puts them back.
    cdsMain->holdRows();
    cdsDetail->holdRows();
}

void TImportWindow::finishLoad(bool complete)
{
    // Reached after a cut whether it succeeded or failed without a memory error, so the held old
    // rows are discarded either way.
    cdsMain->releaseHeldRows();
    cdsDetail->releaseHeldRows();
    if (m_controlsDetached) {
        m_controlsDetached = false;
        cdsMain->enableControls();
        cdsDetail->enableControls();
    }
    LinkData();
    lHeaderLines.reset();
    lDetailLines.reset();
    // Moving to the first document shows its lines under the link just restored.
    if (cdsMain->active())
        cdsMain->first();
    // The rows a failed load cut stay in view, but they lack what came after
    // the failure (for a header line, every line of the detail file): verified
    // and posted they would make wrong documents.
    btnVerify->setEnabled(complete && cdsMain->active() && cdsMain->recordCount() > 0);
}

void TImportWindow::CuttingData()
{
    // m_loadFile follows the cutting too, so a memory failure names the file being cut.
    m_loadFile = LoadFile::Header;
    imp::TaxCodes taxCodes;
    // The two tax codes are read from the options and given to the detail cut only.
    taxCodes.zeroRated = fw::ReadOption(sOptionPath, QStringLiteral("TaxCodeZRL"));
    taxCodes.standard = fw::ReadOption(sOptionPath, QStringLiteral("TaxCodeSR"));
    // An empty list stands in for a file list that was released, so the cut sees no lines rather
    // than a null.
    static const plat::TextLines none;
    imp::CutHeaderFile(lHeaderLines ? *lHeaderLines : none, layout(), lBizType, *cdsMain);
    // Cut whole, the header file's memory can go to the lines.
    lHeaderLines.reset();
    m_loadFile = LoadFile::Detail;
    imp::CutDetailFile(lDetailLines ? *lDetailLines : none, layout(), lBizType, taxCodes, *cdsDetail);
}

plat::DateTime TImportWindow::GetDate(const QString &ADT)
{
    return imp::GetDate(ADT);
}

// ---------------------------------------------------------------- maximise

void TImportWindow::MaximizeToClientArea(TWMSysCommand &Message)
{
    // The low four bits of a system command are masked off before comparing. Any command other
    // than maximise goes to the default handling.
    if ((Message.CmdType & 0xFFF0u) != SC_MAXIMIZE) {
        DefaultSysCommand(Message);
        return;
    }
    // A result of 0 marks the command as handled.
    Message.Result = 0;
    QMdiArea *area = mdiArea();
    if (!area)
        return;
    // The target is the whole viewport, starting at its origin.
    const QRect target(QPoint(0, 0), area->viewport()->size());
    // Once the window already fills the viewport, the repetition stops.
    if (geometry() == target)
        return;
    setGeometry(target);
    // FCount cycles through 0 to 4. From 0, the calls set it to 1, 2, 3 and 4, each posting one
    // more request, and the fifth wraps to 0 and posts nothing. One maximise therefore resizes at
    // most five times.
    FCount = (FCount + 1) % 5;
    if (FCount != 0)
        postSysCommand(SC_MAXIMIZE);
}

void TImportWindow::postSysCommand(uint32_t cmd)
{
    // Queued, the repeat runs after the current event has returned, and it goes through the guard
    // like any handler.
    QMetaObject::invokeMethod(
        this,
        [this, cmd] {
            plat::Application::instance().guard([&] {
                TWMSysCommand message;
                message.CmdType = cmd;
                MaximizeToClientArea(message);
            });
        },
        Qt::QueuedConnection);
}

void TImportWindow::DefaultSysCommand(const TWMSysCommand &Message)
{
    // Only minimise, restore and close are acted on; every other command is dropped.
    switch (Message.CmdType & 0xFFF0u) {
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    case SC_CLOSE:
        close();
        break;
    default:
        break;   // moving and sizing by keyboard are the title bar's own
    }
}

// Every maximise request of the child window (its title-bar button, a double
// click on its caption, its system menu) changes the window state; the change
// is taken back before the MDI window acts on it and goes to the handler.
void TImportWindow::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange) {
        auto *change = static_cast<QWindowStateChangeEvent *>(e);
        // This change was made by the revert just below, so it is neither handled nor passed on.
        if (m_revertingState)
            return;
        // Only a change into the maximised state counts; staying maximised or leaving it passes
        // through.
        const bool maximising = (windowState() & Qt::WindowMaximized) && !(change->oldState() & Qt::WindowMaximized);
        if (maximising && !change->isOverride()) {
            {
                const QScopedValueRollback reverting(m_revertingState, true);
                // The rollback clears m_revertingState again as soon as the old state is back.
                setWindowState(change->oldState());
            }
            TWMSysCommand message;
            message.CmdType = m_pendingMaximize;
            plat::Application::instance().guard([&] { MaximizeToClientArea(message); });
            return;
        }
    }
    QMdiSubWindow::changeEvent(e);
}

void TImportWindow::mouseDoubleClickEvent(QMouseEvent *e)
{
    // During the base handler's double click, the pending command carries the caption double-click
    // flag. It is then set back to plain SC_MAXIMIZE for other maximise requests.
    m_pendingMaximize = SC_MAXIMIZE | HTCAPTION_DOUBLE_CLICK;
    QMdiSubWindow::mouseDoubleClickEvent(e);
    m_pendingMaximize = SC_MAXIMIZE;
}
