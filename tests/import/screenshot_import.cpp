// Shows the main window with an invoice window that has loaded the
// new-layout samples and writes a picture of the screen: "loaded" on the
// second document, "verified" after verification, on the document whose
// second line has no item. For scripts/screenshots/import.sh.
//   screenshot_import loaded|verified SAMPLES_DIR OPTIONS_STORE OUT.png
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
#include <cstring>

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    const bool verified = argc == 5 && std::strcmp(argv[1], "verified") == 0;
    if (argc != 5 || (!verified && std::strcmp(argv[1], "loaded") != 0)) {
        std::fprintf(stderr, "usage: %s loaded|verified SAMPLES_DIR OPTIONS_STORE OUT.png\n", argv[0]);
        return 2;
    }
    const QString samples = QString::fromLocal8Bit(argv[2]);
    const QString store = QString::fromLocal8Bit(argv[3]);
    const QString out = QString::fromLocal8Bit(argv[4]);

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
    if (verified)
        fmMain->CheckLogin();

    int rc = 1;
    QTimer::singleShot(1500, [&] {
        if (verified) {
            for (QAction *a : fmMain->findChildren<QAction *>())
                if (a->text() == QLatin1String("Invoice 2..."))
                    a->trigger();
        } else {
            fmMain->dxbb_SLIV2Click();
        }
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
        if (verified)
            w->btnVerify->click();
        w->cdsMain->setRecNo(verified ? 6 : 2);
        QTimer::singleShot(1000, [&, w] {
            for (const QString &m : scripted->messages())
                std::fprintf(stderr, "message: %s\n", qPrintable(m));
            const bool saved = fmMain->screen()->grabWindow(0).save(out);
            rc = saved && scripted->messages().isEmpty() && (!verified || w->btnPost->isEnabled()) ? 0 : 1;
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
