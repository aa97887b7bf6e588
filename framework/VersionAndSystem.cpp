#include "framework/KestrovaRoutines.h"

#include "platform/core/Regional.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/sysinfo/VersionResource.h"

#include <QCoreApplication>
#include <QLabel>

namespace fw {
namespace {

const QString kStringTable = QStringLiteral("StringFileInfo\\040904E4\\");

std::optional<QString> versionValue(const QString &fileName, const QString &key)
{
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
    const QString file = fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName;
    return versionValue(file, key).value_or(QString());
}

QString GetVersionLabel(const QString &fileName)
{
    int major = 0, minor = 0, release = 0, build = 0;
    GetFileVersionNumbers(fileName, major, minor, release, build);
    return QString::asprintf("Version %d.%d.%d (%d)", major, minor, release, build);
}

void ShowOSVersion(QLabel &label)
{
    const plat::OsFacts os = plat::ReadOsFacts();
    QString name;
    int build = 0;
    switch (os.platformId) {
    case plat::OsFacts::kPlatformWin9x:
        name = QStringLiteral("Windows 95");
        build = int(os.buildNumber & 0xFFFF);
        break;
    case plat::OsFacts::kPlatformNT:
        name = QStringLiteral("Windows NT");
        build = int(os.buildNumber);
        break;
    default:
        // The system's own name: "Windows" would be wrong on this platform.
        label.setText(QString::asprintf("%s %d.%d", os.systemName.toUtf8().constData(), os.majorVersion, os.minorVersion));
        return;
    }
    const QByteArray n = name.toUtf8();
    if (!os.servicePack.isEmpty())
        label.setText(QString::asprintf("%s %d.%d (Build %d: %s)", n.constData(), os.majorVersion, os.minorVersion, build,
                                        os.servicePack.toUtf8().constData()));
    else
        label.setText(QString::asprintf("%s %d.%d (Build %d)", n.constData(), os.majorVersion, os.minorVersion, build));
}

void ShowPhysicalMemory(QLabel &label)
{
    // The whole 64-bit total: a 32-bit count would show at most 4 GiB.
    const uint64_t kilobytes = plat::ReadTotalPhysicalMemory() / 1024;
    label.setText(plat::FormatFloat(QStringLiteral("#,###\" KB\""), double(kilobytes)));
}

QString GetLocalIPAddress()
{
    return plat::LocalIPv4Address();
}

} // namespace fw
