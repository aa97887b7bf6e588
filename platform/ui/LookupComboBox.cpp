/*
 * A lookup editor: the user picks a record from another table, and it keeps that record's key
 * value while the line shows its list-field text. A trailing action on a line edit opens a pop-up
 * frame holding a GridTableView copied from the properties' view. Typing in the line filters the
 * pop-up by its list column. Enter or a click in the pop-up takes the row's first key field value
 * through take(). setEditValue() sets a value from outside; take() records a user choice and sets
 * modified(). LookupComboBoxItem builds one of these as a grid cell's editor and reports a chosen
 * value to the grid at once.
 */
#include "platform/ui/LookupComboBox.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridTableView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

namespace plat::ui {

namespace {

// Only the first of several ';'-separated key field names is used for lookups, e.g. "Id; Code"
// gives "Id".
QString firstName(const QString &names)
{
    return names.section(QLatin1Char(';'), 0, 0).trimmed();
}

} // namespace

GridColumn *LookupComboBoxProperties::listFieldItem() const
{
    // Finds the column case-insensitively in the properties' view; nullptr without a view or when
    // no column shows that field.
    return m_view ? m_view->getColumnByFieldName(m_listFieldName) : nullptr;
}

void LookupComboBoxProperties::setListFieldItem(GridColumn *column)
{
    // Only the field name is kept; a null column clears it.
    m_listFieldName = column ? column->fieldName() : QString();
}

LookupComboBox::LookupComboBox(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_edit = new QLineEdit(this);
    lay->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    // The filter handles Alt+Down, F4, Enter and focus-out on the line.
    m_edit->installEventFilter(this);
    // The drop-down button sits inside the edit's frame, as a combo box's does.
    QPixmap arrow(12, 12);
    // The transparent fill leaves only the triangle, drawn in the palette's text colour at
    // construction.
    arrow.fill(Qt::transparent);
    {
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Text));
        const QPointF tri[3] = {QPointF(2.5, 4.5), QPointF(9.5, 4.5), QPointF(6, 8.5)};
        p.drawPolygon(tri, 3);
    }
    m_button = m_edit->addAction(QIcon(arrow), QLineEdit::TrailingPosition);
    m_button->setToolTip(QString());
    // The action toggles the pop-up.
    connect(m_button, &QAction::triggered, this, [this] {
        if (droppedDown())
            closeUp();
        else
            dropDown();
    });
    // m_settingText also guards textEdited, so text written by this class never filters the list.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) { textEdited(t); });
}

LookupComboBox::~LookupComboBox()
{
    disconnect(m_tableLink);
}

void LookupComboBox::setProperties(const LookupComboBoxProperties &p)
{
    // A new view or list field may mean another table and another shown text, so both are
    // refreshed.
    m_props = p;
    watchTable();
    showValueText();
}

ClientDataSet *LookupComboBox::table() const
{
    GridTableView *v = m_props.view();
    return v ? v->dataSet() : nullptr;
}

// A reload of the list shows at once in the edit line.
void LookupComboBox::watchTable()
{
    ClientDataSet *ds = table();
    // For the same table nothing changes; otherwise the old table's dataReset connection is
    // dropped before the new one is made.
    if (ds == m_watched)
        return;
    disconnect(m_tableLink);
    m_watched = ds;
    if (ds)
        m_tableLink = connect(ds, &ClientDataSet::dataReset, this, [this] { showValueText(); });
}

