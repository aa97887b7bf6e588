#pragma once
// The rules of verification, posting and the auxiliary methods that need no
// window: the lookup statements, option values compared as numbers, the
// quantity and unit of a line, status texts and the discount expression.
#include "platform/core/Currency.h"
#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace imp {

// "SELECT Code FROM <table> WHERE <column> <op> '<value>' ": a match of the
// field's upper case (A to Z only) with the code's, or for the field "NOTE"
// (exactly so) the code anywhere inside the note. Quotes are doubled. In the
// note pattern a "%", "_" or "!" of the code is escaped with "!", and the
// statement then ends in " ESCAPE '!' ".
QString CodeLookupStatement(const QString &code, const QString &table, const QString &field);

// The units of the item whose name begins with the prefix ("%" and "_" in
// it are pattern characters).
QString UomLookupStatement(const QString &code, const QString &prefix);

// An option's text as a number in the regional format: "0", "00" and "0.0"
// are all 0. Text that is no number (the empty text of a missing option
// included) raises EConvertError.
double OptionNumber(const QString &text);

// What a line's Qty and UOM become from its cases, pieces and case rate;
// nothing when it has neither cases nor pieces. A negative count is not 0.
enum class UnitKind { Cases, Pieces };
struct LineQuantity {
    plat::Currency qty;
    UnitKind unit;
};
std::optional<LineQuantity> QuantityOfLine(plat::Currency cases, plat::Currency pieces, plat::Currency rate);

// Every message followed by CR LF, the last one included.
QString StatusText(const QStringList &messages);

// The value after the discount expression: terms joined by "+", "&" or
// blanks; "P%" multiplies by (100 - P) / 100 rounded to 4 places, an amount
// is subtracted; each step is currency arithmetic rounded half-even, in
// order. Null stays Null, an expression without terms gives the value as it
// came. A bad term, a value that is no number or numeric text, or an
// overflow raises plat::Exception "Discount formatting error".
plat::Variant DiscountedValue(const plat::Variant &value, const QString &discount);

// The terms of a discount expression as the steps above see them, before
// each is trimmed: split at "&" and at runs of characters 1 to 32, double
// quotes grouping a term.
QStringList DiscountTerms(const QString &discount);

} // namespace imp
