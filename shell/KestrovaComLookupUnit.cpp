/*
 * Builds, once per run, a hidden form holding four lookup grid views stacked in one widget. Each
 * view is bound to one of the data module's sources and has captioned, fixed-width columns with a
 * count in the code column's footer. makeView and addColumn set what every view and column share,
 * and the customer company column draws its footer through the form's handler. GetComLookup
 * creates the form on its first call, and FreeComLookup deletes it.
 */
#include "shell/KestrovaComLookupUnit.h"

#include "platform/core/Errors.h"
#include "platform/ui/GridTableView.h"
#include "shell/dmKestrovaUnit.h"

#include <QPainter>
#include <QStackedWidget>

namespace {

// Null until the first GetComLookup, and null again after FreeComLookup.
TKestrovaComLookup *g_comLookup = nullptr;

plat::ui::GridTableView *makeView(QStackedWidget *grid, const char *name, plat::DataSource *source,
                                  const QString &keyFieldNames)
{
    auto *view = new plat::ui::GridTableView(grid);
    view->setObjectName(QString::fromLatin1(name));
    view->setDataSource(source);
    view->setKeyFieldNames(keyFieldNames);
    view->setColumnAutoWidth(true);
    view->setFooterVisible(true);
    // Each view becomes a page of the stack, which is its parent.
    grid->addWidget(view);
    return view;
}

plat::ui::GridColumn *addColumn(plat::ui::GridTableView *view, const char *name, const QString &caption,
                                const QString &fieldName, int width)
{
    plat::ui::GridColumn *column = view->addColumn(QString::fromLatin1(name), fieldName);
    column->setCaption(caption);
    column->setWidth(width);
    column->setHeaderAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return column;
}

} // namespace

TKestrovaComLookup::TKestrovaComLookup(QWidget *parent)
    : QWidget(parent), cxGrid1(new QStackedWidget(this))
{
    // Fails before any view is made, since each view binds a data module source.
    if (!dmKestrova)
        throw plat::Exception(QStringLiteral("The lookup lists are not available."));
    setObjectName(QStringLiteral("KestrovaComLookup"));
    setWindowTitle(QStringLiteral("Kestrova Com Lookup Grid"));
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));

    using plat::ui::SummaryKind;

    // The customer view gets no key field names, unlike the other three, which get Code.
    gvARCustomer = makeView(cxGrid1, "gvARCustomer", dmKestrova->dsAR_Customer, QString());
    addColumn(gvARCustomer, "gvARCustomerCODE", QStringLiteral("Code"), QStringLiteral("CODE"), 102)
        ->setFooterSummary(SummaryKind::Count);
    plat::ui::GridColumn *companyName =
        addColumn(gvARCustomer, "gvARCustomerCompanyName", QStringLiteral("Company Name"), QStringLiteral("CompanyName"), 238);
    // The lambda forwards to the member function, so the handler receives the view being drawn.
    companyName->onCustomDrawFooterCell = [this](plat::ui::GridTableView &view, plat::ui::GridColumn &column,
                                                 plat::ui::FooterCellPaint &cell) {
        gvGLAccountDescriptionCustomDrawFooterCell(view, column, cell);
    };
    addColumn(gvARCustomer, "gvARCustomerCurrencyCode", QStringLiteral("Currency"), QStringLiteral("CurrencyCode"), 54)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    gvSTItem = makeView(cxGrid1, "gvSTItem", dmKestrova->dsItem, QStringLiteral("Code"));
    addColumn(gvSTItem, "gvSTItemCODE", QStringLiteral("Code"), QStringLiteral("CODE"), 121)
        ->setFooterSummary(SummaryKind::Count);
    addColumn(gvSTItem, "gvSTItemDESCRIPTION", QStringLiteral("Description"), QStringLiteral("DESCRIPTION"), 183);
    addColumn(gvSTItem, "gvSTItemBalSQty", QStringLiteral("Qty"), QStringLiteral("BalSQty"), 45);

    gvProject = makeView(cxGrid1, "gvProject", dmKestrova->dsProject, QStringLiteral("Code"));
    addColumn(gvProject, "gvProjectCODE", QStringLiteral("Code"), QStringLiteral("CODE"), 107)
        ->setFooterSummary(SummaryKind::Count);
    // The project view counts rows in both its code and description footers.
    addColumn(gvProject, "gvProjectDESCRIPTION", QStringLiteral("Description"), QStringLiteral("DESCRIPTION"), 217)
        ->setFooterSummary(SummaryKind::Count);

    gvSTLocation = makeView(cxGrid1, "gvSTLocation", dmKestrova->dsLocation, QStringLiteral("Code"));
    addColumn(gvSTLocation, "gvSTLocationCODE", QStringLiteral("Code"), QStringLiteral("CODE"), 141)
        ->setFooterSummary(SummaryKind::Count);
    addColumn(gvSTLocation, "gvSTLocationDESCRIPTION", QStringLiteral("Description"), QStringLiteral("DESCRIPTION"), 248);
    addColumn(gvSTLocation, "gvSTLocationATTENTION", QStringLiteral("Attention"), QStringLiteral("ATTENTION"), 124);
}

void TKestrovaComLookup::gvGLAccountDescriptionCustomDrawFooterCell(plat::ui::GridTableView &view,
                                                                    plat::ui::GridColumn &,
                                                                    plat::ui::FooterCellPaint &cell)
{
    QPainter *painter = cell.painter;
    // save/restore keeps the bold font and blue pen from reaching later painting.
    painter->save();
    // The cell is first filled with the painter's current brush, then the filter text is drawn at
    // the top left; with no typed text, only the fill shows.
    painter->fillRect(cell.bounds, painter->brush());
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::blue);
    painter->drawText(cell.textRect, Qt::AlignLeft | Qt::AlignTop, view.filterText());
    painter->restore();
    cell.done = true;
}

TKestrovaComLookup *GetComLookup()
{
    // Created without a parent, so it lives until FreeComLookup.
    if (!g_comLookup)
        g_comLookup = new TKestrovaComLookup;
    return g_comLookup;
}

void FreeComLookup()
{
    // Deleting null does nothing, so a second call does no harm, and the next GetComLookup builds
    // a new form.
    delete g_comLookup;
    g_comLookup = nullptr;
}
