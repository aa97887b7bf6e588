// The system facts that the about window shows in its labels.
#include "framework/KestrovaUiRoutines.h"

#include "platform/core/Regional.h"
#include "platform/sysinfo/SystemInfo.h"

#include <QLabel>

namespace fw {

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

} // namespace fw
