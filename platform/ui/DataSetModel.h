#pragma once
// Qt item model over one in-memory table: a row per visible row of the table,
// a column per bound field. Views read the table only through this model.
//
// Call order: construct, then setDataSource() (follows the source when it is
// given another table) or setDataSet(); optionally setColumns() to choose and
// order the fields the model shows.
// Invariants: rowCount() always equals the number of rows the model has
// announced; every insert and remove is bracketed; while the table's controls
// are disabled the model announces nothing, and the table's one dataReset
// on enableControls() becomes one model reset (one repaint). While the table
// inserts a record the model shows that record as one extra row at the end,
// whose cells read and write the record buffer.
#include "platform/dataset/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QPointer>
#include <QStringList>

Q_DECLARE_METATYPE(plat::Variant)

namespace plat::ui {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // data(index, ValueRole) gives the cell's plat::Variant (Null when empty).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataSet(ClientDataSet *dataSet);      // drops a data source set before
    ClientDataSet *dataSet() const;

    // Field names (matched without regard to case) that make the columns, in
    // this order. A name the table lacks gives a column of Nulls until a table
    // with that field is attached. Empty list: every field of the table.
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const;
    int fieldIndexOfColumn(int column) const;     // -1 when the table lacks it
    int columnOfField(const QString &fieldName) const;   // -1 when not shown

    // Table row (0-based, as valueAt counts) of a model row; -1 for the row
    // being inserted.
    int recordOfRow(int row) const;
    int rowOfRecord(int record) const;
    int insertingRow() const;                     // -1 when not inserting

    Variant value(int row, int column) const;
    // Writes a cell: the row being inserted or edited takes the value into the
    // record buffer; any other row is moved to, edited, set and posted.
    void setValue(int row, int column, const Variant &v);
    // The cell's value as the field shows it (Null and Empty as "").
    QString displayText(int row, int column) const;
    static QString variantText(const Variant &v);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void attach(ClientDataSet *ds);
    void readStructure();
    bool readable(int row, int column) const;
    void onReset();
    void onInserted(int first, int last);
    void onRemoved(int first, int last);
    void onChanged(int row);
    void onState(plat::DataSetState state);
    void dropInsertingRow();
    void followInsertState();

    struct Impl;
    Impl *d;
};

} // namespace plat::ui
