#pragma once
// The XML data packet in which in-memory tables save and load themselves, and
// the stored form of a field value that the table and the packet share.
//
// Packet: <?xml ...?><DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD .../>...
// </FIELDS><PARAMS/></METADATA><ROWDATA><ROW .../>...</ROWDATA></DATAPACKET>
// Field types: string (WIDTH), bin.hex SUBTYPE Binary (blob) or Text (memo),
// i2, i4, boolean, r8, fixed (WIDTH = precision, DECIMALS = scale), date
// (yyyymmdd), dateTime (yyyymmddThh:nn:sszzz); required="true" when required.
// A ROW carries one attribute per field that has a value, in field order; a
// text attribute that is present and empty is an empty text, not "no value".
#include "platform/dataset/ClientDataSet.h"

#include <QByteArray>
#include <QString>
#include <variant>
#include <vector>

namespace plat {

// A field's value as a table stores it; monostate is "no value".
//   String, Memo            QString; empty only as a packet carries it
//   Blob                    QByteArray (never empty)
//   SmallInt, Integer       qint64
//   Boolean                 qint64, 0 or 1
//   Bcd                     qint64, the unscaled value at the field's scale
//   Float                   double
//   Date, DateTime          double, the OLE date (a Date has no time part)
using DataCell = std::variant<std::monostate, qint64, double, QString, QByteArray>;

struct DataPacketContent {
    std::vector<FieldDef> fields;
    std::vector<std::vector<DataCell>> rows;   // each holds fields.size() cells
};

// Parses a whole packet. A damaged packet raises EDatabaseError whose message
// says what is wrong and where. Rows with a RowState attribute: inserted rows
// read as plain rows, deleted ones are skipped, and a packet holding modified
// or original-version rows (a change log of edits) is refused.
DataPacketContent ReadDataPacket(const QByteArray &packet);

// Writes the unindented packet. Call order: construct with the fields,
// addRow() for every row in record order, then finish() once.
class DataPacketWriter {
public:
    explicit DataPacketWriter(const std::vector<FieldDef> &fields);
    void addRow(const DataCell *cells);       // fields.size() cells
    QByteArray finish();

private:
    const std::vector<FieldDef> &m_fields;
    std::vector<QByteArray> m_attrNames;      // escaped field names
    QByteArray m_out;
    bool m_anyRow = false;
};

// Re-indents XML text: the declaration (its version, encoding and standalone
// carried over) on the first line, then one element per line, two spaces per
// nesting level, CR LF after every line, elements without children in their
// short form. Comments and processing instructions are dropped; text content
// other than whitespace is refused. Malformed XML raises EDatabaseError.
QByteArray FormatDataPacketXml(const QByteArray &xml);

} // namespace plat
