/*
 * Turns the fixed-column lines of a header file and a detail file into rows of a documents table
 * and a lines table. CutFiles and the two per-file entry points resolve the window's record type
 * once per file. Each cutting then skips lines of any other record type, reserves room, and
 * appends one row per line through appendRow, which cancels a row whose filling or posting fails.
 * The same templates serve decoded string lists and the file's own line buffer through two small
 * adapters that share one size and cut interface. Dates, amounts and quantities are converted on
 * the way, and the first conversion error ends the cutting.
 */
#include "import/ImportCutting.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>
#include <limits>

namespace imp {

namespace {

// A piece of the date: optional leading blanks and sign, then digits only.
bool readWholeNumber(QStringView piece, int &out)
{
    // " 3" and "+03" both read as 3. "3 " fails on its trailing blank, and a piece of blanks alone
    // fails for having no digit after them.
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
void setText(plat::Field *field, const QString &text)
{
    if (text.isEmpty())
        field->clear();
    else
        field->setAsString(text);
}

QString withPrefix(const QString &prefix, const QString &docNo)
{
    if (prefix.isEmpty())
        return docNo;
    QString s;
    s.reserve(prefix.size() + docNo.size());
    s.append(prefix);
    s.append(docNo);
    return s;
}

// The lines of a file as the cutting reads them: decoded lists, as tests
// give them, or the file's own buffer.
struct ListLines {
    const QStringList &lines;
    qsizetype size() const { return lines.size(); }
    void cut(qsizetype i, const Column &c, QString &out) const { out = CutField(lines[i], c).toString(); }
};

struct FileLines {
    const plat::TextLines &lines;
    qsizetype size() const { return lines.size(); }
    // Column starts are 1-based and the buffer's cut takes a 0-based offset, so the new layout's
    // DocNo column at 3 is read from offset 2.
    void cut(qsizetype i, const Column &c, QString &out) const { lines.cut(i, c.start - 1, c.length, out); }
};

// A text that repeats from one line to the next (a document's number on
// its lines) is kept once.
void keepRepeated(QString &text, QString &last)
{
    // Equal texts are replaced by the stored one, so consecutive lines of one document share one
    // QString buffer through Qt's implicit sharing instead of each holding its own copy.
    if (text == last)
        text = last;
    else
        last = text;
}

plat::Field *field(plat::ClientDataSet &table, const char *name)
{
    return table.fieldByName(QString::fromLatin1(name));
}

struct Positions {
    explicit Positions(std::span<const Column> cols) : columns(cols) {}
    std::span<const Column> columns;
    // A column the layout lacks raises plat::Exception from ColumnOf while the positions are set
    // up, before any row is appended.
    const Column &operator[](ColumnId id) const { return ColumnOf(columns, id); }
};

// Room for the rows of the lines of the window's record type only: a file
// may hold any number of other lines.
template <typename Lines>
void reserveFor(const Lines &fileLines, const Column &rt, const QString &recordType, plat::ClientDataSet &table)
{
    QString text;
    qsizetype wanted = 0;
    for (qsizetype i = 0; i < fileLines.size(); ++i) {
        fileLines.cut(i, rt, text);
        // The comparison adds 1 for a matching line and 0 otherwise. The total is clamped to int
        // because reserve takes an int.
        wanted += text == recordType;
    }
    table.reserve(int(std::min<qsizetype>(wanted, std::numeric_limits<int>::max())));
}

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
        // After a successful post the table has left insert state, so this only cancels a row that
        // is still being filled or that its post refused.
        if (table.state() == plat::DataSetState::Insert)
            table.cancel();
        throw;
    }
}

template <typename Lines>
void cutHeader(const Lines &headerLines, Layout layout, const QString &recordType, plat::ClientDataSet &documents)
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

    const QString checked = QStringLiteral("T");
    QString text, lastRetailer;
    reserveFor(headerLines, rt, recordType, documents);
    for (qsizetype i = 0; i < headerLines.size(); ++i) {
        headerLines.cut(i, rt, text);
        if (text != recordType)
            continue;
        appendRow(documents, [&] {
            fChecked->setAsString(checked);
            headerLines.cut(i, date, text);
            // GetDate reads only the first eight of the column's nineteen characters. Any other
            // form raises EConvertError, which cancels the row and ends the cutting.
            fDocDate->setAsDateTime(GetDate(text));
            QString no;
            headerLines.cut(i, docNo, no);
            // With the old layout's "00" prefix, a number from the ten-character column fills
            // twelve characters, as a number from the new layout's column can.
            setText(fDocNo, withPrefix(prefix, no));
            QString company;
            headerLines.cut(i, retailer, company);
            keepRepeated(company, lastRetailer);
            setText(fCompanyName, company);
            headerLines.cut(i, amountA, text);
            const double a = plat::StrToFloat(text);
            headerLines.cut(i, amountB, text);
            const double b = plat::StrToFloat(text);
            headerLines.cut(i, amountC, text);
            const double c = plat::StrToFloat(text);
            // With A 100.00, B 10.00 and C 5.00 the document amount is 95.
            fDocAmt->setAsFloat((a - b) + c);
        });
    }
}

