/*
 * Decodes the version string tables that the build stores in an ELF section. ReadVersionResource
 * fetches the section bytes, ParseVersionResource splits them into tables, and queryValue looks a
 * value up by a backslash path.
 */
#include "VersionResource.h"

#include "ElfSection.h"

#include <QStringList>

namespace plat {

std::optional<QString> VersionResource::queryValue(const QString &subBlock) const
{
    const QStringList parts = subBlock.split(QLatin1Char('\\'));
    // Only a three-part path that starts with StringFileInfo is answered:
    // "StringFileInfo\040904E4\FileVersion" passes, while a bare "FileVersion" gives nullopt.
    if (parts.size() != 3 || parts[0].compare(QLatin1String("StringFileInfo"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A block can head several tables when other blocks came between its triples, so each matching
    // table is searched and the first matching key wins.
    for (const VersionStringTable &table : tables) {
        if (table.block.compare(parts[1], Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &[key, value] : table.strings)
            if (key.compare(parts[2], Qt::CaseInsensitive) == 0)
                return value;
    }
    return std::nullopt;
}

std::optional<VersionResource> ParseVersionResource(const QByteArray &section)
{
    // Split at NULs. An empty string where a block would start closes the
    // list (keys and values may be empty); padding after it is ignored.
    std::vector<QByteArray> strings;
    qsizetype start = 0;
    bool closed = false;
    while (start < section.size()) {
        const qsizetype end = section.indexOf('\0', start);
        if (end < 0)
            return std::nullopt;
        const QByteArray s = section.mid(start, end - start);
        start = end + 1;
        // An empty string closes the list only where a block would start, after the magic and
        // whole triples. With the magic plus one triple, the size is 4 and (4-1) % 3 == 0.
        if (!strings.empty() && s.isEmpty() && (strings.size() - 1) % 3 == 0) {
            closed = true;
            break;
        }
        strings.push_back(s);
    }
    if (!closed || strings.front() != kVersionMagic)
        return std::nullopt;

    VersionResource resource;
    for (size_t i = 1; i + 2 < strings.size(); i += 3) {
        const QString block = QString::fromUtf8(strings[i]);
        // Consecutive triples with the same block share one table; a block that returns after
        // another starts a new table.
        if (resource.tables.empty() || resource.tables.back().block != block)
            resource.tables.push_back({block, {}});
        resource.tables.back().strings.emplace_back(QString::fromUtf8(strings[i + 1]), QString::fromUtf8(strings[i + 2]));
    }
    return resource;
}

std::optional<VersionResource> ReadVersionResource(const QString &fileName)
{
    const auto section = ReadElfSection(fileName, kVersionSectionName);
    if (!section)
        return std::nullopt;
    return ParseVersionResource(*section);
}

} // namespace plat
