#pragma once
// A small INI file kept line by line, so that a write changes only the keys
// it sets and keeps every other line (comments and unknown keys included).
// Sections and keys are matched without regard to case.
#include <QString>
#include <QStringList>
#include <optional>

namespace bizapp {

class IniFile {
public:
    // Reads the file; a missing file is an empty one. ServerError when it
    // exists and cannot be read.
    static IniFile load(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void addComment(const QString &line);                 // a line of its own at the end
    // Replaces the whole file (plat::WriteFileWhole): a failure raises
    // EFCreateError naming the file and the reason, and the file stays as it was.
    void save() const;

    const QString &path() const { return m_path; }

private:
    int findSection(const QString &section) const;    // line of "[section]", -1 when none
    int findKey(int sectionLine, const QString &key) const;
    QString m_path;
    QStringList m_lines;
};

} // namespace bizapp
