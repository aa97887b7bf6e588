/*
 * Presents a ClientDataSet as a Qt table model, turning the table's reset, insert, remove,
 * row-change and state signals into model notifications. attach() wires those signals, and
 * readStructure() derives the column-to-field map and the row count that every read goes through.
 * While the table reports an insert or removal, shiftFirst and shiftCount remap model rows to
 * table records between the begin and end calls, so views see the old layout until the count
 * changes. An extra row after the table rows stands for the record being inserted. That row and
 * the edited current row read and write the field buffer instead of stored values.
 */
#include "platform/ui/DataSetModel.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/ui/Application.h"

#include <QMetaObject>
#include <cmath>
#include <vector>

namespace plat::ui {

struct DataSetModel::Impl {
    QPointer<DataSource> source;
    QPointer<ClientDataSet> ds;
    QStringList columns;
    std::vector<int> fieldIndex;       // per model column, -1 when missing
    int tableRows = 0;                 // rows announced for the table
    bool inserting = false;            // the extra row at the end is announced
    // The table reports rows after it changed them; between the begin and end
    // of their announcement the model still shows the rows as they were.
    int shiftFirst = -1;               // first row of the change
    int shiftCount = 0;                // > 0 rows inserted, < 0 rows removed
    // Connections to the current table, cut whenever another table is attached.
    std::vector<QMetaObject::Connection> links;
    QMetaObject::Connection sourceLink;
};

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent), d(new Impl)
{
    qRegisterMetaType<plat::Variant>();
}

DataSetModel::~DataSetModel()
{
    // The connections are cut before d is freed, because the base class destructors that would
    // otherwise sever them run only after this body.
    for (auto &c : d->links)
        disconnect(c);
    disconnect(d->sourceLink);
    delete d;
}

DataSource *DataSetModel::dataSource() const { return d->source; }
ClientDataSet *DataSetModel::dataSet() const { return d->ds; }

void DataSetModel::setDataSource(DataSource *source)
{
    disconnect(d->sourceLink);
    d->source = source;
    if (source)
        d->sourceLink = connect(source, &DataSource::dataSetChanged, this, [this](ClientDataSet *ds) { attach(ds); });
    attach(source ? source->dataSet() : nullptr);
}

void DataSetModel::setDataSet(ClientDataSet *dataSet)
{
    disconnect(d->sourceLink);
    d->source = nullptr;
    attach(dataSet);
}

void DataSetModel::attach(ClientDataSet *ds)
{
    beginResetModel();
    for (auto &c : d->links)
        disconnect(c);
    d->links.clear();
    d->ds = ds;
    if (ds) {
        d->links.push_back(connect(ds, &ClientDataSet::dataReset, this, &DataSetModel::onReset));
        d->links.push_back(connect(ds, &ClientDataSet::rowsInserted, this, &DataSetModel::onInserted));
        d->links.push_back(connect(ds, &ClientDataSet::rowsRemoved, this, &DataSetModel::onRemoved));
        d->links.push_back(connect(ds, &ClientDataSet::rowChanged, this, &DataSetModel::onChanged));
        d->links.push_back(connect(ds, &ClientDataSet::stateChanged, this, &DataSetModel::onState));
        // When the table is destroyed, the model resets to empty.
        d->links.push_back(connect(ds, &QObject::destroyed, this, [this] { attach(nullptr); }));
    }
    readStructure();
    endResetModel();
}

void DataSetModel::readStructure()
{
    ClientDataSet *ds = d->ds;
    const bool open = ds && ds->active();
    d->fieldIndex.clear();
    // Without chosen columns, every field shows in field order. With columns ["Name","Age"] over
    // fields Id, Age and Name, the map is [2, 1], and a name the table lacks maps to -1.
    if (d->columns.isEmpty()) {
        for (int i = 0; open && i < ds->fieldCount(); ++i)
            d->fieldIndex.push_back(i);
    } else {
        for (const QString &name : d->columns) {
            Field *f = open ? ds->findField(name) : nullptr;
            d->fieldIndex.push_back(f ? f->index() : -1);
        }
    }
    // A closed or missing table gives no rows, but named columns still count, each mapped to -1.
    d->tableRows = open ? ds->recordCount() : 0;
    d->inserting = open && ds->state() == DataSetState::Insert;
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    d->columns = fieldNames;
    readStructure();
    endResetModel();
}

