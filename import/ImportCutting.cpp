#include "import/ImportCutting.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"

namespace imp {

namespace {

// A piece of the date: optional leading blanks and sign, then digits only.
bool readWholeNumber(QStringView piece, int &out)
{
    qsizetype i = 0;
    while (i < piece.size() && piece[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == QLatin1Char('+') || piece[i] == QLatin1Char('-'))) {
        negative = piece[i] == QLatin1Char('-');
        ++i;
    }
    if (i == piece.size())
        return false;
    int value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    out = negative ? -value : value;
    return true;
}

// Text fields: an empty text leaves the field without a value, as the
// client dataset stores an empty string; a required field then refuses the
// row when it is posted.
void setText(plat::Field *field, QStringView text)
{
    if (text.isEmpty())
        field->clear();
    else
        field->setAsString(text.toString());
}

QString withPrefix(const QString &prefix, QStringView docNo)
{
    QString s;
    s.reserve(prefix.size() + docNo.size());
    s.append(prefix);
    s.append(docNo);
    return s;
}

plat::Field *field(plat::ClientDataSet &table, const char *name)
{
    return table.fieldByName(QString::fromLatin1(name));
}

struct Positions {
    explicit Positions(std::span<const Column> cols) : columns(cols) {}
    std::span<const Column> columns;
    const Column &operator[](ColumnId id) const { return ColumnOf(columns, id); }
};

// Runs fill on a freshly appended row and posts it; a failure cancels the row
// before the error goes on.
template <typename Fill>
void appendRow(plat::ClientDataSet &table, Fill fill)
{
    table.append();
    try {
        fill();
        table.post();
    } catch (...) {
        if (table.state() == plat::DataSetState::Insert)
            table.cancel();
        throw;
    }
}

void cutHeader(const QStringList &headerLines, Layout layout, const QString &recordType,
               plat::ClientDataSet &documents)
{
    const Positions col(HeaderColumns(layout));
    const Column &rt = col[ColumnId::RecordType];
    const Column &docNo = col[ColumnId::DocNo];
    const Column &retailer = col[ColumnId::Retailer];
    const Column &date = col[ColumnId::DocDate];
    const Column &amountA = col[ColumnId::AmountA];
    const Column &amountB = col[ColumnId::AmountB];
    const Column &amountC = col[ColumnId::AmountC];
    const QString prefix = DocNoPrefix(layout);

    plat::Field *fChecked = field(documents, "Checked");
    plat::Field *fDocDate = field(documents, "DocDate");
    plat::Field *fDocNo = field(documents, "DocNo");
    plat::Field *fCompanyName = field(documents, "CompanyName");
    plat::Field *fDocAmt = field(documents, "DocAmt");

    for (const QString &line : headerLines) {
        if (CutField(line, rt) != recordType)
            continue;
        appendRow(documents, [&] {
            fChecked->setAsString(QStringLiteral("T"));
            fDocDate->setAsDateTime(GetDate(CutField(line, date).toString()));
            setText(fDocNo, withPrefix(prefix, CutField(line, docNo)));
            setText(fCompanyName, CutField(line, retailer));
            const double a = plat::StrToFloat(CutField(line, amountA).toString());
            const double b = plat::StrToFloat(CutField(line, amountB).toString());
            const double c = plat::StrToFloat(CutField(line, amountC).toString());
            fDocAmt->setAsFloat((a - b) + c);
        });
    }
}

void cutDetail(const QStringList &detailLines, Layout layout, const QString &recordType,
               const TaxCodes &taxCodes, plat::ClientDataSet &lines)
{
    const Positions col(DetailColumns(layout));
    const Column &rt = col[ColumnId::RecordType];
    const Column &docNo = col[ColumnId::DocNo];
    const Column &product = col[ColumnId::ProductCode];
    const Column &qtyCases = col[ColumnId::QtyCases];
    const Column &qtyPieces = col[ColumnId::QtyPieces];
    const Column &gross = col[ColumnId::Gross];
    const Column &discount = col[ColumnId::Discount];
    const Column &taxIndicator = col[ColumnId::TaxIndicator];
    const Column &taxAmount = col[ColumnId::TaxAmount];
    const QString prefix = DocNoPrefix(layout);

    plat::Field *fChecked = field(lines, "CHECKED");
    plat::Field *fDocNo = field(lines, "DocNo");
    plat::Field *fRemark1 = field(lines, "Remark1");
    plat::Field *fQtyCa = field(lines, "Qty_CA");
    plat::Field *fQtyPcs = field(lines, "Qty_PCS");
    plat::Field *fTax = field(lines, "Tax");
    plat::Field *fDisc = field(lines, "Disc");
    plat::Field *fAmount = field(lines, "Amount");
    plat::Field *fTaxAmt = field(lines, "TaxAmt");
    plat::Field *fAmountWithTax = field(lines, "AmountWithTax");

    for (const QString &line : detailLines) {
        if (CutField(line, rt) != recordType)
            continue;
        appendRow(lines, [&] {
            fChecked->setAsString(QStringLiteral("T"));
            setText(fDocNo, withPrefix(prefix, CutField(line, docNo)));
            setText(fRemark1, CutField(line, product));
            fQtyCa->setValue(plat::Variant(plat::StrToBcd(CutField(line, qtyCases).toString())));
            fQtyPcs->setValue(plat::Variant(plat::StrToBcd(CutField(line, qtyPieces).toString())));
            setText(fTax, CutField(line, taxIndicator) == QLatin1String("0") ? taxCodes.zeroRated
                                                                               : taxCodes.standard);
            const plat::Currency d = plat::StrToCurr(CutField(line, discount).toString());
            if (!d.isZero()) {
                fDisc->setAsString(plat::CurrToStr(d));
                fAmount->setAsCurrency(plat::StrToCurr(CutField(line, gross).toString()) - d);
            } else {
                fDisc->clear();
                fAmount->setAsCurrency(plat::StrToCurr(CutField(line, gross).toString()));
            }
            fTaxAmt->setAsCurrency(plat::StrToCurr(CutField(line, taxAmount).toString()));
            fAmountWithTax->setAsCurrency(fAmount->asCurrency() + fTaxAmt->asCurrency());
        });
    }
}

} // namespace

plat::DateTime GetDate(const QString &adt)
{
    const QStringView text(adt);
    int month = 0;
    int day = 0;
    int year = 0;
    plat::DateTime result;
    if (!readWholeNumber(text.mid(0, 2), month) || !readWholeNumber(text.mid(2, 2), day)
        || !readWholeNumber(text.mid(4, 4), year) || !plat::TryEncodeDate(year, month, day, result))
        throw plat::EConvertError(QStringLiteral("Incorrect Date format - mmddyyyy."));
    return result;
}

void CutFiles(const QStringList &headerLines, const QStringList &detailLines, Layout layout,
              const QString &bizType, const TaxCodes &taxCodes, plat::ClientDataSet &documents,
              plat::ClientDataSet &lines)
{
    const QString recordType = RecordTypeFor(layout, bizType);
    cutHeader(headerLines, layout, recordType, documents);
    cutDetail(detailLines, layout, recordType, taxCodes, lines);
}

} // namespace imp
