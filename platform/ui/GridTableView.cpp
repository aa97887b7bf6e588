/*
 * Implements the grid view over a data set: a DataSetModel feeds a GridProxy that sorts by the
 * columns' sort keys and keeps only rows whose text starts with a filter prefix, and the view
 * shows the proxy through a GridDelegate that draws and edits each cell with its column's edit
 * repository item. The focus and the table's cursor follow each other both ways: currentChanged
 * moves the cursor, the table's currentChanged signal moves the focus, and the syncing flag keeps
 * each move from echoing back. Following can be held back by an update lock
 * (beginUpdate/endUpdate) or a deferral (DeferredFollowing); only the newest move is kept and
 * replayed when the lock or the deferral ends. A footer widget paints per-column summaries that
 * recomputeFooter builds lazily when marked dirty, an indicator header marks the focused row, and
 * a navigator drives the table's cursor and edit states.
 */
#include "platform/ui/GridTableView.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"

#include <utility>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace plat::ui {

namespace {

// True for the integer, floating, currency and BCD kinds, which compareValues and the footer treat
// as numbers; dates, booleans and text are not among them.
bool numericKind(VarType t)
{
    switch (t) {
    case VarType::I1: case VarType::I2: case VarType::I4: case VarType::I8:
    case VarType::R8: case VarType::Cy: case VarType::Bcd:
        return true;
    default:
        return false;
    }
}

// Order of two cell values for sorting: Null first, numbers and dates by
// value, texts without regard to case.
int compareValues(const Variant &a, const Variant &b)
{
    // Empty and Null sort together, before every other value, and two of them compare equal; e.g.
    // Null against 5 gives -1, 5 against Null gives 1.
    const bool an = a.isEmptyOrNull(), bn = b.isEmptyOrNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (numericKind(a.type()) && numericKind(b.type())) {
        if (a.type() == VarType::Bcd && b.type() == VarType::Bcd)
            return a.toBcd().compare(b.toBcd());
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Two dates compare by their numeric date-time value, so later dates sort after earlier ones
    // whatever their display format.
    if (a.type() == VarType::Date && b.type() == VarType::Date) {
        const double x = a.toDateTime().value(), y = b.toDateTime().value();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // false sorts before true: int(false) - int(true) gives -1.
    if (a.type() == VarType::Bool && b.type() == VarType::Bool)
        return int(a.toBool()) - int(b.toBool());
    // Any other pairing, such as a number against text or a date against a number, falls back to
    // the display texts compared without regard to case.
    return DataSetModel::variantText(a).compare(DataSetModel::variantText(b), Qt::CaseInsensitive);
}

// A FormatFloat pattern that holds a digit placeholder outside its quotes.
bool hasDigitPlaceholder(const QString &format)
{
    // quote holds the open quote character, or null outside quotes; only the same character closes
    // it, so a double quote inside single quotes is plain text.
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // The first 0 or # outside quotes settles it: '#,0.00' is true at its '#', while 'n/a'
            // or '"0 rows"' (the 0 quoted) is false.
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- proxy

// The view's order and filter over its table model: sort keys from the
// columns (ties keep the table's order), rows narrowed by the filter text.
class GridProxy : public QSortFilterProxyModel {
public:
    // Parented to the view, so the proxy is destroyed with it; m_view lets headerData reach the
    // view's columns.
    GridProxy(GridTableView *view) : QSortFilterProxyModel(view), m_view(view) {}

    // Sort keys in priority order, each a model column and its direction, filled by
    // GridTableView::applySort; empty means the table's own order.
    std::vector<std::pair<int, Qt::SortOrder>> keys;
    // Model column whose display text the filter tests; -1 turns the filter off.
    int filterColumn = -1;
    // Prefix matched without regard to case; an empty text turns the filter off.
    QString filterText;

    // The view's constructor sets its DataSetModel as this proxy's source, which is what the
    // static cast relies on.
    DataSetModel *source() const { return static_cast<DataSetModel *>(sourceModel()); }
    // Reruns filterAcceptsRow over the source rows; needed after filterColumn or filterText
    // change, since those plain fields send no signal of their own.
    void refilter() { invalidateFilter(); }

    // Horizontal sections take caption and header alignment from the GridColumn at that index; the
    // vertical header gets only its size hint, so the indicator draws no row numbers.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::SizeHintRole ? QSortFilterProxyModel::headerData(section, orientation, role) : QVariant();
        GridColumn *c = m_view->column(section);
        if (!c)
            return QVariant();
        if (role == Qt::DisplayRole)
            return c->caption();
        if (role == Qt::TextAlignmentRole)
            return int(c->headerAlignment());
        return QVariant();
    }

protected:
    // Walks the keys in priority order until one pair of values differs; applySort always calls
    // sort() ascending, so each key's direction is applied here. Example: key (2, Descending) with
    // values 5 and 3 gives c = 1, and c > 0 puts 5 first. Equal rows fall back to their source
    // row, keeping the table's order as the tie break.
    bool lessThan(const QModelIndex &l, const QModelIndex &r) const override
    {
        DataSetModel *m = source();
        for (const auto &[col, order] : keys) {
            const int c = compareValues(m->value(l.row(), col), m->value(r.row(), col));
            if (c != 0)
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return l.row() < r.row();
    }

    // With both a column and a text set, a row stays only when its display text in that column
    // starts with the text; e.g. filter 'ab' keeps 'Abbey' and drops 'Cab'.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        if (filterText.isEmpty() || filterColumn < 0)
            return true;
        return source()->displayText(sourceRow, filterColumn).startsWith(filterText, Qt::CaseInsensitive);
    }

private:
    GridTableView *m_view;
};

// ---------------------------------------------------------------- delegate

// Set on an editor whose last value the table refused.
const char *const kRefused = "plat_refused";
// Set on an editor while its value is being written into the table.
const char *const kWriting = "plat_writing";
// The text of the value that the table refused.
const char *const kRefusedText = "plat_refusedText";

// Draws and edits cells through each column's EditRepositoryItem, falling back to plain text and a
// QLineEdit when a column gives none. Writes go through GridTableView::writeCell, and the editor
// properties kRefused, kWriting and kRefusedText carry the state of a write between setModelData,
// setEditorData and GridTableView::closeEditor.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Sections without a GridColumn get the stock drawing.
        GridColumn *c = m_view->column(index.column());
        if (!c) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const Variant v = index.data(DataSetModel::ValueRole).value<plat::Variant>();
        // The per-row callback may give each row its own item, so the item is asked for on every
        // paint.
        EditRepositoryItem *item = c->propertiesForRow(index.row());
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        // Text cleared so the background pass draws selection and focus but no text under an
        // item's own painting.
        opt.text.clear();
        if (item) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            // When the item paints the cell itself (a check box), that is the whole cell;
            // otherwise the text is drawn below.
            if (item->paint(painter, opt, v))
                return;
        }
        // The item's displayText, or without an item the plain value text, is drawn elided on the
        // right.
        opt.text = item ? item->displayText(v) : DataSetModel::variantText(v);
        // The item's alignment wins only when nonzero; an item alignment of 0 falls back to the
        // column's.
        const Qt::Alignment a = item && item->alignment() ? item->alignment() : c->alignment();
        opt.displayAlignment = a;
        opt.textElideMode = Qt::ElideRight;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        GridColumn *c = m_view->column(index.column());
        // The edit callback may choose another item than the one used for painting; a null item or
        // column gives the plain line editor.
        EditRepositoryItem *item = c ? c->propertiesForEdit(index.row()) : nullptr;
        // Without an item the editor is a frameless line aligned like the column.
        if (!item) {
            auto *e = new QLineEdit(parent);
            e->setFrame(false);
            if (c)
                e->setAlignment(c->alignment());
            return e;
        }
        QWidget *e = item->createEditor(parent);
        // An item that makes no editor leaves the cell unopened.
        if (!e)
            return nullptr;
        // The item is stored on the editor so setEditorData, setModelData and itemOf can find it
        // from the widget alone.
        e->setProperty("plat_item", QVariant::fromValue<QObject *>(item));
        // The item is shared by every editor of every column that uses it, so each valueEdited is
        // matched against this editor through the guarded pointer; the editor is the connection's
        // context, so the link ends when the editor is destroyed.
        if (item->immediatePost()) {
            QPointer<QWidget> guardE(e);
            connect(item, &EditRepositoryItem::valueEdited, e, [this, item, guardE](QWidget *w) {
                // writeNow is not const, while this lambda captured this from the const
                // createEditor, hence the cast.
                if (w == guardE)
                    const_cast<GridDelegate *>(this)->writeNow(w, item);
            });
        }
        Q_UNUSED(option);
        return e;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The table announces the write (or its cancel) of the editor's own
        // value: what the user typed stays.
        if (editor->property(kWriting).toBool())
            return;
        // The raw Variant is read from ValueRole, not the display text, so the item formats it
        // itself.
        const Variant v = index.data(DataSetModel::ValueRole).value<plat::Variant>();
        // Item editors are filled by their item; a plain line gets the value text and its modified
        // flag cleared, so only a later user change makes setModelData write.
        if (EditRepositoryItem *item = itemOf(editor)) {
            item->setEditorValue(editor, v);
        } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
            e->setText(DataSetModel::variantText(v));
            e->setModified(false);
        }
    }

    // A value the table refuses stays in its editor, which stays open (see
    // GridTableView::closeEditor) so that the user can put it right. It is
    // not offered again until it changes: leaving a cell commits twice (the
    // focus going, the current cell changing), and the box that says why
    // takes the focus once more.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // Only editors without an item are treated as line edits; an item's editor is read only
        // through the item.
        EditRepositoryItem *item = itemOf(editor);
        auto *lineEdit = item ? nullptr : qobject_cast<QLineEdit *>(editor);
        Variant v;
        if (item) {
            // Nothing is written for a read-only item, an unmodified editor, or an editorValue
            // that failed inside guard; the cell keeps its value and the editor its text.
            if (item->readOnly() || !item->editorModified(editor)
                || !Application::instance().guard([&] { v = item->editorValue(editor); }))
                return;
        } else if (lineEdit && lineEdit->isModified()) {
            // An emptied line writes Null rather than an empty string.
            v = lineEdit->text().isEmpty() ? Variant::null() : Variant(lineEdit->text());
        } else {
            return;
        }
        // A refusal is remembered by this text, so the next commit can tell whether the user
        // changed the value.
        const QString text = DataSetModel::variantText(v);
        // Same text as the last refused one: it is not offered again; a changed text goes on to be
        // tried.
        if (editor->property(kRefused).toBool() && editor->property(kRefusedText).toString() == text)
            return;
        // kWriting, held around the write, makes setEditorData ignore the model's echo and keeps
        // closeEditor from closing the editor while a refusal box has the focus.
        editor->setProperty(kWriting, true);
        const bool refused = !m_view->writeCell(index, v);
        editor->setProperty(kWriting, false);
        // A success clears both properties, so a later refusal of a different text is offered
        // afresh.
        editor->setProperty(kRefused, refused);
        editor->setProperty(kRefusedText, refused ? QVariant(text) : QVariant());
        if (refused)
            return;
        // kWriting is already false here, so the editor is really reset to the written value,
        // which ends its modified state; the next commit of the same editor writes nothing unless
        // the user changes it again.
        if (item) {
            item->setEditorValue(editor, v);
        } else {
            setEditorData(editor, index);   // the value as the table keeps it
        }
    }

    // The editor covers exactly the cell's rectangle.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    static EditRepositoryItem *itemOf(QWidget *editor)
    {
        // Gives null for a plain line edit, which carries no plat_item property.
        return qobject_cast<EditRepositoryItem *>(editor->property("plat_item").value<QObject *>());
    }

    // Immediate post for one editor: the same read-only, modified and guard checks as
    // setModelData, without the refusal bookkeeping; the editor is then reset to v, ending its
    // modified state until the next change.
    void writeNow(QWidget *editor, EditRepositoryItem *item)
    {
        // The cell comes from the view's current index, the cell an open editor sits on; an
        // invalid index writes nothing.
        const QModelIndex index = m_view->indexWidgetIndex(editor);
        if (!index.isValid() || item->readOnly() || !item->editorModified(editor))
            return;
        Variant v;
        if (!Application::instance().guard([&] { v = item->editorValue(editor); }))
            return;
        m_view->writeCell(index, v);
        item->setEditorValue(editor, v);
    }

    GridTableView *m_view;
};

