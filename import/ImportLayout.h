#pragma once
// The distributor's fixed-column layouts as data: one LayoutDefinition row
// per layout with everything that differs by layout (the columns of each
// file, the document-number prefix, the layout's menu and the design of its
// window), and the cutting of one field out of a decoded line. Every column
// of a file is listed, the unread gaps included, so that the columns of a
// table follow one another without a hole; the cutting code and the file
// writers both go by these tables. The record type that a window takes is
// the document type's (DocumentTypes.h), given there for every layout.
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <span>

namespace imp {

enum class Layout { New, Old };
inline constexpr std::size_t kLayoutCount = 2;
constexpr std::size_t LayoutIndex(Layout layout) { return static_cast<std::size_t>(layout); }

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

struct Column {
    ColumnId id;
    const char *name;     // for people: messages, generators, tests
    int start;            // 1-based character column
    int length;           // characters
};

// The design of a layout's import window.
struct WindowDesign {
    const char *formName;              // the form's object name; with the suffix, its caption until creation
    const char *captionSuffix;
    int getFileTop;                    // top of btnGetFile in PnlTop
    std::array<int, 15> detailWidths;  // gvDetail's visible columns, in order
};

struct LayoutDefinition {
    Layout layout;
    const char *name;                  // "new" / "old"
    std::span<const Column> header;
    std::span<const Column> detail;
    const char *docNoPrefix;           // put in front of every document number
    const char *menuName;              // the main window's menu of the layout
    const char *menuCaption;
    WindowDesign window;
};

// Every layout, in the order of their menus.
std::span<const LayoutDefinition> Layouts();
const LayoutDefinition &LayoutDefinitionOf(Layout layout);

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
