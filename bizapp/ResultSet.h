#pragma once
// What a statement returns, as SQLite gives it, and its typing for a data
// packet: a column's declared type decides its field (VARCHAR(n) text of n,
// NUMERIC(p,s) Bcd, DATE date, BOOLEAN Boolean, INTEGER integer); a column
// without a declared type (an expression) takes its kind from its values.
// A text longer than its declared width widens the field, so nothing is cut.
#include "bizapp/Sql.h"
#include "platform/core/Variant.h"
#include "platform/dataset/ClientDataSet.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace bizapp {

// One value as stored: storage class (SQLITE_INTEGER ... SQLITE_NULL) and its
// content; `text` holds SQLite's own text of a number, the UTF-8 of a text,
// the bytes of a blob.
struct RawValue {
    int type = 5;            // SQLITE_NULL
    int64_t integer = 0;
    double real = 0;
    QByteArray text;
    bool isNull() const { return type == 5; }
};

struct ResultColumn {
    QString name;
    QString declType;        // empty for an expression
};

struct ResultSet {
    bool hasColumns = false; // false for a statement that returns no rows (INSERT, ...)
    std::vector<ResultColumn> columns;
    std::vector<std::vector<RawValue>> rows;
    int changes = 0;         // rows changed by a statement without columns
};

// The value of column i of the statement's current row.
RawValue readValue(const Statement &st, int i);

// Runs every statement of sql in turn, as given; one result per statement.
std::vector<ResultSet> runStatements(Connection &db, const QString &sql);

// The field a declared type maps to; nullopt when it names no known kind
// (or a text without width), so that the values decide.
std::optional<plat::FieldDef> fieldForDeclType(const QString &name, const QString &declType);

// The fields of a result, one per column, named uniquely (a repeated name
// gets "_1", "_2" ...).
std::vector<plat::FieldDef> fieldsOf(const ResultSet &rs);

// A stored value as a value of the field's kind; Null for NULL. ServerError
// naming the column and the value when it cannot be one.
plat::Variant valueFor(const RawValue &v, const plat::FieldDef &field);

// The rows of the last statement that has columns, as a data packet. A text
// made only of statements without columns gives Empty. NULL is a field
// without a value; '' in a text field is an empty text, which the packet
// keeps apart from NULL.
plat::Variant packetOf(const std::vector<ResultSet> &results);

// Text of a stored value for a person: NULL, a number as SQLite writes it, a
// text as it is, a blob as hex.
QString displayText(const RawValue &v);

} // namespace bizapp
