#pragma once
// Header and detail files of the new layout for the benchmarks: one line is
// built by filling the layout's columns (numbers right-justified, texts left),
// and a file is written as Windows-1252 lines ending in CR LF.
#include "import/ImportLayout.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <span>
#include <stdexcept>

namespace bench {

inline QString layoutLine(std::span<const imp::Column> columns, const std::map<imp::ColumnId, QString> &values)
{
    const imp::Column &last = columns.back();
    QString line(last.start + last.length - 1, QLatin1Char(' '));
    for (const auto &[id, text] : values) {
        const imp::Column &c = imp::ColumnOf(columns, id);
        const bool number = id == imp::ColumnId::AmountA || id == imp::ColumnId::AmountB || id == imp::ColumnId::AmountC
                            || id == imp::ColumnId::QtyCases || id == imp::ColumnId::QtyPieces || id == imp::ColumnId::Gross
                            || id == imp::ColumnId::Discount || id == imp::ColumnId::TaxAmount;
        line.replace(c.start - 1, c.length, number ? text.rightJustified(c.length) : text.leftJustified(c.length));
    }
    return line;
}

inline void writeLines(const QString &name, const QStringList &lines)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + name.toStdString());
    for (const QString &l : lines) {
        const QByteArray bytes = l.toLatin1() + "\r\n";
        if (f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + name.toStdString());
    }
}

} // namespace bench