QStringList DataSetModel::columns() const { return d->columns; }

int DataSetModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < int(d->fieldIndex.size()) ? d->fieldIndex[column] : -1;
}

int DataSetModel::columnOfField(const QString &fieldName) const
{
    // With no chosen columns, the column number equals the field index.
    if (d->columns.isEmpty()) {
        Field *f = d->ds && d->ds->active() ? d->ds->findField(fieldName) : nullptr;
        return f ? f->index() : -1;
    }
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSetModel::recordOfRow(int row) const
{
    // Model rows and table records match one to one; the extra inserting row, at tableRows, maps
    // to -1.
    return row >= 0 && row < d->tableRows ? row : -1;
}

int DataSetModel::rowOfRecord(int record) const
{
    return record >= 0 && record < d->tableRows ? record : -1;
}

int DataSetModel::insertingRow() const
{
    return d->inserting ? d->tableRows : -1;
}

// The table's bound controls are suspended: it reports nothing now and
// resets its views when they resume, so the rows it holds may differ from
// the ones announced; nothing is read from it until then.
bool DataSetModel::readable(int row, int column) const
{
    return d->ds && d->ds->active() && !d->ds->controlsDisabled() && row >= 0 && row < rowCount()
        && fieldIndexOfColumn(column) >= 0;
}

Variant DataSetModel::value(int row, int column) const
{
    if (!readable(row, column))
        return Variant::null();
    ClientDataSet *ds = d->ds;
    const int fi = fieldIndexOfColumn(column);
    // The record being inserted and the edited current row show their field buffers, not the
    // stored values.
    const bool buffered = (d->inserting && row == d->tableRows)
        || (ds->state() == DataSetState::Edit && row == ds->currentRow());
    if (buffered)
        return ds->fields(fi)->value();
    int rec = row;
    // This remaps rows during an announcement. After rows 2 and 3 were removed (shiftCount -2),
    // model rows 2 and 3 read Null and model row 4 reads record 2. After two rows were inserted at
    // 2, model row 2 reads record 4.
    if (d->shiftFirst >= 0 && row >= d->shiftFirst) {
        if (d->shiftCount < 0 && row < d->shiftFirst - d->shiftCount)
            return Variant::null();   // already gone from the table
        rec = row + d->shiftCount;
    }
    if (rec < 0 || rec >= ds->recordCount())
        return Variant::null();
    return ds->valueAt(rec, fi);
}

void DataSetModel::setValue(int row, int column, const Variant &v)
{
    ClientDataSet *ds = d->ds;
    const int fi = fieldIndexOfColumn(column);
    if (!ds || fi < 0 || row < 0 || row >= rowCount())
        return;
    const bool buffered = (d->inserting && row == d->tableRows)
        || (ds->state() == DataSetState::Edit && row == ds->currentRow());
    // Buffer writes are announced here. Other rows go to setValueAt with the row as the record
    // number, since rows and records coincide.
    if (buffered) {
        ds->fields(fi)->setValue(v);
        // A buffer write need not be announced by the table; the cell shows it now.
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i);
    } else {
        ds->setValueAt(row, fi, v);
    }
}

QString DataSetModel::variantText(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::Bytes:
        return DecodeAnsi(v.toBytes());
    case VarType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Date: {
        const DateTime dt = v.toDateTime();
        const QString dateFormat = FormatSettings::current().shortDateFormat.toLower();
        double whole = 0;
        // A date with no fractional day prints only the date; 45000.5 has a fraction, so the time
        // is appended. The format is lowercased before use.
        if (std::modf(dt.value(), &whole) == 0.0)
            return FormatDateTime(dateFormat, dt);
        return FormatDateTime(dateFormat + QStringLiteral(" hh:nn:ss"), dt);
    }
    case VarType::Dispatch:
        return QStringLiteral("(object)");
    default:
        return v.toString();
    }
}

