#pragma once
// The framework's routines that work on widgets (framework_ui): the row
// marking of a grid and the two system-facts labels. Like those of
// KestrovaRoutines.h, none keeps state between calls and every error goes to
// the caller unchanged.
#include <QString>

class QLabel;

namespace plat {
class DataSource;
}
namespace plat::ui {
class GridTableView;
}

namespace fw {

// --- row marking
// Both write the mark into the field CHECKED (any letter case), post each
// record at once, show the hourglass while they work and end with the
// default cursor and the table's current record where it was, also when a
// record is refused (that error then goes on; marks posted before it stay).
// Every record of the source's table, in table order, with the bound
// controls suspended; a closed table is left alone, cursor included.
void MarkAllRows(const QString &mark, plat::DataSource &dataSource);
// The rows selected in the view, with the view's updates held; then the
// record that was current, when the view's focused row is at its position.
// A closed table is left alone.
void MarkSelectedRows(const QString &mark, plat::DataSource &dataSource, plat::ui::GridTableView &view);

// --- system information
void ShowOSVersion(QLabel &label);                     // "Linux 6.1"
void ShowPhysicalMemory(QLabel &label);                // "16,318,396 KB"

} // namespace fw
