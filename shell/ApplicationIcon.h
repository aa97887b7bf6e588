#pragma once
// The program's icon in every size it ships (shell/icons/), for the
// application's window icon: main window, import windows, dialogs and the
// about window's picture all show it.
#include <QIcon>

QIcon KestrovaApplicationIcon();
