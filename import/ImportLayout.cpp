#include "import/ImportLayout.h"

#include "platform/core/Errors.h"

#include <array>

namespace imp {

namespace {

using C = Conversion;
using I = ColumnId;

// The old layout's document number is two characters narrower, so every
// column after it starts two characters earlier.
constexpr std::array<Column, 11> kHeaderNew{{
    {I::RecordType, "record type", 1, 2, C::RecordType, ""},
    {I::DocNo, "document number", 3, 12, C::DocNo, "DocNo"},
    {I::NotRead, "not read", 15, 4, C::None, ""},
    {I::Retailer, "retailer code", 19, 8, C::Text, "CompanyName"},
    {I::NotRead, "not read", 27, 1, C::None, ""},
    {I::DocDate, "date", 28, 19, C::Date, "DocDate"},
    {I::NotRead, "not read", 47, 96, C::None, ""},
    {I::AmountA, "amount A", 143, 21, C::Float, "DocAmt"},
    {I::AmountB, "amount B", 164, 21, C::Float, "DocAmt"},
    {I::NotRead, "not read", 185, 21, C::None, ""},
    {I::AmountC, "amount C", 206, 21, C::Float, "DocAmt"},
}};

constexpr std::array<Column, 11> kHeaderOld{{
    {I::RecordType, "record type", 1, 2, C::RecordType, ""},
    {I::DocNo, "document number", 3, 10, C::DocNo, "DocNo"},
    {I::NotRead, "not read", 13, 4, C::None, ""},
    {I::Retailer, "retailer code", 17, 8, C::Text, "CompanyName"},
    {I::NotRead, "not read", 25, 1, C::None, ""},
    {I::DocDate, "date", 26, 19, C::Date, "DocDate"},
    {I::NotRead, "not read", 45, 96, C::None, ""},
    {I::AmountA, "amount A", 141, 21, C::Float, "DocAmt"},
    {I::AmountB, "amount B", 162, 21, C::Float, "DocAmt"},
    {I::NotRead, "not read", 183, 21, C::None, ""},
    {I::AmountC, "amount C", 204, 21, C::Float, "DocAmt"},
}};

constexpr std::array<Column, 11> kDetailNew{{
    {I::RecordType, "record type", 1, 2, C::RecordType, ""},
    {I::DocNo, "document number", 3, 12, C::DocNo, "DocNo"},
    {I::ProductCode, "product code", 15, 8, C::Text, "Remark1"},
    {I::NotRead, "not read", 23, 5, C::None, ""},
    {I::QtyCases, "case quantity", 28, 22, C::Bcd, "Qty_CA"},
    {I::QtyPieces, "piece quantity", 50, 22, C::Bcd, "Qty_PCS"},
    {I::Gross, "gross amount G", 72, 21, C::Currency, "Amount"},
    {I::Discount, "discount amount D", 93, 21, C::Currency, "Disc"},
    {I::NotRead, "not read", 114, 21, C::None, ""},
    {I::TaxIndicator, "tax indicator", 135, 22, C::TaxIndicator, "Tax"},
    {I::TaxAmount, "tax amount T", 157, 21, C::Currency, "TaxAmt"},
}};

constexpr std::array<Column, 11> kDetailOld{{
    {I::RecordType, "record type", 1, 2, C::RecordType, ""},
    {I::DocNo, "document number", 3, 10, C::DocNo, "DocNo"},
    {I::ProductCode, "product code", 13, 8, C::Text, "Remark1"},
    {I::NotRead, "not read", 21, 5, C::None, ""},
    {I::QtyCases, "case quantity", 26, 22, C::Bcd, "Qty_CA"},
    {I::QtyPieces, "piece quantity", 48, 22, C::Bcd, "Qty_PCS"},
    {I::Gross, "gross amount G", 70, 21, C::Currency, "Amount"},
    {I::Discount, "discount amount D", 91, 21, C::Currency, "Disc"},
    {I::NotRead, "not read", 112, 21, C::None, ""},
    {I::TaxIndicator, "tax indicator", 133, 22, C::TaxIndicator, "Tax"},
    {I::TaxAmount, "tax amount T", 155, 21, C::Currency, "TaxAmt"},
}};

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

std::span<const Column> HeaderColumns(Layout layout)
{
    return layout == Layout::New ? std::span<const Column>(kHeaderNew) : std::span<const Column>(kHeaderOld);
}

std::span<const Column> DetailColumns(Layout layout)
{
    return layout == Layout::New ? std::span<const Column>(kDetailNew) : std::span<const Column>(kDetailOld);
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
    if (bizType == QLatin1String("SL_IV"))
        return QStringLiteral("01");
    if (bizType == QLatin1String("SL_CN"))
        return QStringLiteral("02");
    if (bizType == QLatin1String("SL_SO"))
        return layout == Layout::New ? QStringLiteral("01") : QStringLiteral("02");
    throw plat::Exception(QStringLiteral("Unknown document type \"%1\"").arg(bizType));
}

QString DocNoPrefix(Layout layout)
{
    return layout == Layout::Old ? QStringLiteral("00") : QString();
}

QStringView CutField(QStringView line, int start, int length)
{
    const qsizetype from = start - 1;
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
    return layout == Layout::New ? "new" : "old";
}

} // namespace imp