// ---------------------------------------------------------------- footer

class GridFooter : public QWidget {
public:
    // Child of the view, placed and sized by GridTableView::updateGeometries in the bottom
    // viewport margin and painted in the button colour.
    explicit GridFooter(GridTableView *view) : QWidget(view), m_view(view)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        QHeaderView *h = m_view->horizontalHeader();
        // x0 turns header viewport positions into footer coordinates: the viewport's x in the view
        // less the footer's own x, so scrolled columns shift their footer cells with them.
        const int x0 = m_view->viewport()->x() - x();
        for (int i = 0; i < m_view->columnCount(); ++i) {
            GridColumn *c = m_view->column(i);
            if (m_view->isColumnHidden(i))
                continue;
            const QRect cell(x0 + h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
            // Cells scrolled wholly outside the footer are skipped.
            if (cell.right() < 0 || cell.left() > width())
                continue;
            // The box leaves 2 px at each side and 3 px at top and bottom; the text rect sits 3 px
            // further in horizontally.
            const QRect box = cell.adjusted(2, 3, -2, -3);
            FooterCellPaint fc;
            fc.painter = &p;
            fc.bounds = box;
            fc.textRect = box.adjusted(3, 0, -3, 0);
            // footerText recomputes every summary once when the footer is dirty, so the first
            // visible cell pays for the whole footer.
            fc.text = c->footerText();
            // The custom-draw handler gets the box as clip and the base brush; whatever it leaves
            // in fc.text, fc.textRect and fc.done is used below.
            p.save();
            p.setClipRect(box);
            p.setBrush(palette().base());
            if (c->onCustomDrawFooterCell) {
                c->onCustomDrawFooterCell(*m_view, *c, fc);
            }
            p.restore();
            // The stock cell, a framed box with elided text, is drawn only when the handler did
            // not set done and the column has a summary; other columns stay blank.
            if (!fc.done && c->footerKind() != SummaryKind::None) {
                p.save();
                p.setPen(palette().color(QPalette::Mid));
                p.drawRect(box.adjusted(0, 0, -1, -1));
                p.setPen(palette().color(QPalette::Text));
                // Footer alignment falls back to the column's; the vertical part is always
                // centred.
                const Qt::Alignment a = c->footerAlignment() ? c->footerAlignment() : c->alignment();
                p.drawText(fc.textRect, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                           p.fontMetrics().elidedText(fc.text, Qt::ElideRight, fc.textRect.width()));
                p.restore();
            }
        }
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // With the view's built-in menus off, the footer shows no menu.
        if (!m_view->m_builtInMenus)
            return;
        QHeaderView *h = m_view->horizontalHeader();
        // The x is mapped back into header coordinates, the inverse of x0 in paintEvent.
        const int col = h->logicalIndexAt(e->pos().x() - (m_view->viewport()->x() - x()));
        GridColumn *c = m_view->column(col);
        if (!c)
            return;
        QMenu menu(this);
        // One checkable entry per summary kind, the present kind ticked; choosing one keeps the
        // column's format.
        const std::pair<const char *, SummaryKind> kinds[] = {
            {"Sum", SummaryKind::Sum}, {"Min", SummaryKind::Min}, {"Max", SummaryKind::Max},
            {"Count", SummaryKind::Count}, {"Average", SummaryKind::Average}, {"None", SummaryKind::None}};
        for (const auto &[text, kind] : kinds) {
            QAction *a = menu.addAction(QString::fromLatin1(text));
            a->setCheckable(true);
            a->setChecked(c->footerKind() == kind);
            const SummaryKind k = kind;
            connect(a, &QAction::triggered, this, [c, k] { c->setFooterSummary(k, c->footerFormat()); });
        }
        menu.exec(e->globalPos());
    }

private:
    GridTableView *m_view;
};

// ---------------------------------------------------------------- row indicator

class IndicatorHeader : public QHeaderView {
public:
    // A vertical header turned row indicator: its sections are neither clickable nor highlighted.
    explicit IndicatorHeader(GridTableView *view) : QHeaderView(Qt::Vertical, view), m_view(view)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // The width is fixed at 14 px; the height comes from the base.
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The base leaves the painter changed (its clip among others).
        painter->save();
        // The painter is saved around the base so the mark below is drawn without its clip.
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // Only the focused row gets a mark, which includes the row a deferred move will reach, as
        // focusedRowIndex reports it.
        if (logicalIndex != m_view->focusedRowIndex())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        const QPoint c = rect.center();
        // A row without a record is the row being inserted and shows an asterisk; any other
        // focused row shows a triangle.
        const bool inserting = m_view->recordOfRow(logicalIndex) < 0;
        if (inserting) {
            painter->setPen(palette().color(QPalette::WindowText));
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else {
            // Right-pointing triangle: its left edge runs from y-4 to y+4 at x-2, its apex at x+2
            // on the centre line.
            const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
            painter->drawPolygon(tri, 3);
        }
        painter->restore();
    }

private:
    GridTableView *m_view;
};

// ---------------------------------------------------------------- column

int GridColumn::index() const
{
    // Linear search through the view's list; -1 when the column is not in it.
    for (int i = 0; i < m_view->columnCount(); ++i)
        if (m_view->column(i) == this)
            return i;
    return -1;
}

// Every setter funnels here: a structural change rebuilds the model's columns, any other only
// relays out and repaints the column.
void GridColumn::changed(bool structural) { m_view->columnChanged(this, structural); }

// A new field name is structural, because the model's column list mirrors the field names.
void GridColumn::setFieldName(const QString &name)
{
    m_fieldName = name;
    changed(true);
}

// Caption order: an explicit caption; else the field's display label while the data set is open
// and has the field; else the field name.
QString GridColumn::caption() const
{
    if (m_captionSet)
        return m_caption;
    if (ClientDataSet *ds = m_view->dataSet())
        if (ds->active())
            if (Field *f = ds->findField(m_fieldName))
                return f->displayLabel();
    return m_fieldName;
}

