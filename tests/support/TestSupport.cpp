#include "tests/support/TestSupport.h"

#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <stdexcept>

namespace testsupport {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QStringList column(plat::ClientDataSet &table, const QString &field)
{
    QStringList out;
    const int keep = table.recNo();
    for (table.first(); !table.eof(); table.next())
        out << table.fieldByName(field)->asString();
    if (keep > 0)
        table.setRecNo(keep);
    return out;
}

plat::FormatSettings fullStopSettings()
{
    plat::FormatSettings s;
    s.decimalSeparator = '.';
    s.thousandSeparator = ',';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    return s;
}

plat::FormatSettings commaSettings()
{
    plat::FormatSettings s = fullStopSettings();
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    return s;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file " + path.toStdString());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the test file " + path.toStdString());
    return f.readAll();
}

QString writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toLatin1() + "\r\n";
    writeBytes(path, bytes);
    return path;
}

} // namespace testsupport
