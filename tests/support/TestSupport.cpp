/*
 * Shared test helpers that run posted events and deferred deletions until they settle, read one
 * dataset field over every row, build two fixed sets of regional settings, and write and read test
 * files. File helpers throw std::runtime_error naming the path, which fails the calling test. The
 * lock helpers find a file's inode with lstat, then search /proc/locks for an flock waiter on that
 * inode.
 */
#include "tests/support/TestSupport.h"

#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <stdexcept>
#include <sys/stat.h>

namespace testsupport {

void settle()
{
    // The pass is repeated three times so that events and deletions posted while the previous pass
    // ran also get handled.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QStringList column(plat::ClientDataSet &table, const QString &field)
{
    QStringList out;
    // Only a recNo above 0 is restored; otherwise the cursor stays where the loop left it, at eof.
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
    // The settings are copied from fullStopSettings, so the date and time fields stay the same and
    // only the two separators swap.
    plat::FormatSettings s = fullStopSettings();
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    return s;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure, the same as a failed open.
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

// A waiter's line reads "1: -> FLOCK  ADVISORY  WRITE 5424 fe:00:10953128 0 EOF",
// the last number of the device and inode field being the inode.
bool lockAwaited(unsigned long long inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read /proc/locks");
    // For inode 10953128, wanted is ":10953128". The leading colon stops a longer inode such as
    // 110953128 from matching by suffix.
    const QByteArray wanted = ':' + QByteArray::number(inode);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Only waiter lines with "->" in the second word and FLOCK in the third are checked; blank
        // and short lines are skipped.
        if (words.size() < 7 || words[1] != "->" || words[2] != "FLOCK")
            continue;
        for (const QByteArray &w : words)
            if (w.count(':') == 2 && w.endsWith(wanted))
                return true;
    }
    return false;
}

unsigned long long inodeOf(const QString &path)
{
    struct stat st {};
    // lstat does not follow links; any failure gives 0 rather than an error.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace testsupport