// Once set, the caption no longer follows the field's label, even when it is set to an empty
// string.
void GridColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    m_captionSet = true;
    changed();
}

void GridColumn::setWidth(int width)
{
    // Widths are kept at least 1; e.g. setWidth(0) stores 1, which keeps each share in fitColumns
    // positive.
    m_width = std::max(1, width);
    changed();
}

// These setters change one property, then bump the view's revision and relay out this column
// without rebuilding the model.
void GridColumn::setAlignment(Qt::Alignment a) { m_alignment = a; changed(); }
void GridColumn::setHeaderAlignment(Qt::Alignment a) { m_headerAlignment = a; changed(); }
void GridColumn::setVisible(bool on) { m_visible = on; changed(); }
void GridColumn::setEditable(bool on) { m_editable = on; changed(); }
// Only the pointer is kept; onGetProperties, when set, takes precedence over it in
// propertiesForRow.
void GridColumn::setProperties(EditRepositoryItem *item) { m_properties = item; changed(); }
void GridColumn::setFooterAlignment(Qt::Alignment a) { m_footerAlignment = a; changed(); }

EditRepositoryItem *GridColumn::propertiesForRow(int row)
{
    // The per-row callback, when set, decides alone and may return null for plain text.
    if (onGetProperties)
        return onGetProperties(*this, row);
    return m_properties;
}

EditRepositoryItem *GridColumn::propertiesForEdit(int row)
{
    // Editing asks its own callback first, then falls back to the painting choice, so a row can be
    // drawn one way and edited another.
    if (onGetPropertiesForEdit)
        return onGetPropertiesForEdit(*this, row);
    return propertiesForRow(row);
}

void GridColumn::setSort(int sortIndex, Qt::SortOrder order)
{
    m_sortIndex = sortIndex;
    m_sortOrder = order;
    // applySort runs before changed(), so the rows reorder before the column's relayout and
    // repaint.
    m_view->applySort();
    changed();
}

void GridColumn::setFooterSummary(SummaryKind kind, const QString &format)
{
    // Takes effect lazily: changed() marks the footer dirty and its next paint recomputes it.
    m_footerKind = kind;
    m_footerFormat = format;
    changed();
}

// ---------------------------------------------------------------- view

struct GridTableView::Impl {
    DataSetModel *model = nullptr;
    GridProxy *proxy = nullptr;
    GridFooter *footer = nullptr;
    IndicatorHeader *indicator = nullptr;
    GridNavigator *navigator = nullptr;
    // The data set whose signals tableLinks hold; a QPointer, so a destroyed table reads as null.
    QPointer<ClientDataSet> linked;
    // Links to the present data set, dropped whenever the data source or its data set changes.
    std::vector<QMetaObject::Connection> tableLinks;
    // The data source's dataSetChanged link, replaced on each setDataSource.
    QMetaObject::Connection sourceLink;
    bool footerVisible = false;
    // Set by row, data, filter, column and lock changes; cleared by recomputeFooter.
    bool footerDirty = true;
    // When on, mousePressEvent opens the editor of a left-clicked editable cell at once.
    bool immediateEditor = true;
    // Set while one direction of cursor following moves the focus or the table, so the other
    // direction ignores the echo.
    bool syncing = false;
    // Set while the view resizes sections itself, so the sectionResized handler does not take
    // those as user resizes and fitColumns does not recurse.
    bool fitting = false;
    // When on, header clicks change the sort.
    bool columnSorting = true;
    // Filter column kept across rebuilds; reset to -1 when the columns shrink below it.
    int filterColumn = -1;
    // footer values per column
    std::vector<double> footerValues;
    std::vector<QString> footerTexts;
    // selected rows in ascending order, while valid
    std::vector<int> selection;
    // Cleared by every selection or row change, so sortedSelectedRows rebuilds the cache only when
    // asked.
    bool selectionValid = false;
    // kept over a reset of the model
    std::vector<int> keptSelection;
    // Source row count before a reset; the kept records are reselected only when the count after
    // it matches.
    int keptRows = -1;
    // a move of the table's cursor made during an update lock, followed
    // when the lock ends
    bool followPending = false;
    // Record the newest deferred move went to; earlier moves are overwritten.
    int followRecord = -1;
    // Sticky: once any deferred move asked to keep the selection, the replay keeps it.
    bool followKeepSelection = false;
};

GridTableView::GridTableView(QWidget *parent) : QTableView(parent), d(std::make_unique<Impl>())
{
    d->model = new DataSetModel(this);
    d->proxy = new GridProxy(this);
    // Dynamic sorting re-sorts and re-filters as the source data changes, so an edited row moves
    // to its sorted place.
    d->proxy->setDynamicSortFilter(true);
    d->proxy->setSourceModel(d->model);
    d->indicator = new IndicatorHeader(this);
    setVerticalHeader(d->indicator);
    // The indicator starts hidden; setRowIndicatorVisible shows it.
    d->indicator->hide();
    d->footer = new GridFooter(this);
    d->footer->hide();
    // The view shows the proxy, so view rows are proxy rows, mapped to records through
    // recordOfRow.
    setModel(d->proxy);
    setItemDelegate(new GridDelegate(this));

    // Whole rows are selected, one at a time until setMultiSelect.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed is narrowed in edit() to printable characters.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    setTabKeyNavigation(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(true);
    // Rows are a line of text plus 6 px and can be shrunk to a line plus 2.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);

    // Resizes made by the view itself set fitting and are ignored here.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (d->fitting)
            return;
        if (GridColumn *c = column(logical)) {
            if (m_autoWidth) {
                // A user's resize in a fitted view sets every share to its
                // present width, then fits again.
                for (int i = 0; i < columnCount(); ++i)
                    if (!isColumnHidden(i))
                        m_columns[i]->m_width = std::max(1, horizontalHeader()->sectionSize(i));
                // The refit is posted to the event loop, so it runs after the header has finished
                // this resize.
                QTimer::singleShot(0, this, [this] { fitColumns(); });
            } else {
                // Without auto width the new size simply becomes the column's width.
                c->m_width = size;
            }
        }
        // The footer cells follow the new section sizes.
        d->footer->update();
    });
    // A plain click makes this column the only key; Shift+click adds it as the next key or flips
    // it where it already is.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!d->columnSorting || !column(logical))
            return;
        GridColumn *c = column(logical);
        // Ascending, unless the column already sorts ascending, then descending; three clicks go
        // ascending, descending, ascending.
        const Qt::SortOrder order = c->sortIndex() >= 0 && c->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier))
            for (auto &o : m_columns)
                o->m_sortIndex = -1;
        // next is one past the largest key index of the other columns; e.g. other keys 0 and 1
        // give 2.
        int next = 0;
        for (auto &o : m_columns)
            if (o.get() != c && o->m_sortIndex >= 0)
                next = std::max(next, o->m_sortIndex + 1);
        // A column still keyed keeps its place among the keys; after a plain click it was cleared,
        // so it becomes key 0.
        c->setSort(c->sortIndex() >= 0 ? c->sortIndex() : next, order);
    });
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // With the built-in menus off the header shows no menu.
        if (!m_builtInMenus)
            return;
        GridColumn *c = column(horizontalHeader()->logicalIndexAt(pos));
        QMenu menu(this);
        if (c) {
            // These set this column's key to 0 without clearing the others, so it can share index
            // 0 with another key; applySort's stable sort then orders the two by column position.
            menu.addAction(QStringLiteral("Sort Ascending"), this, [c] { c->setSort(0, Qt::AscendingOrder); });
            menu.addAction(QStringLiteral("Sort Descending"), this, [c] { c->setSort(0, Qt::DescendingOrder); });
        }
        // Clears every key, which restores the table's order.
        menu.addAction(QStringLiteral("Clear Sorting"), this, [this] {
            for (auto &o : m_columns)
                o->m_sortIndex = -1;
            applySort();
        });
        menu.addSeparator();
        // Toggles the footer; Remove This Column below only hides the column.
        QAction *footer = menu.addAction(QStringLiteral("Footer"), this, [this](bool on) { setFooterVisible(on); });
        footer->setCheckable(true);
        footer->setChecked(footerVisible());
        menu.addSeparator();
        if (c)
            menu.addAction(QStringLiteral("Remove This Column"), this, [c] { c->setVisible(false); });
        // Lists the columns allowed in customization, each ticked while visible; a column with an
        // empty caption is listed by its field name.
        QMenu *chooser = menu.addMenu(QStringLiteral("Field Chooser"));
        for (auto &o : m_columns) {
            if (!o->visibleForCustomization())
                continue;
            GridColumn *col = o.get();
            QAction *a = chooser->addAction(col->caption().isEmpty() ? col->fieldName() : col->caption());
            a->setCheckable(true);
            a->setChecked(col->visible());
            connect(a, &QAction::triggered, this, [col](bool on) { col->setVisible(on); });
        }
        menu.addSeparator();
        if (c)
            menu.addAction(QStringLiteral("Best Fit"), this, [this, c] {
                // In an auto-width view the sectionResized handler takes this resize as a share
                // change and refits.
                resizeColumnToContents(c->index());
            });
        menu.exec(horizontalHeader()->mapToGlobal(pos));
    });

    // Any selection or row change invalidates the sorted-selection cache.
    auto selectionStale = [this] { d->selectionValid = false; };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, selectionStale);
    connect(d->proxy, &QAbstractItemModel::rowsInserted, this, selectionStale);
    connect(d->proxy, &QAbstractItemModel::rowsRemoved, this, selectionStale);
    connect(d->proxy, &QAbstractItemModel::layoutChanged, this, selectionStale);
    connect(d->proxy, &QAbstractItemModel::modelReset, this, selectionStale);
    // Row, data and layout changes mark the footer dirty and repaint it and the indicator.
    auto dirty = [this] {
        d->footerDirty = true;
        d->footer->update();
        d->indicator->viewport()->update();
    };
    connect(d->proxy, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(d->proxy, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(d->proxy, &QAbstractItemModel::dataChanged, this, dirty);
    connect(d->proxy, &QAbstractItemModel::layoutChanged, this, dirty);
    // View rows do not survive a reset, so the selected rows are kept as records, along with the
    // source row count.
    connect(d->proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        d->keptSelection.clear();
        d->keptRows = d->model->rowCount();
        for (int r : sortedSelectedRows())
            d->keptSelection.push_back(recordOfRow(r));
    });
    // After a reset: repaint, relayout, reselect the kept records, then follow the table's cursor,
    // keeping the restored selection when there was one.
    connect(d->proxy, &QAbstractItemModel::modelReset, this, [this, dirty] {
        dirty();
        applyColumnLayout();
        // The same rows after a reset (controls suspended and resumed): the
        // highlighted rows stay highlighted.
        if (m_multiSelect && d->keptRows == d->model->rowCount())
            for (int rec : d->keptSelection)
                if (int r = rowOfRecord(rec); r >= 0)
                    selectionModel()->select(d->proxy->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // kept is computed before the list is cleared, so the follow below knows a selection was
        // restored.
        const bool kept = !d->keptSelection.empty();
        d->keptSelection.clear();
        if (ClientDataSet *ds = dataSet(); ds && ds->active())
            syncFromTable(ds->currentRow(), kept);
    });
    // Only an insert that lands on the model's inserting row moves the focus; other inserted rows
    // leave it alone.
    connect(d->proxy, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        // The row being inserted takes the focus.
        const int ins = d->model->insertingRow();
        if (ins >= 0 && d->proxy->mapFromSource(d->model->index(ins, 0)).row() == first)
            focusInsertingRow();
    });
}

