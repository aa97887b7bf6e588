#pragma once
// What the test folders share: the event loop run dry, a table's column as
// text, fixed regional settings, test files written and read back, and the
// message of a raised error, the lock waits that the system shows. Nothing
// here needs a widget.
#include "platform/core/Regional.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat {
class ClientDataSet;
}

namespace testsupport {

// Runs the pending events, deletions included, a few times over.
void settle();

// The field's values as text over every row in table order; the cursor ends
// on the record it was on.
QStringList column(plat::ClientDataSet &table, const QString &field);

// English settings: the full stop as decimal separator, the comma as
// thousands separator, dd/MM/yyyy dates with '/', ':' in times.
plat::FormatSettings fullStopSettings();
// The same with the comma as decimal and the full stop as thousands separator.
plat::FormatSettings commaSettings();

// Replaces the file with the bytes; a file that cannot be written or read
// raises std::runtime_error naming it, which fails the test.
void writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);
// The lines in Latin-1, each ended by CR LF, as the distributor's files are;
// returns the path.
QString writeLines(const QString &path, const QStringList &lines);

// Whether some process or thread waits in flock for the lock of the file
// with this inode, as /proc/locks shows it.
bool lockAwaited(unsigned long long inode);
// The inode of the file at the path, links not followed; 0 when there is none.
unsigned long long inodeOf(const QString &path);

// The message of what f raises as E, or "<nothing raised>".
template <typename E, typename F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace testsupport
