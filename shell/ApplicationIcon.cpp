/*
 * Builds one icon holding a bundled image for each listed square size.
 */
#include "shell/ApplicationIcon.h"

QIcon KestrovaApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kestrova-mirandel-import-%1.png").arg(size), QSize(size, size));
    return icon;
}