GridTableView::~GridTableView()
{
    // The table links are cut before the view's members are destroyed, so no table signal reaches
    // a half-destroyed view.
    for (auto &c : d->tableLinks)
        disconnect(c);
}

void GridTableView::setDataSource(DataSource *source)
{
    // The model takes the source first, so linkTable finds its data set; the source link relinks
    // whenever the source switches data sets.
    d->model->setDataSource(source);
    disconnect(d->sourceLink);
    if (source)
        d->sourceLink = connect(source, &DataSource::dataSetChanged, this, [this] { linkTable(); });
    linkTable();
    // Every definition or option change bumps m_revision.
    ++m_revision;
}

void GridTableView::linkTable()
{
    // All links move to the model's present data set; with none, the view stays unlinked.
    for (auto &c : d->tableLinks)
        disconnect(c);
    d->tableLinks.clear();
    ClientDataSet *ds = d->model->dataSet();
    d->linked = ds;
    if (!ds)
        return;
    // The table's cursor moving moves the focus.
    d->tableLinks.push_back(connect(ds, &ClientDataSet::currentChanged, this, [this](int rec) { syncFromTable(rec); }));
    // State changes repaint the indicator and the navigator's buttons, and on return to browse
    // refollow the cursor.
    d->tableLinks.push_back(connect(ds, &ClientDataSet::stateChanged, this, [this](DataSetState st) {
        d->indicator->viewport()->update();
        // A posted or cancelled insert leaves the cursor on a row of the table.
        if (st == DataSetState::Browse)
            if (ClientDataSet *t = dataSet())
                syncFromTable(t->currentRow());
        if (d->navigator)
            d->navigator->updateButtons();
    }));
    // A second currentChanged link keeps the navigator's enabled buttons current.
    d->tableLinks.push_back(connect(ds, &ClientDataSet::currentChanged, this, [this] {
        if (d->navigator)
            d->navigator->updateButtons();
    }));
    applyColumnLayout();
}

DataSource *GridTableView::dataSource() const { return d->model->dataSource(); }
ClientDataSet *GridTableView::dataSet() const { return d->model->dataSet(); }
DataSetModel *GridTableView::dataModel() const { return d->model; }

GridColumn *GridTableView::addColumn(const QString &name, const QString &fieldName)
{
    // The view owns the column; the returned pointer stays valid until assignDefinition replaces
    // the columns.
    m_columns.push_back(std::unique_ptr<GridColumn>(new GridColumn(this, name)));
    // The field name is stored directly, skipping changed(), since rebuildColumns follows.
    m_columns.back()->m_fieldName = fieldName;
    rebuildColumns();
    return m_columns.back().get();
}

int GridTableView::columnCount() const { return int(m_columns.size()); }

GridColumn *GridTableView::column(int i) const
{
    // Indexes out of range, -1 included, give null.
    return i >= 0 && i < columnCount() ? m_columns[i].get() : nullptr;
}

