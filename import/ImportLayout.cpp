/*
 * Holds the two layouts' column tables and window designs as constant data. Lookups by layout or
 * by column id scan these tables and raise plat::Exception for a layout or column that is not
 * there. It also cuts one field out of a line by 1-based start and length, trimming blanks and
 * control characters at both ends.
 */
#include "import/ImportLayout.h"

#include "import/DocumentTypes.h"
#include "platform/core/Errors.h"

#include <array>

namespace imp {

namespace {

using I = ColumnId;

// The old layout's document number is two characters narrower, so every
// column after it starts two characters earlier.
constexpr std::array<Column, 11> kHeaderNew{{
    {I::RecordType, "record type", 1, 2},
    {I::DocNo, "document number", 3, 12},
    {I::NotRead, "not read", 15, 4},
    {I::Retailer, "retailer code", 19, 8},
    {I::NotRead, "not read", 27, 1},
    {I::DocDate, "date", 28, 19},
    {I::NotRead, "not read", 47, 96},
    {I::AmountA, "amount A", 143, 21},
    {I::AmountB, "amount B", 164, 21},
    {I::NotRead, "not read", 185, 21},
    {I::AmountC, "amount C", 206, 21},
}};

// Each column starts where the one before it ends. The document number at 3 with 10 characters
// puts the next gap at 13, two before the new layout's 15, and the last amount ends at character
// 224 against the new layout's 226.
constexpr std::array<Column, 11> kHeaderOld{{
    {I::RecordType, "record type", 1, 2},
    {I::DocNo, "document number", 3, 10},
    {I::NotRead, "not read", 13, 4},
    {I::Retailer, "retailer code", 17, 8},
    {I::NotRead, "not read", 25, 1},
    {I::DocDate, "date", 26, 19},
    {I::NotRead, "not read", 45, 96},
    {I::AmountA, "amount A", 141, 21},
    {I::AmountB, "amount B", 162, 21},
    {I::NotRead, "not read", 183, 21},
    {I::AmountC, "amount C", 204, 21},
}};

constexpr std::array<Column, 11> kDetailNew{{
    {I::RecordType, "record type", 1, 2},
    {I::DocNo, "document number", 3, 12},
    {I::ProductCode, "product code", 15, 8},
    {I::NotRead, "not read", 23, 5},
    {I::QtyCases, "case quantity", 28, 22},
    {I::QtyPieces, "piece quantity", 50, 22},
    {I::Gross, "gross amount G", 72, 21},
    {I::Discount, "discount amount D", 93, 21},
    {I::NotRead, "not read", 114, 21},
    {I::TaxIndicator, "tax indicator", 135, 22},
    {I::TaxAmount, "tax amount T", 157, 21},
}};

constexpr std::array<Column, 11> kDetailOld{{
    {I::RecordType, "record type", 1, 2},
    {I::DocNo, "document number", 3, 10},
    {I::ProductCode, "product code", 13, 8},
    {I::NotRead, "not read", 21, 5},
    {I::QtyCases, "case quantity", 26, 22},
    {I::QtyPieces, "piece quantity", 48, 22},
    {I::Gross, "gross amount G", 70, 21},
    {I::Discount, "discount amount D", 91, 21},
    {I::NotRead, "not read", 112, 21},
    {I::TaxIndicator, "tax indicator", 133, 22},
    {I::TaxAmount, "tax amount T", 155, 21},
}};

// In the order of the menus. The windows differ in the caption they store
// until creation, the height of btnGetFile and the widths of the detail
// columns.
constexpr std::array<LayoutDefinition, kLayoutCount> kLayoutDefinitions{{
    {Layout::Old, "old", kHeaderOld, kDetailOld, "00", "dxbsi_Sales1", "Sales 1 - Old Format",
     {"fmSLIV1", "-Old", 6, {46, 49, 120, 131, 53, 61, 40, 36, 41, 35, 34, 61, 66, 113, 89}}},
    {Layout::New, "new", kHeaderNew, kDetailNew, "", "dxbsi_Sales2", "&Sales 2 -New  Format",
     {"fmSLIV", "", 4, {48, 52, 121, 129, 67, 76, 49, 34, 41, 33, 32, 60, 64, 110, 85}}},
}};

bool isBlankOrControl(QChar c)
{
    // Code points 0 to 32 cover NUL, tab, carriage return, line feed and space, so a carriage
    // return left at a line's end is trimmed off the last field.
    return c.unicode() <= 32;
}

} // namespace

std::span<const LayoutDefinition> Layouts()
{
    return kLayoutDefinitions;
}

const LayoutDefinition &LayoutDefinitionOf(Layout layout)
{
    // The table is in menu order, Old first, while LayoutIndex puts New at 0. That is why the
    // lookup scans for the matching layout instead of indexing.
    for (const LayoutDefinition &definition : kLayoutDefinitions)
        if (definition.layout == layout)
            return definition;
    throw plat::Exception(QStringLiteral("Unknown file layout"));
}

std::span<const Column> HeaderColumns(Layout layout)
{
    return LayoutDefinitionOf(layout).header;
}

std::span<const Column> DetailColumns(Layout layout)
{
    return LayoutDefinitionOf(layout).detail;
}

const Column &ColumnOf(std::span<const Column> columns, ColumnId id)
{
    for (const Column &c : columns)
        if (c.id == id && id != ColumnId::NotRead)
            return c;
    throw plat::Exception(QStringLiteral("The layout has no such column"));
}

QString RecordTypeFor(Layout layout, const QString &bizType)
{
    // DocumentTypeOf raises plat::Exception for a code that has no row.
    return QString::fromLatin1(DocumentTypeOf(bizType).entry(layout).recordType);
}

QString DocNoPrefix(Layout layout)
{
    return QString::fromLatin1(LayoutDefinitionOf(layout).docNoPrefix);
}

QStringView CutField(QStringView line, int start, int length)
{
    const qsizetype from = start - 1;
    // A 20-character line with the retailer column at 19, length 8, gives from 18 and a
    // two-character field. A column starting at 21 or later gives an empty field.
    if (from >= line.size())
        return {};
    QStringView field = line.mid(from, std::min<qsizetype>(length, line.size() - from));
    qsizetype b = 0;
    qsizetype e = field.size();
    while (b < e && isBlankOrControl(field[b]))
        ++b;
    while (e > b && isBlankOrControl(field[e - 1]))
        --e;
    return field.sliced(b, e - b);
}

QStringView CutField(QStringView line, const Column &column)
{
    return CutField(line, column.start, column.length);
}

const char *LayoutName(Layout layout)
{
    return LayoutDefinitionOf(layout).name;
}

} // namespace imp
