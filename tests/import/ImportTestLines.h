#pragma once
// Header and detail lines for the import tests, written at the column
// positions of the distributor's layouts as numbers of their own (not taken
// from the program's layout tables), so that a wrong table shows up. The
// gaps that the program does not read are filled with '#'.
#include "import/ImportLayout.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace imptest {

struct HeaderFields {
    QString recordType = "01";
    QString docNo = "IV0001";
    QString retailer = "R1001";
    QString date = "12312023";
    QString a = "100.00";
    QString b = "0.00";
    QString c = "0.00";
    int cutAt = -1;   // >= 0: the line ends after that many characters
};

struct DetailFields {
    QString recordType = "01";
    QString docNo = "IV0001";
    QString product = "MD100001";
    QString qtyCases = "1";
    QString qtyPieces = "0";
    QString gross = "20.00";
    QString discount = "0.00";
    QString taxIndicator = "1";
    QString taxAmount = "0.00";
};

inline void put(QString &line, int start, int length, const QString &text)
{
    const QString padded = text.leftJustified(length, QLatin1Char(' '), true);
    if (line.size() < start - 1 + length)
        line = line.leftJustified(start - 1 + length, QLatin1Char('#'));
    line.replace(start - 1, length, padded);
}

inline QString headerLine(imp::Layout layout, const HeaderFields &f)
{
    const int s = layout == imp::Layout::New ? 0 : -2;   // columns after the number move left
    const int docLen = layout == imp::Layout::New ? 12 : 10;
    QString line(226 + s, QLatin1Char('#'));
    put(line, 1, 2, f.recordType);
    put(line, 3, docLen, f.docNo);
    put(line, 19 + s, 8, f.retailer);
    put(line, 28 + s, 19, f.date);
    put(line, 143 + s, 21, f.a.rightJustified(21));
    put(line, 164 + s, 21, f.b.rightJustified(21));
    put(line, 206 + s, 21, f.c.rightJustified(21));
    if (f.cutAt >= 0)
        line.truncate(f.cutAt);
    return line;
}

inline QString detailLine(imp::Layout layout, const DetailFields &f)
{
    const int s = layout == imp::Layout::New ? 0 : -2;
    const int docLen = layout == imp::Layout::New ? 12 : 10;
    QString line(177 + s, QLatin1Char('#'));
    put(line, 1, 2, f.recordType);
    put(line, 3, docLen, f.docNo);
    put(line, 15 + s, 8, f.product);
    put(line, 28 + s, 22, f.qtyCases.rightJustified(22));
    put(line, 50 + s, 22, f.qtyPieces.rightJustified(22));
    put(line, 72 + s, 21, f.gross.rightJustified(21));
    put(line, 93 + s, 21, f.discount.rightJustified(21));
    put(line, 135 + s, 22, f.taxIndicator.leftJustified(22));
    put(line, 157 + s, 21, f.taxAmount.rightJustified(21));
    return line;
}

} // namespace imptest
