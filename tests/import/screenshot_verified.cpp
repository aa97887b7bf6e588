// Shows the main window with an invoice window that has loaded and verified
// the new-layout samples, on the document whose second line has no item, and
// writes a picture of the screen. For scripts/screenshots/verified.sh.
//   screenshot_verified SAMPLES_DIR OPTIONS_STORE OUT.png
#include "bizapp/BizApp.h"
#include "import/fmSLIV1Unit.h"
#include "import/fmSLIVUnit.h"
#include "import/ImportWindowFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridTableView.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SAMPLES_DIR OPTIONS_STORE OUT.png\n", argv[0]);
        return 2;
    }
    const QString samples = QString::fromLocal8Bit(argv[1]);
    const QString store = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);

    plat::Application &app = plat::Application::instance();
    app.setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
    bizapp::RegisterServer();
    auto *scripted = new plat::ScriptedDialogs;
    plat::Dialogs::install(std::unique_ptr<plat::Dialogs>(scripted));

    fmMain = new TfmMain;
    RegisterImportWindows(*fmMain);
    fmProgressBar = new TfmProgressBar;
    dmKestrova = new TdmKestrova;
    fmMain->sOptionPath = store;
    // Xvfb runs no window manager that would maximise the frame.
    fmMain->setGeometry(fmMain->screen()->availableGeometry());
    fmMain->show();
    // Without a window manager the frame may never be activated, which is
    // when the program checks the login.
    fmMain->CheckLogin();

    int rc = 1;
    QTimer::singleShot(1500, [&] {
        for (QAction *a : fmMain->findChildren<QAction *>())
            if (a->text() == QLatin1String("Invoice 2..."))
                a->trigger();
        auto *w = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
        if (!w) {
            std::fprintf(stderr, "no import window\n");
            qtApp.exit(1);
            return;
        }
        scripted->fileAnswers = {samples + "/new/SLHDR.csv", samples + "/new/SLDTL.csv"};
        w->btnGetFile->click();
        TWMSysCommand maximise;
        maximise.CmdType = SC_MAXIMIZE;
        w->MaximizeToClientArea(maximise);
        w->btnVerify->click();
        w->cdsMain->setRecNo(6);
        QTimer::singleShot(1000, [&, w] {
            for (const QString &m : scripted->messages())
                std::fprintf(stderr, "message: %s\n", qPrintable(m));
            const bool saved = fmMain->screen()->grabWindow(0).save(out);
            rc = saved && scripted->messages().isEmpty() && w->btnPost->isEnabled() ? 0 : 1;
            qtApp.exit(rc);
        });
    });
    app.run();
    delete fmMain;
    FreeComLookup();
    delete dmKestrova;
    delete fmProgressBar;
    return rc;
}