int LookupComboBox::findRecord(const QString &fieldName, const QString &text) const
{
    ClientDataSet *ds = table();
    // Scans every record linearly, comparing the field's display text ignoring case. It returns
    // the first match's 0-based record, or -1 when the table is closed, its controls are disabled
    // or the field is missing.
    if (!ds || !ds->active() || ds->controlsDisabled())
        return -1;
    Field *f = ds->findField(fieldName);
    if (!f)
        return -1;
    for (int r = 0; r < ds->recordCount(); ++r)
        if (DataSetModel::variantText(ds->valueAt(r, f->index())).compare(text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

void LookupComboBox::showValueText()
{
    watchTable();
    // The value's own text stays unless a record's first key field text matches it. It also stays
    // when the value is empty, either name is empty, or key and list name the same field, where
    // the key text already is the list text.
    QString text = DataSetModel::variantText(m_value);
    const QString key = firstName(m_props.keyFieldNames());
    const QString list = m_props.listFieldName();
    if (!m_value.isEmptyOrNull() && !key.isEmpty() && !list.isEmpty() && key.compare(list, Qt::CaseInsensitive) != 0) {
        const int rec = findRecord(key, text);
        ClientDataSet *ds = table();
        if (rec >= 0)
            if (Field *f = ds->findField(list))
                text = DataSetModel::variantText(ds->valueAt(rec, f->index()));
    }
    // Tells textEdited that this change is not the user's.
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
}

void LookupComboBox::setEditValue(const Variant &v)
{
    // Setting from outside clears modified(); editValueChanged only fires when the value differs
    // by ==.
    const bool changed = !(v == m_value);
    m_value = v;
    m_modified = false;
    showValueText();
    if (changed)
        emit editValueChanged();
}

QString LookupComboBox::text() const { return m_edit->text(); }

bool LookupComboBox::droppedDown() const { return m_popup && m_popup->isVisible(); }

GridTableView *LookupComboBox::popupView() const { return m_popupView; }

void LookupComboBox::ensurePopup()
{
    GridTableView *def = m_props.view();
    if (!def)
        return;
    // The pop-up is built once, lazily, as a Qt::Popup child of this widget, with filters on the
    // view and its viewport for the keys handled in eventFilter.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        static_cast<QFrame *>(m_popup)->setFrameShape(QFrame::Box);
        auto *lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(1, 1, 1, 1);
        lay->setSpacing(0);
        m_popupView = new GridTableView(m_popup);
        lay->addWidget(m_popupView, 1);
        m_grip = new QSizeGrip(m_popup);
        lay->addWidget(m_grip, 0, Qt::AlignRight | Qt::AlignBottom);
        m_popupView->installEventFilter(this);
        m_popupView->viewport()->installEventFilter(this);
        connect(m_popupView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { chooseRow(i.row()); });
    }
    // assignDefinition runs again only when the source view's definition revision or data source
    // has changed since the last copy.
    if (m_popupRevision != def->definitionRevision() || m_popupView->dataSource() != def->dataSource()) {
        m_popupView->assignDefinition(*def);
        m_popupRevision = def->definitionRevision();
    }
    // The pop-up only shows rows: it neither edits nor moves the shared table.
    m_popupView->setSyncCursor(false);
    m_popupView->setEditing(false);
    m_popupView->setMultiSelect(false);
    m_popupView->setIncrementalSearch(false);
    m_popupView->setFocusPolicy(Qt::StrongFocus);
    // The filter column is the pop-up's column for the list field, nullptr when there is none.
    m_popupView->setFilterColumn(m_popupView->getColumnByFieldName(m_props.listFieldName()));
    m_grip->setVisible(m_props.dropDownSizeable());
}

void LookupComboBox::dropDown()
{
    ensurePopup();
    if (!m_popup)
        return;
    // Opening afresh shows every row; a repeat call while open keeps the typed filter.
    if (!droppedDown())
        m_popupView->setFilterText(QString());
    const int rowH = m_popupView->verticalHeader()->defaultSectionSize();
    const int rows = std::max(1, m_props.dropDownRows());
    // Header, rows, both frame sides, plus 2 for the layout's 1-pixel margins. For example, a
    // header of 24, 8 rows of 22 and a frame of 1 give 24 + 176 + 2 + 2 = 204.
    int h = m_popupView->horizontalHeader()->sizeHint().height() + rows * rowH + 2 * m_popupView->frameWidth() + 2;
    if (m_popupView->footerVisible())
        h += m_popupView->fontMetrics().height() + 10;
    if (m_props.dropDownSizeable())
        h += m_grip->sizeHint().height();
    const int w = m_props.dropDownWidth() > 0 ? m_props.dropDownWidth() : width();
    // An open, sizeable pop-up keeps the size the user gave it.
    if (!m_popup->isVisible() || !m_props.dropDownSizeable())
        m_popup->resize(w, h);
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // If the bottom would leave the screen's available area, the pop-up goes above the widget.
        // x is clamped inside; when the pop-up is wider than the screen, the left edge wins.
        if (pos.y() + m_popup->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        pos.setX(std::max(avail.left(), std::min(pos.x(), avail.right() - m_popup->width())));
    }
    m_popup->move(pos);
    m_popup->show();
    const int row = findRowByKey(m_value);
    // Focuses the value's row, or the first row when the key is not found or the filter hides it.
    m_popupView->setFocusedRow(row >= 0 ? row : 0);
    m_popupView->setFocus();
}

void LookupComboBox::closeUp()
{
    if (!m_popup)
        return;
    m_popup->hide();
    // Clearing the filter means the next opening lists all rows.
    if (m_popupView)
        m_popupView->setFilterText(QString());
    m_edit->setFocus();
}

int LookupComboBox::findRowByKey(const Variant &key) const
{
    if (!m_popupView || key.isEmptyOrNull())
        return -1;
    const int rec = findRecord(firstName(m_props.keyFieldNames()), DataSetModel::variantText(key));
    // Maps key to record to pop-up row; -1 when the view hides the record.
    return rec < 0 ? -1 : m_popupView->rowOfRecord(rec);
}

void LookupComboBox::take(const Variant &key, const QString &text)
{
    const bool changed = !(key == m_value);
    m_value = key;
    // Unlike setEditValue, a user choice marks the editor modified. valueChosen fires even when
    // the same value is chosen again.
    m_modified = true;
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
    if (changed)
        emit editValueChanged();
    emit valueChosen();
}

void LookupComboBox::chooseRow(int row)
{
    // Out-of-range rows are ignored, e.g. Enter when no row is focused (-1).
    if (!m_popupView || row < 0 || row >= m_popupView->rowCount())
        return;
    ClientDataSet *ds = m_popupView->dataSet();
    const int rec = m_popupView->recordOfRow(row);
    Field *keyField = ds ? ds->findField(firstName(m_props.keyFieldNames())) : nullptr;
    // Nothing is taken for a row without a record (the inserting row) or without a key field.
    if (!keyField || rec < 0)
        return;
    const Variant key = ds->valueAt(rec, keyField->index());
    QString text = DataSetModel::variantText(key);
    if (Field *list = ds->findField(m_props.listFieldName()))
        text = DataSetModel::variantText(ds->valueAt(rec, list->index()));
    // The pop-up is hidden and focus is back in the line before the value signals fire.
    closeUp();
    take(key, text);
}

void LookupComboBox::textEdited(const QString &t)
{
    if (m_settingText)
        return;
    if (!droppedDown())
        dropDown();
    if (!m_popupView)
        return;
    // Each keystroke narrows the list to rows whose list text starts with the typed text, and
    // focuses the first one so Enter takes it.
    m_popupView->setFilterText(t);
    if (m_popupView->rowCount() > 0)
        m_popupView->setFocusedRow(0);
}

// Typed text that was not chosen from the list: empty text clears the value,
// a text that is a row's list text takes that row, anything else goes back.
void LookupComboBox::acceptText()
{
    const QString t = m_edit->text();
    // Text equal to the value's own text needs nothing. While the list is open, the choice is left
    // to it.
    if (t == DataSetModel::variantText(m_value) || droppedDown())
        return;
    if (t.isEmpty()) {
        take(Variant::null(), QString());
        return;
    }
    // Matching ignores case, and the row's own list text is shown. For example, "paris" typed
    // against a row "Paris" takes its key and shows "Paris".
    const int rec = findRecord(m_props.listFieldName(), t);
    ClientDataSet *ds = table();
    Field *keyField = ds ? ds->findField(firstName(m_props.keyFieldNames())) : nullptr;
    if (rec >= 0 && keyField) {
        const Variant key = ds->valueAt(rec, keyField->index());
        Field *list = ds->findField(m_props.listFieldName());
        take(key, list ? DataSetModel::variantText(ds->valueAt(rec, list->index())) : DataSetModel::variantText(key));
        return;
    }
    // With no match the typed text is dropped and the value's text is shown again.
    showValueText();
}

bool LookupComboBox::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edit) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4) {
                dropDown();
                return true;
            }
            // Enter is not consumed, so the line and the grid still get it after the text is
            // accepted.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                acceptText();
                return false;
            }
        } else if (e->type() == QEvent::FocusOut) {
            QWidget *w = QApplication::focusWidget();
            bool inside = false;
            // Focus that moved to a widget inside this one (e.g. the pop-up) is not a leave.
            for (QWidget *p = w; p; p = p->parentWidget())
                inside = inside || p == this;
            if (!inside && !droppedDown()) {
                acceptText();
                // The grid's delegate watches the editor, not its line.
                QFocusEvent out(QEvent::FocusOut, static_cast<QFocusEvent *>(e)->reason());
                QApplication::sendEvent(this, &out);
            }
        }
        return QWidget::eventFilter(o, e);
    }
    if (m_popupView && (o == m_popupView || o == m_popupView->viewport()) && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter takes the focused row; -1 is ignored by chooseRow.
            chooseRow(m_popupView->focusedRowIndex());
            return true;
        case Qt::Key_Escape:
            closeUp();
            // Escape also throws away the typed filter text by showing the value's text again.
            showValueText();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Navigation keys stay with the view to move its focused row.
            return false;
        case Qt::Key_F4:
            closeUp();
            return true;
        default:
            // Typing goes on in the edit line while the list is down.
            if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete
                || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
                // The line's textEdited then re-filters the list.
                QApplication::sendEvent(m_edit, e);
                return true;
            }
            return false;
        }
    }
    return QWidget::eventFilter(o, e);
}