QString DataSetModel::displayText(int row, int column) const
{
    return variantText(value(row, column));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return d->tableRows + (d->inserting ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(d->fieldIndex.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayText(index.row(), index.column());
    case ValueRole:
        return QVariant::fromValue(value(index.row(), index.column()));
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this || (role != Qt::EditRole && role != ValueRole))
        return false;
    Variant v;
    // A wrapped plat::Variant is taken as it is. An invalid or null QVariant becomes Null, and
    // anything else is passed on as its text.
    if (value.canConvert<plat::Variant>() && value.metaType() == QMetaType::fromType<plat::Variant>())
        v = value.value<plat::Variant>();
    else if (!value.isValid() || value.isNull())
        v = Variant::null();
    else
        v = Variant(value.toString());
    // guard catches any exception from the write, shows it in an error box and makes setData
    // return false.
    return Application::instance().guard([&] { setValue(index.row(), index.column(), v); });
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return QVariant();
    const int fi = fieldIndexOfColumn(section);
    if (fi >= 0 && d->ds)
        return d->ds->fields(fi)->displayLabel();
    // Without a bound field, the header falls back to the chosen field name.
    return d->columns.value(section);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// --- the table's notifications

void DataSetModel::onReset()
{
    beginResetModel();
    readStructure();
    endResetModel();
}

void DataSetModel::dropInsertingRow()
{
    if (!d->inserting)
        return;
    // The extra row sits at index tableRows, just past the table rows.
    beginRemoveRows(QModelIndex(), d->tableRows, d->tableRows);
    d->inserting = false;
    endRemoveRows();
}

void DataSetModel::followInsertState()
{
    // Adds or drops the extra row so that it exists exactly while an open table is in the Insert
    // state.
    const bool want = d->ds && d->ds->active() && d->ds->state() == DataSetState::Insert;
    if (want && !d->inserting) {
        beginInsertRows(QModelIndex(), d->tableRows, d->tableRows);
        d->inserting = true;
        endInsertRows();
    } else if (!want) {
        dropInsertingRow();
    }
}

void DataSetModel::onInserted(int first, int last)
{
    // A range the model cannot place, such as one starting past the known rows, is handled as a
    // full reset.
    if (first < 0 || last < first || first > d->tableRows) {
        onReset();
        return;
    }
    // The table posts a new record: it shows now as a row of its own (the
    // extra row comes back only with a new insert).
    dropInsertingRow();
    // The shift is set before beginInsertRows and cleared before endInsertRows, so views reading
    // in between see the old layout. For rows 2 to 3 over 5 rows, shiftCount is 2 and tableRows
    // becomes 7.
    d->shiftFirst = first;
    d->shiftCount = last - first + 1;
    beginInsertRows(QModelIndex(), first, last);
    d->shiftFirst = -1;
    d->shiftCount = 0;
    d->tableRows += last - first + 1;
    endInsertRows();
}

void DataSetModel::onRemoved(int first, int last)
{
    if (first < 0 || last < first || last >= d->tableRows) {
        onReset();
        return;
    }
    dropInsertingRow();
    d->shiftFirst = first;
    // The negative count makes value() read Null for the leaving rows and shift later rows down by
    // the same amount.
    d->shiftCount = -(last - first + 1);
    beginRemoveRows(QModelIndex(), first, last);
    d->shiftFirst = -1;
    d->shiftCount = 0;
    d->tableRows -= last - first + 1;
    endRemoveRows();
}

void DataSetModel::onChanged(int row)
{
    // Changes to rows outside the announced range, including the inserting row, are not passed on.
    if (row < 0 || row >= d->tableRows || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::onState(DataSetState state)
{
    followInsertState();
    // Leaving the edit state shows the row's stored values again.
    if (state != DataSetState::Insert && d->ds && columnCount() > 0) {
        const int row = d->ds->currentRow();
        if (row >= 0 && row < d->tableRows)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

} // namespace plat::ui
