#pragma once
// The framework's shared routines: the options store, text routines, version
// and system information. None keeps state between calls; every error goes
// to the caller unchanged, after the objects a routine made are freed.
// The routines that take a widget (row marking, the two system-facts labels)
// are in framework_ui; all the others are in framework_core, which links no
// widget.
#include "platform/core/Variant.h"

#include <QString>
#include <chrono>
#include <optional>

class QLabel;

namespace plat {
class ClientDataSet;
class DataSource;
}
namespace plat::ui {
class GridTableView;
}

namespace fw {

// --- options store
// The store is a data packet file of the records SEQ, TYPE, DESCRIPTION and
// CONTENT, indented by FormatDataPacketXml. It is read anew on every call and
// replaced whole on every write, through a temporary file in the same folder,
// so that a failed write leaves the old file as it was.
//
// Keys match without regard to the case of A to Z; of several matches the
// first in file order counts. A record of TYPE "Memo" holds its value as rich
// text, except under the keys "AutoPostList", "AutoExpList" and "GSTMap".
// A missing file raises EFOpenError, a damaged one EDatabaseError; neither
// routine ever creates the file.
//
// Writers of one store take turns: WriteOption holds an exclusive lock on the
// file ".<name>.lock" beside the store's real file (links followed) while it
// reads, changes and replaces the store, so that no write undoes another's.
// The lock file gets the store's permission bits when it is made and is never
// removed. A write that cannot have the lock within OptionsLockWait() raises
// EFCreateError and writes nothing; so does one whose lock file cannot be
// made, naming that file. Reads take no lock: a replaced store is always
// whole.
QString ReadOption(const QString &fileName, const QString &key);
void WriteOption(const QString &fileName, const QString &key, const plat::Variant &value, const QString &optionType);
// How long WriteOption waits for another writer's lock: five seconds. Tests
// shorten it and put it back.
std::chrono::milliseconds &OptionsLockWait();

// Writes the whole table, pending changes made permanent. A blank file name
// stands for the running program file without its extension; a program file
// without one is never overwritten (EFCreateError).
void SaveDataSetXml(plat::ClientDataSet &table, const QString &fileName);
// Re-indents a data packet and replaces the file with it whole
// (plat::WriteFileWhole). A file that cannot be replaced raises EFCreateError
// "Cannot create file "%s". <reason>" and stays as it was; an existing file
// keeps its permissions.
void SaveFormattedXml(const QString &xml, const QString &fileName);
// The smallest number from 1 to 99999 that no record holds in the field;
// nullopt when all are taken. A record without a value raises EVariantError.
std::optional<int> NextFreeNumber(plat::ClientDataSet &table, const QString &fieldName);
// The field's values in table order, each followed by CR LF; the cursor ends
// after the last record.
QString GetFieldValueList(plat::ClientDataSet &table, const QString &fieldName);
// The plain text of a rich-text document, trimmed; a text that is not rich
// text comes back trimmed.
QString RichTextToPlain(const QString &richText);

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

// --- text routines
// Cuts the middle out of a text longer than maxLength and puts "..." there.
QString ShortenMiddle(const QString &text, int maxLength);
// The index-th item (from 0) of a text split strictly at the delimiter, items
// that start with a double quote read up to the closing one; empty text when
// there is no such item. A negative index raises EListError.
QString GetDelimitedItem(const QString &text, int index, QChar delimiter);

// --- version and system information
// A file without a version resource (or without FileVersion in the block
// "040904E4") gives 0.0.0.0 and empty values; nothing is raised.
void GetFileVersionNumbers(const QString &fileName, int &major, int &minor, int &release, int &build);
// An empty file name stands for the running program file.
QString GetVersionInfoValue(const QString &key, const QString &fileName);
QString GetVersionLabel(const QString &fileName);     // "Version 1.3.0 (11)"
void ShowOSVersion(QLabel &label);                     // "Linux 6.1"
void ShowPhysicalMemory(QLabel &label);                // "16,318,396 KB"
QString GetLocalIPAddress();                           // empty on any failure

} // namespace fw
