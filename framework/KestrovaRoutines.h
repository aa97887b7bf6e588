#pragma once
// The framework's shared routines without a widget (framework_core): the
// options store, text routines, version and system information. None keeps
// state between calls; every error goes to the caller unchanged, after the
// objects a routine made are freed. Those that take a widget are in
// KestrovaUiRoutines.h (framework_ui).
#include "platform/core/Variant.h"

#include <QString>
#include <chrono>
#include <optional>

namespace plat {
class ClientDataSet;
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
// Writers of one store take turns: WriteOption, like every save of the
// options window (OptionsCopy), holds an exclusive lock on the file
// ".<name>.lock" beside the store's real file (links followed) while it
// reads, changes and replaces the store, so that no write undoes another's.
// The lock file gets the store's permission bits when it is made and is never
// removed. A write that cannot have the lock within OptionsLockWait() raises
// EFCreateError and writes nothing; so does one whose lock file cannot be
// made or is not a regular file, naming that file. Reads take no lock: a
// replaced store is always whole.
QString ReadOption(const QString &fileName, const QString &key);
void WriteOption(const QString &fileName, const QString &key, const plat::Variant &value, const QString &optionType);
// How long WriteOption waits for another writer's lock: five seconds.
std::chrono::milliseconds OptionsLockWait();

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
QString GetLocalIPAddress();                           // empty on any failure

} // namespace fw
