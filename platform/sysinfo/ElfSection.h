#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {

// Reads the contents of the section called `sectionName` from an ELF file
// (32 or 64 bit, either byte order), by the section header table alone.
// Anything short of a well-formed file holding that section with contents
// (missing file, not ELF, truncated, a NOBITS section, an implausible size)
// gives nullopt; nothing is ever raised.
std::optional<QByteArray> ReadElfSection(const QString &fileName, const QByteArray &sectionName);

} // namespace plat