GridColumn *GridTableView::columnByName(const QString &name) const
{
    // The name is matched without regard to case; the first match wins.
    for (auto &c : m_columns)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

GridColumn *GridTableView::getColumnByFieldName(const QString &fieldName) const
{
    // The field name is matched without regard to case; the first match wins.
    for (auto &c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void GridTableView::assignDefinition(const GridTableView &from)
{
    // Replaces the columns with copies of the other view's; pointers to this view's old columns
    // become invalid.
    m_columns.clear();
    for (auto &src : from.m_columns) {
        auto c = std::unique_ptr<GridColumn>(new GridColumn(this, src->m_name));
        GridColumn *raw = c.get();
        *raw = *src;
        raw->m_view = this;
        m_columns.push_back(std::move(c));
    }
    m_keyFieldNames = from.m_keyFieldNames;
    m_autoWidth = from.m_autoWidth;
    m_gridLines = from.m_gridLines;
    m_cellHints = from.m_cellHints;
    d->footerVisible = from.d->footerVisible;
    d->footer->setVisible(d->footerVisible);
    setRowIndicatorVisible(from.rowIndicatorVisible());
    // The other view's data source is shared when it has one, else its bare data set.
    if (from.dataSource())
        setDataSource(from.dataSource());
    else
        d->model->setDataSet(from.dataSet());
    rebuildColumns();
    // Reapplies the copied grid lines to Qt's grid and repaints.
    setGridLines(m_gridLines);
    ++m_revision;
}

void GridTableView::columnChanged(GridColumn *c, bool structural)
{
    ++m_revision;
    // A structural change rebuilds the model's column list and the layout.
    if (structural) {
        rebuildColumns();
        return;
    }
    const int i = c->index();
    // A column no longer in the list is ignored.
    if (i < 0)
        return;
    // Hidden state and header text follow the column.
    setColumnHidden(i, !c->visible());
    d->proxy->headerDataChanged(Qt::Horizontal, i, i);
    // Without auto width the section takes the column's width; fitting marks the resize as the
    // view's own.
    if (!m_autoWidth && !d->fitting) {
        d->fitting = true;
        horizontalHeader()->resizeSection(i, c->width());
        d->fitting = false;
    }
    // fitColumns returns at once unless auto width is on.
    fitColumns();
    d->footerDirty = true;
    d->footer->update();
    viewport()->update();
}

// Rebuilds the model's column list from the columns' field names, then the sort and layout.
void GridTableView::rebuildColumns()
{
    QStringList names;
    for (auto &c : m_columns)
        names << c->fieldName();
    // Model column i is view column i; the proxy keys, the delegate and the footer rely on that.
    d->model->setColumns(names);
    applySort();
    applyColumnLayout();
}

void GridTableView::applyColumnLayout()
{
    for (int i = 0; i < columnCount(); ++i) {
        setColumnHidden(i, !m_columns[i]->visible());
        // Stored widths apply only without auto width; with it, fitColumns sets the sizes.
        if (!m_autoWidth) {
            d->fitting = true;
            horizontalHeader()->resizeSection(i, m_columns[i]->width());
            d->fitting = false;
        }
    }
    // A filter column past the new end turns the filter off.
    if (d->filterColumn >= columnCount())
        d->filterColumn = -1;
    d->proxy->filterColumn = d->filterColumn;
    fitColumns();
}

void GridTableView::applySort()
{
    std::vector<std::pair<int, std::pair<int, Qt::SortOrder>>> keys;
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[i]->sortIndex() >= 0)
            keys.push_back({m_columns[i]->sortIndex(), {i, m_columns[i]->sortOrder()}});
    // Keys ordered by sortIndex, ties by column position; e.g. column 3 with index 0 and column 1
    // with index 1 give keys [3, 1].
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    d->proxy->keys.clear();
    for (auto &k : keys)
        d->proxy->keys.push_back(k.second);
    // No keys: sort(-1) restores the source order.
    if (d->proxy->keys.empty() || columnCount() == 0) {
        d->proxy->sort(-1);
    } else {
        // Column 0 ascending only switches the proxy's sorting on, since lessThan reads the keys;
        // invalidate re-sorts even when column and order match the last call.
        d->proxy->sort(0, Qt::AscendingOrder);
        d->proxy->invalidate();
    }
}

// Shares the viewport's width among the visible columns in proportion to their stored widths; the
// last one takes what rounding leaves.
void GridTableView::fitColumns()
{
    if (!m_autoWidth || d->fitting)
        return;
    const int avail = viewport()->width();
    int total = 0;
    std::vector<int> visible;
    for (int i = 0; i < columnCount(); ++i)
        if (!isColumnHidden(i)) {
            visible.push_back(i);
            total += m_columns[i]->width();
        }
    // Nothing to fit without visible columns, widths or room.
    if (visible.empty() || total <= 0 || avail <= 0)
        return;
    d->fitting = true;
    int used = 0;
    for (size_t k = 0; k < visible.size(); ++k) {
        const int i = visible[k];
        // Example: avail 300, widths 100 and 50 (total 150): the first gets lround(300*100/150) =
        // 200, the last 300 - 200 = 100.
        const int w = k + 1 == visible.size() ? avail - used
                                               : int(std::lround(double(avail) * m_columns[i]->width() / total));
        // Each section is at least 1 px, so used can exceed avail, and the last column then gets
        // 1.
        horizontalHeader()->resizeSection(i, std::max(1, w));
        used += std::max(1, w);
    }
    d->fitting = false;
    d->footer->update();
}

// --- values

int GridTableView::rowCount() const { return d->proxy->rowCount(); }

int GridTableView::recordOfRow(int row) const
{
    // Out-of-range rows and a view without columns give -1; -1 also marks the row being inserted,
    // as the indicator and deleteFocusedRow read it.
    if (row < 0 || row >= d->proxy->rowCount() || columnCount() == 0)
        return -1;
    return d->model->recordOfRow(d->proxy->mapToSource(d->proxy->index(row, 0)).row());
}

int GridTableView::rowOfRecord(int record) const
{
    const int src = d->model->rowOfRecord(record);
    // A record without a source row, or no columns to map through, gives -1; a row the filter
    // hides maps to -1 as well.
    if (src < 0 || columnCount() == 0)
        return -1;
    return d->proxy->mapFromSource(d->model->index(src, 0)).row();
}

QModelIndex GridTableView::sourceIndex(const QModelIndex &viewIndex) const
{
    return d->proxy->mapToSource(viewIndex);
}

Variant GridTableView::value(int row, int col) const
{
    const QModelIndex s = sourceIndex(d->proxy->index(row, col));
    // Cells out of range give Null.
    return s.isValid() ? d->model->value(s.row(), s.column()) : Variant::null();
}

QString GridTableView::displayText(int row, int col) const
{
    GridColumn *c = column(col);
    const Variant v = value(row, col);
    EditRepositoryItem *item = c ? c->propertiesForRow(row) : nullptr;
    // Same item choice as painting, so a column drawn by an item gives that item's text, which can
    // be empty.
    return item ? item->displayText(v) : DataSetModel::variantText(v);
}

QModelIndex GridTableView::indexWidgetIndex(QWidget *editor) const
{
    // The editor's cell: the focused cell while an editor is open.
    Q_UNUSED(editor);
    return currentIndex();
}

// --- controller

// Kept until the selection or the rows change: a marking walk asks for the
// i-th selected row once per row.
const std::vector<int> &GridTableView::sortedSelectedRows() const
{
    if (!d->selectionValid) {
        d->selection.clear();
        // selectedRows() lists the rows whose every column is selected, in selection order; they
        // are sorted ascending here.
        if (selectionModel())
            for (const QModelIndex &i : selectionModel()->selectedRows())
                d->selection.push_back(i.row());
        std::sort(d->selection.begin(), d->selection.end());
        d->selectionValid = true;
    }
    return d->selection;
}

int GridTableView::selectedRowCount() const { return int(sortedSelectedRows().size()); }

int GridTableView::selectedRow(int i) const
{
    const auto &rows = sortedSelectedRows();
    // Throws EListError for i outside 0..count-1; e.g. i = 2 with two selected rows.
    if (i < 0 || i >= int(rows.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return rows[i];
}

void GridTableView::setRowSelected(int row, bool selected)
{
    // Bad rows and a view without columns are ignored.
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    selectionModel()->select(d->proxy->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

int GridTableView::focusedRowIndex() const
{
    // While a move waits to be followed, the row it will reach counts as focused, so the indicator
    // already marks it.
    if (d->followPending) {
        const int row = rowFollowing(d->followRecord);
        if (row >= 0)
            return row;
    }
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() : -1;
}

// The row that following the table's cursor on the record focuses; -1 for none.
int GridTableView::rowFollowing(int record) const
{
    ClientDataSet *ds = dataSet();
    // In insert state the inserting row wins over the record.
    if (ds && ds->state() == DataSetState::Insert && d->model->insertingRow() >= 0)
        return d->proxy->mapFromSource(d->model->index(d->model->insertingRow(), 0)).row();
    return rowOfRecord(record);
}

int GridTableView::firstVisibleColumn() const
{
    // The leftmost shown column in visual order; 0 when every column is hidden, -1 without
    // columns.
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int i = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(i))
            return i;
    }
    return columnCount() > 0 ? 0 : -1;
}

void GridTableView::setFocusedRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Keeps the focused column, or the leftmost shown one when no cell is current.
    int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    if (col < 0)
        return;
    // In multi-select only the focus moves; in single select the row is also selected.
    const auto flags = m_multiSelect ? QItemSelectionModel::NoUpdate
                                     : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(d->proxy->index(row, col), flags);
}

GridColumn *GridTableView::focusedColumn() const
{
    return currentIndex().isValid() ? column(currentIndex().column()) : nullptr;
}

void GridTableView::setFocusedColumn(GridColumn *c)
{
    // Null columns and columns of another view are ignored.
    if (!c || c->view() != this)
        return;
    // With no focused row the first row is used; an empty view does nothing.
    const int row = focusedRowIndex() >= 0 ? focusedRowIndex() : (rowCount() > 0 ? 0 : -1);
    if (row < 0)
        return;
    selectionModel()->setCurrentIndex(d->proxy->index(row, c->index()), QItemSelectionModel::NoUpdate);
}

Variant GridTableView::focusedValue() const
{
    const QModelIndex c = currentIndex();
    if (!c.isValid())
        return Variant::null();
    return value(c.row(), c.column());
}

// Focus follows the table's cursor. Inside an update, or while following is
// deferred, the view only notes the move: a routine walking the table would
// otherwise pay for every row it passes; the view follows the last move when
// asked, and when the update or the deferral ends.
void GridTableView::syncFromTable(int record, bool keepSelection)
{
    // syncing means the view itself is moving the table, so the table's echo is dropped.
    if (d->syncing || !m_syncCursor || columnCount() == 0)
        return;
    // Inside an update or a deferral only the move is noted.
    if (updating() || followingDeferred()) {
        d->followKeepSelection = d->followKeepSelection || keepSelection;
        d->followRecord = record;
        d->followPending = true;
        return;
    }
    followTable(record, keepSelection, false);
}

void GridTableView::followTable(int record, bool keepSelection, bool insideUpdate)
{
    const int row = rowFollowing(record);
    const QModelIndex c = currentIndex();
    // Nothing to do when the record has no row or its row is already focused.
    if (row < 0 || row == (c.isValid() ? c.row() : -1))
        return;
    // The focus keeps its column, or takes the leftmost shown one.
    int col = c.isValid() ? c.column() : firstVisibleColumn();
    d->syncing = true;
    // A move of the table's cursor selects the row it reaches, as a move of
    // the focus does, except inside an update, where routines walk the table
    // and the highlighted rows must stay as the user left them.
    const auto flags = m_multiSelect && (insideUpdate || keepSelection)
        ? QItemSelectionModel::NoUpdate
        : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(d->proxy->index(row, col), flags);
    d->syncing = false;
    // Inside an update the view does not scroll; endUpdate scrolls once when the lock ends.
    if (!insideUpdate)
        scrollTo(currentIndex());
}

// The table's cursor follows the focus.
void GridTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    d->indicator->viewport()->update();
    // Moves between columns of one row stop here: only row changes reach the table.
    if (current.row() == previous.row() && previous.isValid())
        return;
    emit focusedRowChanged(current.isValid() ? current.row() : -1);
    if (d->syncing || !m_syncCursor || !current.isValid())
        return;
    // The focus set now leads; a move the view had still to follow is past.
    d->followPending = false;
    d->followKeepSelection = false;
    ClientDataSet *ds = dataSet();
    const int rec = recordOfRow(current.row());
    // Skipped when the table is closed, the row has no record, or the record is already current;
    // in insert state the call is made even for the current record.
    if (!ds || !ds->active() || rec < 0 || (rec == ds->currentRow() && ds->state() != DataSetState::Insert))
        return;
    d->syncing = true;
    // setRecNo counts from 1, records from 0; syncing stops the table's currentChanged from moving
    // the focus back.
    const bool ok = Application::instance().guard([&] { ds->setRecNo(rec + 1); });
    d->syncing = false;
    if (!ok) {
        // The table stayed where it was (a post failed): so does the focus.
        QTimer::singleShot(0, this, [this] {
            if (ClientDataSet *t = dataSet())
                syncFromTable(t->currentRow());
        });
    }
}

void GridTableView::focusInsertingRow()
{
    const int ins = d->model->insertingRow();
    if (ins < 0 || columnCount() == 0)
        return;
    const int row = d->proxy->mapFromSource(d->model->index(ins, 0)).row();
    // With first-cell-on-new set, or no current cell, the focus goes to the leftmost shown column.
    int col = m_firstCellOnNew || !currentIndex().isValid() ? firstVisibleColumn() : currentIndex().column();
    d->syncing = true;
    // The new row is focused and selected alone; syncing keeps this from moving the table's
    // cursor.
    selectionModel()->setCurrentIndex(d->proxy->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    d->syncing = false;
    scrollTo(currentIndex());
}

// --- update lock

void GridTableView::beginUpdate()
{
    // Locks nest; only the outermost one stops painting.
    if (m_updateLock++ == 0)
        setUpdatesEnabled(false);
}

void GridTableView::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored.
    if (m_updateLock == 0)
        return;
    if (--m_updateLock == 0) {
        if (d->followPending) {
            d->followPending = false;
            const bool keep = std::exchange(d->followKeepSelection, false);
            // The deferred move is replayed with insideUpdate true, so in multi-select the rows
            // the user highlighted stay selected.
            followTable(d->followRecord, keep, true);
        }
        setUpdatesEnabled(true);
        // Anything changed under the lock is repainted, and the footer recomputed, once.
        d->footerDirty = true;
        viewport()->update();
        d->footer->update();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }
}

// --- deferred following

void GridTableView::deferFollowing() { ++m_followDeferral; }

void GridTableView::resumeFollowing()
{
    // A resume without a matching defer is ignored; deferrals nest like update locks.
    if (m_followDeferral == 0)
        return;
    if (--m_followDeferral == 0)
        followNow();
}

void GridTableView::followNow()
{
    // Replays the newest deferred move now; under an update lock it selects nothing in
    // multi-select and does not scroll.
    if (!d->followPending)
        return;
    d->followPending = false;
    const bool keep = std::exchange(d->followKeepSelection, false);
    followTable(d->followRecord, keep, updating());
}

DeferredFollowing::DeferredFollowing(std::initializer_list<GridTableView *> views)
{
    // Null views are skipped; the views are held by QPointer, so one destroyed meanwhile is
    // skipped on resume.
    for (GridTableView *v : views)
        if (v) {
            v->deferFollowing();
            m_views.emplace_back(v);
        }
}

DeferredFollowing::~DeferredFollowing()
{
    for (const QPointer<GridTableView> &v : m_views)
        if (v)
            v->resumeFollowing();
}

void DeferredFollowing::now()
{
    // Follows the pending moves now while keeping the deferral in force.
    for (const QPointer<GridTableView> &v : m_views)
        if (v)
            v->followNow();
}

// --- options

void GridTableView::setEditing(bool on)
{
    m_editing = on;
    // Turning editing off closes a persistent editor open on the current cell; cellEditable then
    // refuses new editors.
    if (!on && state() == EditingState)
        if (QWidget *w = indexWidget(currentIndex()); w)
            closePersistentEditor(currentIndex());
}

void GridTableView::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    // Auto width hides the horizontal bar, except where a navigator exists, which sits on the bar.
    setHorizontalScrollBarPolicy(on && !d->navigator ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (d->navigator && d->navigator->isVisible())
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    applyColumnLayout();
    ++m_revision;
}

bool GridTableView::footerVisible() const { return d->footerVisible; }

void GridTableView::setFooterVisible(bool on)
{
    // updateGeometries sizes the bottom margin for the footer.
    d->footerVisible = on;
    d->footer->setVisible(on);
    updateGeometries();
    ++m_revision;
}

bool GridTableView::rowIndicatorVisible() const { return !d->indicator->isHidden(); }

void GridTableView::setRowIndicatorVisible(bool on)
{
    d->indicator->setVisible(on);
    d->indicator->setSectionResizeMode(QHeaderView::Interactive);
    // The width is fixed at 14 px when shown and 0 when hidden.
    d->indicator->setFixedWidth(on ? 14 : 0);
    if (!on)
        d->indicator->hide();
    updateGeometries();
    ++m_revision;
}

void GridTableView::setGridLines(GridLines lines)
{
    m_gridLines = lines;
    // Only Both uses Qt's grid; Vertical and Horizontal are drawn by paintEvent.
    setShowGrid(lines == GridLines::Both);
    viewport()->update();
    ++m_revision;
}

void GridTableView::setMultiSelect(bool on)
{
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Either way the selection starts as the focused row alone.
    selectionModel()->clearSelection();
    // Reselects the focused row after the clear.
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void GridTableView::setImmediateEditor(bool on)
{
    d->immediateEditor = on;
}

void GridTableView::setNavigatorVisible(bool on)
{
    // The navigator is made on first show and placed beside the horizontal scroll bar.
    if (on && !d->navigator) {
        d->navigator = new GridNavigator(this);
        addScrollBarWidget(d->navigator, Qt::AlignLeft);
    }
    if (d->navigator) {
        d->navigator->setVisible(on);
        d->navigator->updateButtons();
    }
    // A shown navigator keeps the bar on; otherwise auto width decides.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : (m_autoWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded));
}

GridNavigator *GridTableView::navigator()
{
    // Made hidden on first request, so callers can set its buttons before it shows.
    if (!d->navigator) {
        d->navigator = new GridNavigator(this);
        addScrollBarWidget(d->navigator, Qt::AlignLeft);
        d->navigator->hide();
    }
    return d->navigator;
}

// --- filter

void GridTableView::setFilterColumn(GridColumn *c)
{
    // Null columns and columns of another view turn the filter off.
    d->filterColumn = c && c->view() == this ? c->index() : -1;
    d->proxy->filterColumn = d->filterColumn;
    d->proxy->refilter();
}

GridColumn *GridTableView::filterColumn() const { return column(d->filterColumn); }

void GridTableView::setFilterText(const QString &text)
{
    // The same text does not refilter.
    if (text == d->proxy->filterText)
        return;
    d->proxy->filterText = text;
    d->proxy->refilter();
    d->footerDirty = true;
    d->footer->update();
}

QString GridTableView::filterText() const { return d->proxy->filterText; }

// --- footer

void GridTableView::recomputeFooter() const
{
    // Runs only when dirty, then fills one value and one text per column.
    if (!d->footerDirty)
        return;
    d->footerDirty = false;
    const int n = columnCount();
    d->footerValues.assign(n, 0.0);
    d->footerTexts.assign(n, QString());
    const int rows = d->proxy->rowCount();
    // The inserting row is left out of every summary.
    const int inserting = d->model->insertingRow();
    for (int i = 0; i < n; ++i) {
        GridColumn *c = m_columns[i].get();
        const SummaryKind kind = c->footerKind();
        if (kind == SummaryKind::None)
            continue;
        const QString &format = c->footerFormat();
        // Count counts rows, Null cells included, leaving out only the inserting row.
        if (kind == SummaryKind::Count) {
            int count = 0;
            for (int r = 0; r < rows; ++r)
                if (d->proxy->mapToSource(d->proxy->index(r, i)).row() != inserting)
                    ++count;
            d->footerValues[i] = count;
            // A format without a digit placeholder is shown as it stands, e.g. 'rows' shows
            // 'rows'; an empty format shows the bare number.
            if (!hasDigitPlaceholder(format))
                d->footerTexts[i] = format.isEmpty() ? QString::number(count) : format;
            else
                d->footerTexts[i] = FormatFloat(format, count);
            continue;
        }
        // Sums of fixed-point values stay exact; other numbers add as floating point.
        Currency csum;
        // fsum adds every counted value; mn and mx start from the first counted value, so a column
        // with none shows 0.
        double fsum = 0, mn = 0, mx = 0;
        bool exact = true;
        int count = 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex s = d->proxy->mapToSource(d->proxy->index(r, i));
            if (s.row() == inserting)
                continue;
            const Variant v = d->model->value(s.row(), i);
            if (v.isEmptyOrNull())
                continue;
            double x = 0;
            // R8 values and BCD values past 4 decimal places make the sum inexact; other numeric
            // kinds also add into csum.
            if (numericKind(v.type())) {
                x = v.toDouble();
                if (v.type() == VarType::R8 || (v.type() == VarType::Bcd && v.toBcd().scale() > 4))
                    exact = false;
                else
                    csum += v.toCurrency();
            } else if (v.type() == VarType::BStr && TryStrToFloat(v.toString(), x)) {
                exact = false;
            } else {
                // Dates, booleans and unparsable text are skipped and not counted, so Average
                // divides by the numeric cells only.
                continue;
            }
            fsum += x;
            mn = count == 0 ? x : std::min(mn, x);
            mx = count == 0 ? x : std::max(mx, x);
            ++count;
        }
        double value = 0;
        switch (kind) {
        // Example: Cy values 1.10 and 2.20 sum exactly in csum; one R8 among them makes Sum the
        // double fsum.
        case SummaryKind::Sum: value = exact ? csum.toDouble() : fsum; break;
        case SummaryKind::Min: value = mn; break;
        case SummaryKind::Max: value = mx; break;
        // The average of no values is 0.
        case SummaryKind::Average: value = count ? fsum / count : 0; break;
        default: break;
        }
        d->footerValues[i] = value;
        // An exact sum is shown in currency form; every other result as a float.
        if (kind == SummaryKind::Sum && exact)
            d->footerTexts[i] = format.isEmpty() ? CurrToStr(csum)
                                                 : (hasDigitPlaceholder(format) ? FormatCurr(format, csum) : format);
        else
            d->footerTexts[i] = format.isEmpty() ? FloatToStr(value)
                                                 : (hasDigitPlaceholder(format) ? FormatFloat(format, value) : format);
    }
    // footerChanged fires after every recompute, also when no column has a summary.
    const_cast<GridTableView *>(this)->footerChanged();
}

QString GridColumn::footerText() const
{
    // Reading a text triggers the lazy recompute; a column outside the view gives an empty text.
    m_view->recomputeFooter();
    const int i = index();
    return i >= 0 && i < int(m_view->d->footerTexts.size()) ? m_view->d->footerTexts[i] : QString();
}

double GridColumn::footerValue() const
{
    // Reading a value triggers the lazy recompute; a column outside the view gives 0.
    m_view->recomputeFooter();
    const int i = index();
    return i >= 0 && i < int(m_view->d->footerValues.size()) ? m_view->d->footerValues[i] : 0.0;
}

QRect GridTableView::footerCellRect(int col) const
{
    // A hidden footer or a bad index gives an empty rect.
    if (!d->footerVisible || col < 0 || col >= columnCount())
        return QRect();
    const QRect f = d->footer->geometry();
    // In view coordinates: the section's span at the footer's height.
    return QRect(viewport()->x() + horizontalHeader()->sectionViewportPosition(col), f.y(),
                 horizontalHeader()->sectionSize(col), f.height());
}

QWidget *GridTableView::footerWidget() const { return d->footer; }

void GridTableView::updateGeometries()
{
    QTableView::updateGeometries();
    // The footer reserves a bottom viewport margin of a line plus 10 px, or none when hidden.
    const int fh = d->footerVisible ? fontMetrics().height() + 10 : 0;
    const QMargins m = viewportMargins();
    // The margins are reset only when that height changes.
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    if (d->footerVisible) {
        const QRect vp = viewport()->geometry();
        // The footer lies in the margin just under the viewport, spanning the view inside its
        // frame.
        d->footer->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth()
                               - (verticalScrollBar()->isVisible() ? 0 : 0), fh);
        // Raised so it stays above its siblings in the view.
        d->footer->raise();
    }
    fitColumns();
}

void GridTableView::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // Widths are refitted to the new viewport width.
    fitColumns();
}

