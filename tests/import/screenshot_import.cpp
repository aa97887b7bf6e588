// Shows the main window with an import window that has loaded the new-layout
// samples, and writes a picture of it. For scripts/screenshots/import.sh.
//   screenshot_import SAMPLES_DIR OPTIONS_STORE OUT.png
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

    int rc = 1;
    QTimer::singleShot(1500, [&] {
        fmMain->dxbb_SLIV2Click();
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
        w->cdsMain->setRecNo(2);
        QTimer::singleShot(1000, [&, w] {
            for (const QString &m : scripted->messages())
                std::fprintf(stderr, "message: %s\n", qPrintable(m));
            const bool saved = fmMain->screen()->grabWindow(0).save(out);
            rc = saved && scripted->messages().isEmpty() ? 0 : 1;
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
