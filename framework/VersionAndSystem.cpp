/*
 * Reads values from one fixed string table of a file's version resource, splits the FileVersion
 * text into four numbers for a display label, and reports the machine's local IPv4 address.
 */
#include "framework/KestrovaRoutines.h"

#include "platform/sysinfo/SystemInfo.h"
#include "platform/sysinfo/VersionResource.h"

#include <QCoreApplication>

namespace fw {
namespace {

const QString kStringTable = QStringLiteral("StringFileInfo\\040904E4\\");

std::optional<QString> versionValue(const QString &fileName, const QString &key)
{
    // No value when the file has no version resource; otherwise the key is looked up under the
    // kStringTable prefix.
    const auto resource = plat::ReadVersionResource(fileName);
    if (!resource)
        return std::nullopt;
    return resource->queryValue(kStringTable + key);
}

// A decimal whole number; an empty or malformed part gives 0.
int versionPart(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

QString beforeDot(const QString &s)
{
    const qsizetype dot = s.indexOf(u'.');
    return dot < 0 ? QString() : s.left(dot);
}

// Without a dot the whole text is "after" it, so that a short version text
// repeats its last part.
QString afterDot(const QString &s)
{
    return s.mid(s.indexOf(u'.') + 1);
}

} // namespace

void GetFileVersionNumbers(const QString &fileName, int &major, int &minor, int &release, int &build)
{
    // All four start at 0, so a file without the resource or without a FileVersion value reads as
    // 0.0.0.0.
    major = minor = release = build = 0;
    const auto text = versionValue(fileName, QStringLiteral("FileVersion"));
    if (!text)
        return;
    major = versionPart(beforeDot(*text));
    QString rest = afterDot(*text);
    minor = versionPart(beforeDot(rest));
    rest = afterDot(rest);
    release = versionPart(rest.contains(u'.') ? beforeDot(rest) : rest);
    build = versionPart(afterDot(rest));
}

QString GetVersionInfoValue(const QString &key, const QString &fileName)
{
    // A blank name stands for the running program, and a missing value reads as an empty string.
    const QString file = fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName;
    return versionValue(file, key).value_or(QString());
}

QString GetVersionLabel(const QString &fileName)
{
    int major = 0, minor = 0, release = 0, build = 0;
    GetFileVersionNumbers(fileName, major, minor, release, build);
    // With numbers 1, 2, 3 and 4 this reads "Version 1.2.3 (4)".
    return QString::asprintf("Version %d.%d.%d (%d)", major, minor, release, build);
}

QString GetLocalIPAddress()
{
    return plat::LocalIPv4Address();
}

} // namespace fw