// --- commands

bool GridTableView::cellEditable(const QModelIndex &index) const
{
    GridColumn *c = column(index.column());
    ClientDataSet *ds = dataSet();
    // A cell edits only with editing on, an editable column, and an open data set.
    if (!m_editing || !c || !c->editable() || !ds || !ds->active())
        return false;
    DataSource *src = dataSource();
    const int rec = recordOfRow(index.row());
    // Buffered: the inserting row, or the record already in edit; without autoEdit only these
    // accept edits.
    const bool buffered = rec < 0 || (ds->state() == DataSetState::Edit && rec == ds->currentRow());
    if (src && !src->autoEdit() && !buffered)
        return false;
    EditRepositoryItem *item = c->propertiesForEdit(index.row());
    // A read-only edit item also blocks editing.
    return !(item && item->readOnly());
}

bool GridTableView::writeCell(const QModelIndex &index, const Variant &v)
{
    const QModelIndex s = sourceIndex(index);
    // A cell with no source index counts as written.
    if (!s.isValid())
        return true;
    // false when the model's write failed inside guard, which the delegate treats as a refusal.
    return Application::instance().guard([&] { d->model->setValue(s.row(), s.column(), v); });
}

bool GridTableView::deleteFocusedRow()
{
    ClientDataSet *ds = dataSet();
    const int row = focusedRowIndex();
    if (!ds || !ds->active() || row < 0)
        return false;
    const int rec = recordOfRow(row);
    if (rec < 0) {
        // The row being inserted is dropped, not deleted.
        ds->cancel();
        return true;
    }
    // Declining the confirmation returns false and deletes nothing.
    if (m_deleteConfirm && !Dialogs::current().confirm(this, QStringLiteral("Delete record?")))
        return false;
    // The table moves to the record first, so deleteRecord removes the focused row.
    ds->setRecNo(rec + 1);
    ds->deleteRecord();
    return true;
}

