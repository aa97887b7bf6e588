#pragma once
// The program file's version resource. The build (kestrova_embed_version in
// cmake/KestrovaVersion.cmake) writes string tables into the ELF section
// kVersionSectionName; ReadVersionResource finds them in any ELF file.
//
// Section layout: NUL-terminated UTF-8 strings, first kVersionMagic, then
// triples (block, key, value) such as ("040904E4", "FileVersion", "1.3.0.11"),
// then an empty string.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace plat {

inline constexpr char kVersionSectionName[] = ".kestrova_version";
inline constexpr char kVersionMagic[] = "KESTROVA-VERSION-1";

struct VersionStringTable {
    QString block;                                    // language and code page, "040904E4"
    std::vector<std::pair<QString, QString>> strings; // key, value; in the order the build wrote them
};

struct VersionResource {
    std::vector<VersionStringTable> tables;

    // The value under "StringFileInfo\<block>\<key>", as the Windows lookup
    // takes it. Block and key compare without regard to ASCII letter case.
    // nullopt when the path names no value.
    std::optional<QString> queryValue(const QString &subBlock) const;
};

// The version resource of an ELF file. nullopt for a file that has none,
// a damaged one, a file that is not ELF or that cannot be read; never raises.
std::optional<VersionResource> ReadVersionResource(const QString &fileName);

// The section bytes decoded; nullopt when they are not a version resource.
std::optional<VersionResource> ParseVersionResource(const QByteArray &section);

} // namespace plat
