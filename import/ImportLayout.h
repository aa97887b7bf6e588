#pragma once
// The distributor's two fixed-column layouts as data: one table of columns per
// file and layout, the record type each window takes, and the cutting of one
// field out of a decoded line. Every column of a file is listed, the unread
// gaps included, so that the columns of a table follow one another without a
// hole; the cutting code and the file writers both go by these tables.
#include <QString>
#include <QStringView>
#include <span>

namespace imp {

enum class Layout { New, Old };

// What a column holds. NotRead marks the gaps between the columns that are cut.
enum class ColumnId {
    RecordType,
    DocNo,
    Retailer,
    DocDate,
    AmountA,
    AmountB,
    AmountC,
    ProductCode,
    QtyCases,
    QtyPieces,
    Gross,
    Discount,
    TaxIndicator,
    TaxAmount,
    NotRead
};

// How the trimmed text of a column is converted when it is cut.
enum class Conversion {
    None,          // not read
    RecordType,    // compared with the window's record type
    DocNo,         // text; the old layout puts "00" in front
    Text,          // text
    Date,          // GetDate (mmddyyyy in the first eight characters)
    Float,         // floating-point number
    Bcd,           // decimal field given text (empty is 0)
    Currency,      // fixed-point amount, four places
    TaxIndicator   // exactly "0" selects the zero-rated tax code
};

struct Column {
    ColumnId id;
    const char *name;     // for people: messages, generators, tests
    int start;            // 1-based character column
    int length;           // characters
    Conversion conversion;
    const char *target;   // field written, empty when none
};

std::span<const Column> HeaderColumns(Layout layout);
std::span<const Column> DetailColumns(Layout layout);

// The column with that id; ColumnId::NotRead is not a valid argument.
const Column &ColumnOf(std::span<const Column> columns, ColumnId id);

// The record type ("01" or "02") that a window of this layout and document
// type ("SL_SO", "SL_IV", "SL_CN") takes from both files. Any other document
// type raises plat::Exception: no window is ever made for one.
QString RecordTypeFor(Layout layout, const QString &bizType);

// Text put in front of every document number of the layout ("" or "00").
QString DocNoPrefix(Layout layout);

// The characters of the column as far as the line reaches, with blanks and
// control characters removed at both ends.
QStringView CutField(QStringView line, const Column &column);
QStringView CutField(QStringView line, int start, int length);

const char *LayoutName(Layout layout);   // "new" / "old"

} // namespace imp