void GridTableView::appendRecord()
{
    ClientDataSet *ds = dataSet();
    // Does nothing unless inserting is allowed and the table is open.
    if (!ds || !ds->active() || !m_inserting)
        return;
    ds->append();
    focusInsertingRow();
}

void GridTableView::moveToNextCell()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    QHeaderView *h = horizontalHeader();
    // Next shown column in visual order along the row.
    for (int v = h->visualIndex(cur.column()) + 1; v < h->count(); ++v) {
        const int i = h->logicalIndex(v);
        if (!isColumnHidden(i)) {
            setCurrentIndex(d->proxy->index(cur.row(), i));
            return;
        }
    }
    // At a row's end the focus goes to the first shown column of the next row when cycling is on;
    // otherwise it stays.
    if (m_cycleCells && cur.row() + 1 < rowCount()) {
        const int first = firstVisibleColumn();
        if (first >= 0)
            setCurrentIndex(d->proxy->index(cur.row() + 1, first));
    }
}

bool GridTableView::commitOpenEditor()
{
    QWidget *w = QApplication::focusWidget();
    // Climbs from the focus widget to a direct child of the viewport, where an open editor sits.
    while (w && w->parentWidget() != viewport())
        w = w->parentWidget();
    if (!w)
        return true;
    commitData(w);
    // true when no editor had the focus or its value was taken; a refused value gives false.
    return !w->property(kRefused).toBool();
}

void GridTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Also while its value is being written: the box of a refusal takes the
    // focus from the editor, and the editor must outlast that.
    if (editor && hint != QAbstractItemDelegate::RevertModelCache
        && (editor->property(kRefused).toBool() || editor->property(kWriting).toBool())) {
        editor->setFocus();
        return;
    }
    // Enter in an editor with enter-next-cell closes it without the hint, then moves to the next
    // cell.
    if (hint == QAbstractItemDelegate::SubmitModelCache && m_enterNextCell) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveToNextCell();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

bool GridTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Every trigger passes cellEditable first, including the direct edit calls in the key and
    // mouse handlers.
    if (!cellEditable(index))
        return false;
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        // A typed character goes to the incremental search, not an editor,
        // when the column is read only; in an editable column it starts editing.
        auto *k = static_cast<QKeyEvent *>(event);
        // Keys with no printable text, such as arrows and function keys, do not open an editor.
        if (k->text().isEmpty() || !k->text().at(0).isPrint())
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void GridTableView::keyboardSearch(const QString &search)
{
    // Incremental search runs only when enabled.
    if (m_incSearch)
        QTableView::keyboardSearch(search);
}

