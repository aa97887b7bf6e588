// Shows the options window on a copy of the starting store, and the about
// window with the shipped history file, and saves a picture of each.
//   screenshot_options_about <Common folder> <output folder>
#include "framework/KestrovaRoutines.h"
#include "framework/fmAboutUnit.h"
#include "framework/fmOptionsUnit.h"
#include "platform/ui/Application.h"
#include "platform/ui/GridTableView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
}

bool save(QWidget &w, const QString &file)
{
    settle();
    const bool ok = w.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Common folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QDir common(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    plat::Application::instance().setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));

    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("KestrovaMirandelImpOptions"));
    if (!QFile::copy(common.filePath(QStringLiteral("KestrovaMirandelImpOptions")), store)) {
        std::fprintf(stderr, "no starting store in %s\n", argv[1]);
        return 1;
    }
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    fw::WriteOption(store, QStringLiteral("LastProject"), plat::Variant("ALPHA"), QStringLiteral("Memo"));
    fw::WriteOption(store, QStringLiteral("Icon"), plat::Variant("ICON"), QStringLiteral("Icon"));

    fw::TfmOptions options;
    options.lDBXMLFile = store;
    options.move(40, 40);
    options.show();
    settle();
    options.cxTVOptions->setFocusedRow(2);

    fw::TfmAbout about;
    about.LoadHistory(common.filePath(QStringLiteral("History.rtf")));
    about.move(600, 40);
    about.show();

    bool ok = save(options, out.filePath(QStringLiteral("options.png")));
    ok = save(about, out.filePath(QStringLiteral("about.png"))) && ok;
    // Both stay on the screen a while for a picture of the whole screen.
    for (int i = 0; i < 120; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
    return ok ? 0 : 1;
}
