#pragma once
// Data-aware grid table view: a QTableView over one table (through a data
// source) with columns bound to fields by name, a footer row of per-column
// summaries, multiple row selection with a controller's view of it, per-
// column editors from an edit repository, a row indicator and a navigator.
//
// Call order: construct; setDataSource(); addColumn() for every column and set
// its properties; set the view's options. Columns may be added while the table
// is closed or has no fields yet: a column finds its field by name (without
// regard to case) each time the table's structure changes.
//
// Rows: a "row" is the 0-based index of a row as the view shows it (after the
// view's sort and filter); a "record" is the table's 0-based visible row
// (recNo - 1). The focused row and the table's current record follow each
// other both ways (unless syncCursor is off).
//
// Invariants: between beginUpdate() and the matching endUpdate() the view
// does not repaint, scroll or move its focus after the table's cursor (it
// follows once, to where the cursor is, when the update ends; meanwhile
// focusedRowIndex() answers the row it will focus); between deferFollowing()
// and the matching resumeFollowing() it paints as usual but follows the
// cursor only at followNow() and when the last deferral ends; no exception
// from a table operation started by the user leaves the view (it goes to
// Application::guard).
#include "platform/ui/EditRepository.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QPainter;
class QToolButton;

namespace plat {
class DataSource;
class ClientDataSet;
}

namespace plat::ui {

class DataSetModel;
class GridTableView;
class GridNavigator;

enum class SummaryKind { None, Count, Sum, Min, Max, Average };
enum class GridLines { Both, None, Horizontal, Vertical };

// What a footer custom-draw handler gets. Set `done` to stop the default
// drawing of the cell.
struct FooterCellPaint {
    QPainter *painter = nullptr;
    QRect bounds;          // the whole cell
    QRect textRect;        // the cell less its text margins
    QString text;          // what the default drawing would show
    bool done = false;
};

// One column of a view. Owned by its view; setters take effect at once.
class GridColumn {
public:
    GridTableView *view() const { return m_view; }
    int index() const;                       // position among the view's columns
    const QString &name() const { return m_name; }

    const QString &fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The header text. Defaults to the field's display label when never set;
    // an explicitly empty caption shows no text.
    QString caption() const;
    void setCaption(const QString &caption);
    // Width in pixels, or the column's share of the view's width when the
    // view fits its columns to its width (columnAutoWidth).
    int width() const { return m_width; }
    void setWidth(int width);
    Qt::Alignment alignment() const { return m_alignment; }         // cell content
    void setAlignment(Qt::Alignment a);
    Qt::Alignment headerAlignment() const { return m_headerAlignment; }
    void setHeaderAlignment(Qt::Alignment a);
    bool visible() const { return m_visible; }
    void setVisible(bool on);
    // Listed in the header menu's column chooser (hidden columns that the user
    // may not show have this off).
    bool visibleForCustomization() const { return m_visibleForCustomization; }
    void setVisibleForCustomization(bool on) { m_visibleForCustomization = on; }
    bool editable() const { return m_editable; }
    void setEditable(bool on);

    // The column's editor; nullptr: the field's default (text).
    EditRepositoryItem *properties() const { return m_properties; }
    void setProperties(EditRepositoryItem *item);
    // Editor chosen per row at run time: onGetProperties for drawing a cell,
    // onGetPropertiesForEdit for the in-place editor of the focused cell (when
    // unset, the drawing choice is used). Return nullptr for the default.
    std::function<EditRepositoryItem *(GridColumn &column, int row)> onGetProperties;
    std::function<EditRepositoryItem *(GridColumn &column, int row)> onGetPropertiesForEdit;
    EditRepositoryItem *propertiesForRow(int row);
    EditRepositoryItem *propertiesForEdit(int row);

