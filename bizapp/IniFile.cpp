/*
 * Parses and edits INI text as a list of raw lines. Lookups scan for a section header and then for
 * a key up to the next header, both without regard to case. setValue edits, appends or inserts one
 * line and leaves the rest untouched, and save writes the lines back joined with newlines.
 */
#include "bizapp/IniFile.h"

#include "bizapp/ServerError.h"
#include "platform/core/WholeFile.h"

#include <QFile>

namespace bizapp {

namespace {

bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    // Only a whole trimmed line in brackets is a header; the name inside is trimmed too.
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKeyLine(const QString &line, const QString &key, QString *value = nullptr)
{
    const QString t = line.trimmed();
    // Comment lines never match a key, even when they contain '='.
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // eq <= 0 rejects lines with no '=' and lines that start with '=' (no key).
    if (eq <= 0 || t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    IniFile ini;
    ini.m_path = path;
    QFile f(path);
    // A missing file yields no lines but keeps the path, so save creates it.
    if (!f.exists())
        return ini;
    if (!f.open(QIODevice::ReadOnly))
        throw ServerError(QStringLiteral("Cannot read the settings file \"%1\": %2").arg(path, f.errorString()));
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ini.m_lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after a final newline; save adds one back.
    if (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty())
        ini.m_lines.removeLast();
    return ini;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (isSectionLine(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    // Stops at the next header, so a key of a later section is not found.
    for (int i = sectionLine + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        if (isKeyLine(m_lines[i], key))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const int k = findKey(s, key);
    if (k < 0)
        return std::nullopt;
    QString v;
    isKeyLine(m_lines[k], key, &v);
    return v;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // The whole line is rewritten, so an existing key's spelling and spacing become key=value.
    const QString line = key + QLatin1Char('=') + value;
    int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after one blank separator line unless the file already
        // ends with a blank one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    int end = s + 1;
    while (end < m_lines.size() && !isSectionLine(m_lines[end]))
        ++end;
    // Steps back over trailing blank lines so the key joins the section's last entry: with [A],
    // x=1, a blank line and [B], setting A's y puts y=... right after x=1, before the blank.
    while (end > s + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

void IniFile::addComment(const QString &line)
{
    m_lines << line;
}

void IniFile::save() const
{
    plat::WriteFileWhole(m_path, (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace bizapp
