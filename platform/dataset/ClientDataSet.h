#pragma once
// In-memory table in the manner of a client dataset: typed fields found by name
// without regard to case, a cursor over the visible rows, browse/edit/insert
// states, a filter, index field ordering, a master-detail link through a
// DataSource, change notification for views, and the XML data packet.
//
// Call order: declare fields (addField) -> createDataSet() (or setData(packet),
// which takes its fields from the packet) -> work with the cursor.
// Invariants: the cursor is on a visible row, or eof/bof on an empty view; in
// edit/insert state a record buffer holds the pending values until post().
// A new record is not among the visible rows until it is posted. Text and
// bytes assigned empty are stored as "no value"; only a data packet (or a
// packet builder through Field::setEmptyText) gives a text field an empty
// text that is a value. Texts order and compare by their UTF-16 code units,
// case included; no value sorts first, before the empty text.
#include "platform/core/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class DataSource;
class ClientDataSet;

enum class FieldKind {
    String,    // text of `size` characters; longer text is cut
    Memo,      // text without limit
    Blob,      // bytes
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    Boolean,
    Float,
    Bcd,       // precision `size`, `scale` places; stored rounded half-even
    Date,
    DateTime
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;            // String: width; Bcd: precision
    int scale = 0;           // Bcd only
    QString displayLabel;    // empty: the name
    bool required = false;
    Variant defaultValue;    // Empty: none
    int displayWidth = 0;    // 0: from the size
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A field of the current record. Reads give the record buffer's value in
// edit/insert state, else the current row's; writes need edit/insert state
// ("Dataset not in edit or insert mode").
class Field {
public:
    const QString &fieldName() const { return m_def.name; }
    const FieldDef &def() const { return m_def; }
    FieldKind kind() const { return m_def.kind; }
    int size() const { return m_def.size; }
    QString displayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    int index() const { return m_index; }