    // Sorting: columns with a sort index >= 0 order the view, lowest index
    // first; equal keys keep the table's order.
    int sortIndex() const { return m_sortIndex; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSort(int sortIndex, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort() { setSort(-1); }

    // Footer summary. Count and Sum text is FormatFloat(format, value); a
    // format with no digit placeholder ('0' or '#') is shown as it stands
    // ("Total:"); an empty format gives the plain number.
    SummaryKind footerKind() const { return m_footerKind; }
    const QString &footerFormat() const { return m_footerFormat; }
    void setFooterSummary(SummaryKind kind, const QString &format = QString());
    Qt::Alignment footerAlignment() const { return m_footerAlignment; }   // 0: the column's
    void setFooterAlignment(Qt::Alignment a);
    QString footerText() const;              // what the footer cell shows now
    double footerValue() const;              // the summary's value (count, sum...)
    std::function<void(GridTableView &view, GridColumn &column, FooterCellPaint &cell)> onCustomDrawFooterCell;

private:
    friend class GridTableView;
    GridColumn(GridTableView *view, QString name) : m_view(view), m_name(std::move(name)) {}
    void changed(bool structural = false);

    GridTableView *m_view;
    QString m_name;
    QString m_fieldName;
    QString m_caption;
    bool m_captionSet = false;
    int m_width = 64;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment m_headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_visible = true;
    bool m_visibleForCustomization = true;
    bool m_editable = true;
    QPointer<EditRepositoryItem> m_properties;   // owned elsewhere, often by another window
    int m_sortIndex = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    SummaryKind m_footerKind = SummaryKind::None;
    QString m_footerFormat;
    Qt::Alignment m_footerAlignment;
};

class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(QWidget *parent = nullptr);
    ~GridTableView() override;
    using QTableView::edit;                  // edit(index): opens the cell's editor

    // --- data
    void setDataSource(DataSource *source);
    // Writes the value of the cell editor that has the focus into the table,
    // as leaving the cell would; false when the table refused it (its message
    // has been shown, and the editor stays open with the value).
    bool commitOpenEditor();
    // True while a cell editor is open, whose value the table may not have yet.
    bool editorOpen() const { return state() == EditingState; }
    DataSource *dataSource() const;
    ClientDataSet *dataSet() const;          // the source's table, or nullptr
    DataSetModel *dataModel() const;         // the model under the view's sort and filter
    QString keyFieldNames() const { return m_keyFieldNames; }
    void setKeyFieldNames(const QString &names) { m_keyFieldNames = names; }

    // --- columns
    GridColumn *addColumn(const QString &name, const QString &fieldName);
    int columnCount() const;
    GridColumn *column(int i) const;
    GridColumn *columnByName(const QString &name) const;             // nullptr when none
    GridColumn *getColumnByFieldName(const QString &fieldName) const; // without regard to case
    // Copies another view's definition (columns with their editors and
    // handlers, footer, options, data source): how a lookup editor builds the
    // view of its own pop-up. Column handlers get this view as their view.
    void assignDefinition(const GridTableView &from);
    int definitionRevision() const { return m_revision; }           // grows on every change

    // --- values as the view shows them
    int rowCount() const;                    // rows the view shows
    int recordOfRow(int row) const;          // table row (0-based), -1 for none/inserting
    int rowOfRecord(int record) const;       // -1 when the view hides it
    Variant value(int row, int column) const;
    QString displayText(int row, int column) const;   // as the cell draws it

    // --- controller: selection and focus, as the marking routines need them
    int selectedRowCount() const;
    int selectedRow(int i) const;            // view rows in ascending order
    void setRowSelected(int row, bool selected);   // keeps the other rows' selection
    int focusedRowIndex() const;             // -1 when none
    // Focuses the row (keeping the focused column) without changing the
    // selection, and makes its record the table's current record.
    void setFocusedRow(int row);
    GridColumn *focusedColumn() const;       // nullptr when none
    void setFocusedColumn(GridColumn *column);
    Variant focusedValue() const;            // focused cell's value; Null when none

    // --- update lock: no repaint until the last endUpdate()
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateLock > 0; }

    // --- following the table's cursor later: a walk over the table moves the
    // cursor faster than anyone can read, and every move the view follows
    // costs it a scroll. Deferrals nest; the last resumeFollowing() follows.
    void deferFollowing();
    void resumeFollowing();
    bool followingDeferred() const { return m_followDeferral > 0; }
    // Follows the cursor's last move now, if one is pending (inside an update
    // the focus moves and the view still does not repaint).
    void followNow();

    // --- options
    bool editing() const { return m_editing; }
    void setEditing(bool on);                // the grid's editing on or off
    bool columnAutoWidth() const { return m_autoWidth; }
    void setColumnAutoWidth(bool on);        // columns share the view's width
    bool footerVisible() const;
    void setFooterVisible(bool on);
    bool rowIndicatorVisible() const;
    void setRowIndicatorVisible(bool on);
    void setGridLines(GridLines lines);
    GridLines gridLines() const { return m_gridLines; }
    void setMultiSelect(bool on);            // several rows selected at once
    bool multiSelect() const { return m_multiSelect; }
    void setIncrementalSearch(bool on) { m_incSearch = on; }
    bool incrementalSearch() const { return m_incSearch; }
    void setCellHints(bool on) { m_cellHints = on; }
    bool cellHints() const { return m_cellHints; }
    void setGoToNextCellOnEnter(bool on) { m_enterNextCell = on; }
    void setFocusCellOnCycle(bool on) { m_cycleCells = on; }        // Enter/Tab wrap to the next row
    void setFocusFirstCellOnNewRecord(bool on) { m_firstCellOnNew = on; }
    void setDeleting(bool on) { m_deleting = on; }                  // Ctrl+Del and the navigator
    void setDeletingConfirmation(bool on) { m_deleteConfirm = on; }
    void setInserting(bool on) { m_inserting = on; }                // appending records
    void setImmediateEditor(bool on);        // editor opens on the first click
    void setSyncCursor(bool on) { m_syncCursor = on; }              // focus <-> table cursor
    bool syncCursor() const { return m_syncCursor; }
    // The built-in column header menu (sorting, column chooser) and footer
    // menu (summary kind).
    void setBuiltInMenus(bool on) { m_builtInMenus = on; }
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }          // the grid's own context menu
    QMenu *popupMenu() const { return m_popupMenu; }
    void setNavigatorVisible(bool on);
    GridNavigator *navigator();

