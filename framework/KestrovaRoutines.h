#pragma once
// The framework's shared routines: the options store, text routines, row
// marking, version and system information. None keeps state between calls.
#include "platform/core/Variant.h"

#include <QString>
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
QString ReadOption(const QString &fileName, const QString &key);
void WriteOption(const QString &fileName, const QString &key, const plat::Variant &value, const QString &optionType);
void SaveDataSetXml(plat::ClientDataSet &table, const QString &fileName);
void SaveFormattedXml(const QString &xml, const QString &fileName);
std::optional<int> NextFreeNumber(plat::ClientDataSet &table, const QString &fieldName);
QString GetFieldValueList(plat::ClientDataSet &table, const QString &fieldName);
QString RichTextToPlain(const QString &richText);

// --- text routines
QString ShortenMiddle(const QString &text, int maxLength);
QString GetDelimitedItem(const QString &text, int index, QChar delimiter);

// --- row marking (on the field "CHECKED")
void MarkAllRows(const QString &mark, plat::DataSource &source);
void MarkSelectedRows(const QString &mark, plat::DataSource &source, plat::ui::GridTableView &view);

// --- version and system information
void GetFileVersionNumbers(const QString &fileName, int &major, int &minor, int &release, int &build);
QString GetVersionInfoValue(const QString &key, const QString &fileName);
QString GetVersionLabel(const QString &fileName);
void ShowOSVersion(QLabel &label);
void ShowPhysicalMemory(QLabel &label);
QString GetLocalIPAddress();

} // namespace fw