    Variant value() const;               // Null when the field has no value
    void setValue(const Variant &v);     // converted to the field's kind
    bool isNull() const;
    QString asString() const;            // Null reads ""
    void setAsString(const QString &s);  // Bcd/Float parse with the regional settings
    double asFloat() const;              // Null reads 0
    void setAsFloat(double d);
    int asInteger() const;
    void setAsInteger(int i);
    bool asBoolean() const;
    void setAsBoolean(bool b);
    Currency asCurrency() const;
    void setAsCurrency(Currency c);
    Bcd asBcd() const;
    void setAsBcd(const Bcd &b);
    DateTime asDateTime() const;
    void setAsDateTime(DateTime d);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &b);
    void clear();                        // set to Null
    // An empty text that is a value, not Null, as a packet carries it: for
    // code that builds packets. String and Memo fields only. Every other
    // write stores an empty text as Null.
    void setEmptyText();

private:
    friend class ClientDataSet;
    Field(ClientDataSet *ds, FieldDef def, int index) : m_ds(ds), m_def(std::move(def)), m_index(index) {}
    ClientDataSet *m_ds;
    FieldDef m_def;
    int m_index;
};

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- structure
    void addField(const FieldDef &def);            // only while closed
    void clearFields();                            // only while closed
    void createDataSet();                          // opens empty with the declared fields
    bool active() const;
    void open();                                   // needs fields
    void close();                                  // drops the rows
    int fieldCount() const;
    // Field pointers stay valid until the fields are replaced: clearFields(),
    // or setData() with a packet of other fields (a packet of the same fields
    // keeps them).
    Field *fields(int i) const;                    // EListError "List index out of bounds (%d)"
    Field *findField(const QString &name) const;   // nullptr when missing
    Field *fieldByName(const QString &name) const; // EDatabaseError "Field '%s' not found"

    // --- cursor over the visible rows (filter and master link applied)
    int recordCount() const;
    int recNo() const;                             // 1-based; 0 when empty (-1 while inserting a new row)
    void setRecNo(int n);                          // a number outside 1..recordCount() moves nothing
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const { return recordCount() == 0; }

    // --- editing; moving off an edited record posts it
    DataSetState state() const;
    void append();
    void insert();
    void edit();
    void post();                                   // required fields checked: "Field '%s' must have a value"
    void cancel();
    void deleteRecord();                           // "Cannot perform this operation on an empty dataset"
    void emptyDataSet();
    // Empties the table as emptyDataSet() does, but keeps its rows aside:
    // restoreHeldRows() frees the rows added since and puts them back, with
    // the cursor on the row it was on; releaseHeldRows() frees them. Emptying,
    // closing or a later holdRows() frees them too. One that runs out of
    // memory leaves the table as it was.
    void holdRows();
    void releaseHeldRows();
    void restoreHeldRows();
    // Posts a pending edit or new record that was changed; cancels one that
    // was not (a new record only filled by defaults and onNewRecord).
    void checkBrowseMode();

    // Direct read of a visible row (0-based) without moving the cursor: for
    // views. The row being edited reads its pending values; a row or field
    // outside the table reads Null.
    Variant valueAt(int row, int fieldIndex) const;
    // The identity of a visible row (0-based): it stays with the row while
    // the row lives, through edits and moves, and no other row of any table
    // ever gets it. A row outside the table, or a table closed, gives 0.
    quint64 rowIdAt(int row) const;
    // Writes a field of a visible row: moves there, edits, sets, posts. When
    // the value or the post fails, the edit is cancelled and the error goes on.
    void setValueAt(int row, int fieldIndex, const Variant &v);
    int currentRow() const { return recNo() - 1; }

    // --- filter: Delphi expressions of the forms the program uses:
    //   Upper(Field)='TEXT'  (trailing blanks allowed, '' doubling in the literal)
    //   Field='TEXT'
    void setFilter(const QString &expression);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // --- ordering: "A;B" orders rows by those fields (stable for equal keys)
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const;

    // --- master-detail: shows only the rows whose detail fields (the index
    // fields) equal the master's current values of masterFields; follows every
    // move of the master, also while the master's controls are disabled. Empty
    // master fields link nothing. A master without a current record, or whose
    // key holds no value, shows no rows. A move posts a changed pending record
    // of this table first.
    void setMasterSource(DataSource *source);
    DataSource *masterSource() const;
    void setMasterFields(const QString &names);
    QString masterFields() const;

    // Room for that many more rows, so that adding them grows nothing.
    void reserve(int rows);
    int rowCapacity() const;                       // rows the table holds without growing

    // --- bound controls
    void disableControls();                        // nests
    void enableControls();                         // the last one notifies dataReset once
    bool controlsDisabled() const;

    // --- data packets (XML, the client dataset's format)
    QByteArray dataPacket() const;                 // unindented, no change log
    void setData(const QByteArray &packet);        // replaces fields and rows; EDatabaseError on a damaged packet, table unchanged
    void loadFromFile(const QString &fileName);    // EFOpenError / EDatabaseError
    void saveToFile(const QString &fileName) const;// the unindented packet, replacing the file whole (WriteFileWhole)
    void mergeChangeLog();                         // no change log is kept: present for the callers' steps

    // --- events (set by the owner)
    std::function<void(ClientDataSet &)> beforeInsert;
    std::function<void(ClientDataSet &)> onNewRecord;
    std::function<void(ClientDataSet &)> beforePost;
    std::function<void(ClientDataSet &)> afterPost;
    std::function<void(ClientDataSet &)> afterScroll;

signals:
    // For views; none is emitted while controls are disabled (dataReset follows).
    // Positions are visible rows. After dataReset a view reads recordCount(),
    // currentRow() and state() anew.
    void dataReset();                  // structure or whole content changed
    void rowsInserted(int first, int last);
    void rowChanged(int row);
    void rowsRemoved(int first, int last);
    void currentChanged(int row);      // cursor moved (-1: none)
    void stateChanged(plat::DataSetState state);

private:
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Links a table to the controls that show it and to detail tables.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr) : QObject(parent) {}
    ClientDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(ClientDataSet *ds);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

signals:
    void dataSetChanged(plat::ClientDataSet *ds);

private:
    ClientDataSet *m_dataSet = nullptr;
    bool m_autoEdit = true;
    QMetaObject::Connection m_dataSetGone;
};

} // namespace plat