    // --- incremental filter (what a lookup editor's typing narrows the rows by)
    void setFilterColumn(GridColumn *column);
    GridColumn *filterColumn() const;
    void setFilterText(const QString &text); // rows whose text starts with it, any case
    QString filterText() const;

    // --- commands
    // Deletes the focused row's record, after "Delete record?" (OK/Cancel)
    // through Dialogs when confirmation is on. False when nothing was deleted.
    bool deleteFocusedRow();
    void appendRecord();                     // appends, focuses the new row
    // The hint of a cell: its whole text when it does not fit, else "".
    QString cellHintAt(const QPoint &viewportPos) const;
    QRect footerCellRect(int column) const;  // in the view's coordinates
    QWidget *footerWidget() const;

signals:
    void focusedRowChanged(int row);
    void focusEntered();                     // the view got the input focus
    void footerChanged();                    // summaries recomputed

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString &search) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class GridColumn;
    friend class GridDelegate;
    friend class GridFooter;
    friend class IndicatorHeader;
    void columnChanged(GridColumn *c, bool structural);
    void rebuildColumns();
    void applyColumnLayout();
    void applySort();
    void fitColumns();
    void recomputeFooter() const;
    void linkTable();
    void syncFromTable(int record, bool keepSelection = false);
    void followTable(int record, bool keepSelection, bool insideUpdate);
    int rowFollowing(int record) const;
    void focusInsertingRow();
    void moveToNextCell();
    int firstVisibleColumn() const;
    bool cellEditable(const QModelIndex &index) const;
    // False when the table refused the value; its message has been shown.
    bool writeCell(const QModelIndex &index, const Variant &v);
    QModelIndex indexWidgetIndex(QWidget *editor) const;
    QModelIndex sourceIndex(const QModelIndex &viewIndex) const;
    const std::vector<int> &sortedSelectedRows() const;

    struct Impl;
    std::unique_ptr<Impl> d;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    QString m_keyFieldNames;
    int m_revision = 0;
    int m_updateLock = 0;
    int m_followDeferral = 0;
    bool m_editing = true;
    bool m_autoWidth = false;
    GridLines m_gridLines = GridLines::Both;
    bool m_multiSelect = false;
    bool m_incSearch = false;
    bool m_cellHints = false;
    bool m_enterNextCell = false;
    bool m_cycleCells = false;
    bool m_firstCellOnNew = false;
    bool m_deleting = true;
    bool m_deleteConfirm = true;
    bool m_inserting = true;
    bool m_syncCursor = true;
    bool m_builtInMenus = false;
    QPointer<QMenu> m_popupMenu;
};

// Defers the following of each view for one walk over their tables; each
// view follows at now() and when the scope ends. A view that goes meanwhile
// is left out.
class DeferredFollowing {
public:
    explicit DeferredFollowing(std::initializer_list<GridTableView *> views);
    ~DeferredFollowing();
    DeferredFollowing(const DeferredFollowing &) = delete;
    DeferredFollowing &operator=(const DeferredFollowing &) = delete;
    void now();

private:
    std::vector<QPointer<GridTableView>> m_views;
};

enum class NavigatorButton { First, PriorPage, Prior, Next, NextPage, Last, Insert, Append, Delete, Edit, Post, Cancel, Refresh };

// The record navigator of a view: buttons that move the table's cursor and
// start, post and cancel edits. Delete goes through the view (confirmation).
// By default the buttons First, Prior, Next, Last, Append, Delete, Edit, Post
// and Cancel are shown.
class GridNavigator : public QWidget {
    Q_OBJECT
public:
    explicit GridNavigator(GridTableView *view, QWidget *parent = nullptr);
    void setButtonVisible(NavigatorButton b, bool on);
    bool buttonVisible(NavigatorButton b) const;
    QToolButton *button(NavigatorButton b) const;
    void click(NavigatorButton b);           // what a click on the button does
    void updateButtons();                    // enabled states from the table's state

private:
    GridTableView *m_view;
    std::vector<QToolButton *> m_buttons;
};

} // namespace plat::ui