template <typename Lines>
void cutDetail(const Lines &detailLines, Layout layout, const QString &recordType, const TaxCodes &taxCodes,
               plat::ClientDataSet &lines)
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

    const QString checked = QStringLiteral("T");
    QString text, no, lastNo;
    reserveFor(detailLines, rt, recordType, lines);
    for (qsizetype i = 0; i < detailLines.size(); ++i) {
        detailLines.cut(i, rt, text);
        if (text != recordType)
            continue;
        appendRow(lines, [&] {
            fChecked->setAsString(checked);
            detailLines.cut(i, docNo, no);
            QString number = withPrefix(prefix, no);
            keepRepeated(number, lastNo);
            setText(fDocNo, number);
            QString code;
            detailLines.cut(i, product, code);
            setText(fRemark1, code);
            detailLines.cut(i, qtyCases, text);
            fQtyCa->setAsBcd(plat::StrToBcd(text));
            detailLines.cut(i, qtyPieces, text);
            fQtyPcs->setAsBcd(plat::StrToBcd(text));
            detailLines.cut(i, taxIndicator, text);
            // Only the exact cut text "0" selects the zero-rated code. Any other indicator, an
            // empty one included, takes the standard code.
            setText(fTax, text == QLatin1String("0") ? taxCodes.zeroRated : taxCodes.standard);
            detailLines.cut(i, discount, text);
            const plat::Currency d = plat::StrToCurr(text);
            detailLines.cut(i, gross, text);
            const plat::Currency g = plat::StrToCurr(text);
            // A zero discount leaves Disc without a value instead of storing 0. Gross 50, discount
            // 5 and tax 4.50 give Amount 45 and AmountWithTax 49.50.
            if (!d.isZero()) {
                fDisc->setAsString(plat::CurrToStr(d));
                fAmount->setAsCurrency(g - d);
            } else {
                fDisc->clear();
                fAmount->setAsCurrency(g);
            }
            detailLines.cut(i, taxAmount, text);
            fTaxAmt->setAsCurrency(plat::StrToCurr(text));
            // Amount is read back from its field, so the total is built from the value as the
            // field holds it.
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
    // The month comes from characters 0–1, the day from 2–3 and the year from 4–7. TryEncodeDate
    // refuses impossible values such as month 13 or day 0, so those get the same message as
    // non-digits.
    if (!readWholeNumber(text.mid(0, 2), month) || !readWholeNumber(text.mid(2, 2), day)
        || !readWholeNumber(text.mid(4, 4), year) || !plat::TryEncodeDate(year, month, day, result))
        throw plat::EConvertError(QStringLiteral("Incorrect Date format - mmddyyyy."));
    return result;
}

void CutFiles(const QStringList &headerLines, const QStringList &detailLines, Layout layout,
              const QString &bizType, const TaxCodes &taxCodes, plat::ClientDataSet &documents,
              plat::ClientDataSet &lines)
{
    // RecordTypeFor raises for an unknown bizType before either table is touched.
    const QString recordType = RecordTypeFor(layout, bizType);
    cutHeader(ListLines{headerLines}, layout, recordType, documents);
    cutDetail(ListLines{detailLines}, layout, recordType, taxCodes, lines);
}

void CutFiles(const plat::TextLines &headerLines, const plat::TextLines &detailLines, Layout layout,
              const QString &bizType, const TaxCodes &taxCodes, plat::ClientDataSet &documents,
              plat::ClientDataSet &lines)
{
    // Going through the per-file functions resolves the record type once for each file, giving the
    // same value both times.
    CutHeaderFile(headerLines, layout, bizType, documents);
    CutDetailFile(detailLines, layout, bizType, taxCodes, lines);
}

void CutHeaderFile(const plat::TextLines &headerLines, Layout layout, const QString &bizType,
                   plat::ClientDataSet &documents)
{
    cutHeader(FileLines{headerLines}, layout, RecordTypeFor(layout, bizType), documents);
}

void CutDetailFile(const plat::TextLines &detailLines, Layout layout, const QString &bizType,
                   const TaxCodes &taxCodes, plat::ClientDataSet &lines)
{
    cutDetail(FileLines{detailLines}, layout, RecordTypeFor(layout, bizType), taxCodes, lines);
}

} // namespace imp