void LookupComboBox::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
}

QSize LookupComboBox::sizeHint() const
{
    return m_edit->sizeHint();
}

// ---------------------------------------------------------------- column editor

QWidget *LookupComboBoxItem::createEditor(QWidget *parent) const
{
    // Each cell editor gets its own copy of the properties and a frameless line to fit the cell.
    auto *e = new LookupComboBox(parent);
    e->setProperties(m_props);
    e->lineEdit()->setFrame(false);
    // A choice in the pop-up reaches the grid at once as valueEdited; createEditor is const, hence
    // the const_cast.
    connect(e, &LookupComboBox::valueChosen, e, [this, e] { emit const_cast<LookupComboBoxItem *>(this)->valueEdited(e); });
    return e;
}

void LookupComboBoxItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    auto *e = static_cast<LookupComboBox *>(editor);
    // Blocks editValueChanged while the grid loads the cell's value into the editor.
    QSignalBlocker block(e);
    e->setEditValue(v);
}

Variant LookupComboBoxItem::editorValue(QWidget *editor) const { return static_cast<LookupComboBox *>(editor)->editValue(); }
// True only after a user choice through take(), until the next setEditValue().
bool LookupComboBoxItem::editorModified(QWidget *editor) const { return static_cast<LookupComboBox *>(editor)->modified(); }

} // namespace plat::ui
