// Program entry: the application object with its title and icon, the main window, the
// progress window and the data module, in that order, then the message loop
// until the main window closes. The program reads no command-line option.
#include "bizapp/BizApp.h"
#include "import/ImportWindowFactory.h"
#include "platform/ui/Application.h"
#include "shell/ApplicationIcon.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    plat::Application &app = plat::Application::instance();
    app.setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
    QApplication::setWindowIcon(KestrovaApplicationIcon());
    bizapp::RegisterServer();

    auto mainWindow = std::make_unique<TfmMain>();
    fmMain = mainWindow.get();
    RegisterImportWindows(*fmMain);
    auto progressWindow = std::make_unique<TfmProgressBar>();
    fmProgressBar = progressWindow.get();
    auto dataModule = std::make_unique<TdmKestrova>();
    dmKestrova = dataModule.get();

    fmMain->showMaximized();
    const int rc = app.run();

    mainWindow.reset();
    FreeComLookup();
    progressWindow.reset();
    fmProgressBar = nullptr;
    dataModule.reset();
    return rc;
}
