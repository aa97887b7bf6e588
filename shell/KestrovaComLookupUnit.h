#pragma once
// The lookup-view form: a container, never shown, of the four grid view
// definitions that the import windows' lookup editors drop down (customers,
// stock items, projects, stock locations). Each view reads one of the data
// module's lists, so a reload of a list shows in every editor's pop-up.
//
// Call order: the data module exists before the first GetComLookup(), which
// creates the form and binds its views; every later call returns that form,
// which lives to the end of the run. Every view has a column bound to the
// field CODE, found by the field name "Code".
#include <QWidget>

class QStackedWidget;

namespace plat::ui {
class GridColumn;
class GridTableView;
struct FooterCellPaint;
}

class TKestrovaComLookup : public QWidget {
    Q_OBJECT
public:
    explicit TKestrovaComLookup(QWidget *parent = nullptr);

    QStackedWidget *cxGrid1;
    plat::ui::GridTableView *gvARCustomer;
    plat::ui::GridTableView *gvSTItem;
    plat::ui::GridTableView *gvProject;
    plat::ui::GridTableView *gvSTLocation;

    // The customers' "Company Name" footer cell: the view's incremental-filter
    // text in blue bold, blank while nothing is typed.
    void gvGLAccountDescriptionCustomDrawFooterCell(plat::ui::GridTableView &view, plat::ui::GridColumn &column,
                                                    plat::ui::FooterCellPaint &cell);
};

// The one lookup-view form, created on first use.
TKestrovaComLookup *GetComLookup();
// Frees the form at the end of the run (the program entry calls it).
void FreeComLookup();