void GridTableView::keyPressEvent(QKeyEvent *e)
{
    const QModelIndex cur = currentIndex();
    // Enter outside an editor moves to the next cell.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_enterNextCell && state() != EditingState) {
        moveToNextCell();
        e->accept();
        return;
    }
    // Ctrl+Delete deletes the focused row when deleting is allowed; a failure stays inside guard.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) && m_deleting) {
        Application::instance().guard([this] { deleteFocusedRow(); });
        e->accept();
        return;
    }
    // Escape outside an editor cancels the table's edit or insert; in browse state it goes to the
    // base.
    if (e->key() == Qt::Key_Escape && state() != EditingState) {
        if (ClientDataSet *ds = dataSet(); ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)) {
            Application::instance().guard([ds] { ds->cancel(); });
            e->accept();
            return;
        }
    }
    // Space on an editable cell lets an item that takes clicks, such as the check box, write its
    // new value without an editor.
    if (e->key() == Qt::Key_Space && cur.isValid() && cellEditable(cur) && state() != EditingState) {
        GridColumn *c = column(cur.column());
        Variant nv;
        if (EditRepositoryItem *item = c->propertiesForEdit(cur.row()); item && item->clickValue(value(cur.row(), cur.column()), nv)) {
            writeCell(cur, nv);
            e->accept();
            return;
        }
    }
    // Alt+Down outside an editor opens the cell's editor.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier) && cur.isValid() && state() != EditingState) {
        QTableView::edit(cur);
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GridTableView::mousePressEvent(QMouseEvent *e)
{
    // The index is taken before the base handler runs, so the clicked cell is known.
    const QModelIndex idx = indexAt(e->position().toPoint());
    QTableView::mousePressEvent(e);
    // Only plain left clicks go on; Shift and Ctrl clicks only select.
    if (e->button() != Qt::LeftButton || !idx.isValid() || (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    if (!cellEditable(idx))
        return;
    GridColumn *c = column(idx.column());
    Variant nv;
    EditRepositoryItem *item = c->propertiesForEdit(idx.row());
    // An item that takes clicks writes its new value at once, without an editor.
    if (item && item->clickValue(value(idx.row(), idx.column()), nv)) {
        writeCell(idx, nv);
        return;
    }
    // Checked after the base handler has moved the focus to the clicked cell, so with immediate
    // editor on even the first click on a cell opens it.
    if (d->immediateEditor && currentIndex() == idx && state() != EditingState)
        QTableView::edit(idx);
}

void GridTableView::contextMenuEvent(QContextMenuEvent *e)
{
    // A popup menu, when set, replaces the default context handling.
    if (m_popupMenu) {
        m_popupMenu->exec(e->globalPos());
        e->accept();
        return;
    }
    QTableView::contextMenuEvent(e);
}

void GridTableView::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    // focusEntered is emitted after the base has taken the focus.
    emit focusEntered();
}

QString GridTableView::cellHintAt(const QPoint &pos) const
{
    // The hint is the whole value text when the cell shows other text, else the shown text when it
    // does not fit, else nothing.
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid())
        return QString();
    GridColumn *c = column(idx.column());
    const QString whole = DataSetModel::variantText(value(idx.row(), idx.column()));
    const QString shown = displayText(idx.row(), idx.column());
    if (c && c->propertiesForRow(idx.row()) && shown.isEmpty())
        return QString();   // drawn, not written (a check box)
    const QRect r = visualRect(idx);
    // room is the cell width less the focus frame margin plus 1 px on each side.
    const int room = r.width() - 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // A cell whose shown text differs from its value text hints the value text, fit or not.
    if (shown != whole && !whole.isEmpty())
        return whole;
    if (fontMetrics().horizontalAdvance(shown) > room)
        return shown;
    return QString();
}

bool GridTableView::viewportEvent(QEvent *e)
{
    // Tooltips are handled wholly here; an empty hint, or hints turned off, hides any tip.
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const QString hint = m_cellHints ? cellHintAt(he->pos()) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), hint, viewport(), visualRect(indexAt(he->pos())));
        return true;
    }
    return QTableView::viewportEvent(e);
}

void GridTableView::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // Only Vertical and Horizontal are drawn here; Both uses Qt's grid.
    if (m_gridLines != GridLines::Vertical && m_gridLines != GridLines::Horizontal)
        return;
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Midlight)));
    const int rows = rowCount();
    // Lines stop at the last row's bottom, or the viewport's bottom if that is higher.
    const int bottom = rows > 0 ? std::min(viewport()->height(), rowViewportPosition(rows - 1) + rowHeight(rows - 1)) : 0;
    if (m_gridLines == GridLines::Vertical) {
        QHeaderView *h = horizontalHeader();
        for (int i = 0; i < columnCount(); ++i) {
            if (isColumnHidden(i))
                continue;
            // Each vertical line runs on a shown section's last pixel column.
            const int x = h->sectionViewportPosition(i) + h->sectionSize(i) - 1;
            p.drawLine(x, 0, x, bottom);
        }
    } else {
        // From the first row in view down, stopping once a line would fall below the viewport.
        for (int r = rowAt(0); r >= 0 && r < rows; ++r) {
            const int y = rowViewportPosition(r) + rowHeight(r) - 1;
            if (y > viewport()->height())
                break;
            p.drawLine(0, y, viewport()->width(), y);
        }
    }
}

// ---------------------------------------------------------------- navigator

namespace {

// One navigator button: its id, text glyph, tooltip and whether it shows by default.
struct ButtonInfo {
    NavigatorButton id;
    const char *glyph;
    const char *hint;
    bool shown;
};

// button() indexes m_buttons by the enum's value, so these entries must stay in NavigatorButton's
// order.
const ButtonInfo kButtons[] = {
    {NavigatorButton::First, "|\u25C0", "First", true},
    {NavigatorButton::PriorPage, "\u25C0\u25C0", "Prior Page", false},
    {NavigatorButton::Prior, "\u25C0", "Prior", true},
    {NavigatorButton::Next, "\u25B6", "Next", true},
    {NavigatorButton::NextPage, "\u25B6\u25B6", "Next Page", false},
    {NavigatorButton::Last, "\u25B6|", "Last", true},
    {NavigatorButton::Insert, "\u2795", "Insert", false},
    {NavigatorButton::Append, "+", "Append", true},
    {NavigatorButton::Delete, "\u2212", "Delete", true},
    {NavigatorButton::Edit, "\u25B2", "Edit", true},
    {NavigatorButton::Post, "\u2714", "Post", true},
    {NavigatorButton::Cancel, "\u2716", "Cancel", true},
    {NavigatorButton::Refresh, "\u21BB", "Refresh", false},
};

} // namespace

// The parent defaults to the view.
GridNavigator::GridNavigator(GridTableView *view, QWidget *parent) : QWidget(parent ? parent : view), m_view(view)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (const ButtonInfo &b : kButtons) {
        auto *btn = new QToolButton(this);
        btn->setText(QString::fromUtf8(b.glyph));
        btn->setToolTip(QString::fromLatin1(b.hint));
        btn->setAutoRaise(true);
        // NoFocus keeps a click from taking the focus off the grid and its editor.
        btn->setFocusPolicy(Qt::NoFocus);
        btn->setVisible(b.shown);
        const NavigatorButton id = b.id;
        // Each button's click runs its action through click().
        connect(btn, &QToolButton::clicked, this, [this, id] { click(id); });
        lay->addWidget(btn);
        m_buttons.push_back(btn);
    }
}

QToolButton *GridNavigator::button(NavigatorButton b) const { return m_buttons[size_t(b)]; }

void GridNavigator::setButtonVisible(NavigatorButton b, bool on) { button(b)->setVisible(on); }

bool GridNavigator::buttonVisible(NavigatorButton b) const { return !button(b)->isHidden(); }

void GridNavigator::click(NavigatorButton b)
{
    // Each action runs inside guard, so a failure stops only that action; the buttons update
    // afterwards either way.
    Application::instance().guard([&] {
        ClientDataSet *ds = m_view->dataSet();
        if (!ds || !ds->active())
            return;
        // A page is the number of default-height rows that fit; e.g. a 200 px viewport with 20 px
        // rows gives 10.
        const int page = std::max(1, m_view->viewport()->height() / std::max(1, m_view->verticalHeader()->defaultSectionSize()));
        switch (b) {
        case NavigatorButton::First: ds->first(); break;
        case NavigatorButton::Prior: ds->prior(); break;
        case NavigatorButton::Next: ds->next(); break;
        case NavigatorButton::Last: ds->last(); break;
        // Page moves clamp to record 1 and to the record count.
        case NavigatorButton::PriorPage: ds->setRecNo(std::max(1, ds->recNo() - page)); break;
        case NavigatorButton::NextPage: ds->setRecNo(std::min(ds->recordCount(), ds->recNo() + page)); break;
        case NavigatorButton::Insert: ds->insert(); break;
        // Append and Delete go through the view, for its inserting rule, confirmation and focus of
        // the new row.
        case NavigatorButton::Append: m_view->appendRecord(); break;
        case NavigatorButton::Delete: m_view->deleteFocusedRow(); break;
        case NavigatorButton::Edit: ds->edit(); break;
        case NavigatorButton::Post: ds->post(); break;
        case NavigatorButton::Cancel: ds->cancel(); break;
        // Refresh calls checkBrowseMode on the table.
        case NavigatorButton::Refresh: ds->checkBrowseMode(); break;
        }
    });
    updateButtons();
}

void GridNavigator::updateButtons()
{
    ClientDataSet *ds = m_view->dataSet();
    const bool open = ds && ds->active();
    // Edit or insert state enables Post and Cancel and disables Edit.
    const bool editing = open && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
    const bool empty = !open || ds->recordCount() == 0;
    // recNo counts from 1; an empty or closed table counts as both first and last, which disables
    // every move.
    const bool atFirst = empty || ds->recNo() <= 1;
    const bool atLast = empty || ds->recNo() >= ds->recordCount();
    button(NavigatorButton::First)->setEnabled(!atFirst);
    button(NavigatorButton::PriorPage)->setEnabled(!atFirst);
    button(NavigatorButton::Prior)->setEnabled(!atFirst);
    button(NavigatorButton::Next)->setEnabled(!atLast);
    button(NavigatorButton::NextPage)->setEnabled(!atLast);
    button(NavigatorButton::Last)->setEnabled(!atLast);
    button(NavigatorButton::Insert)->setEnabled(open);
    button(NavigatorButton::Append)->setEnabled(open);
    button(NavigatorButton::Delete)->setEnabled(open && !empty);
    button(NavigatorButton::Edit)->setEnabled(open && !empty && !editing);
    button(NavigatorButton::Post)->setEnabled(editing);
    button(NavigatorButton::Cancel)->setEnabled(editing);
    button(NavigatorButton::Refresh)->setEnabled(open);
}

} // namespace plat::ui
