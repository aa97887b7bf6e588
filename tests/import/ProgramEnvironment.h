#pragma once
// One main window, progress window and data module for a whole test run, as
// the program entry makes them, on a demo company in a scratch folder.
#include "bizapp/BizApp.h"
#include "import/ImportWindowFactory.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace imptest {

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("KESTROVA_BIZAPP_HOME", m_home->path().toUtf8());
        bizapp::RegisterServer();
        fmProgressBar = new TfmProgressBar;
        dmKestrova = new TdmKestrova;
        fmMain = new TfmMain;
        RegisterImportWindows(*fmMain);
        fmMain->resize(1200, 800);
        fmMain->show();
        fmMain->CheckLogin();
    }
    void TearDown() override
    {
        delete fmMain;
        fmMain = nullptr;
        FreeComLookup();
        delete dmKestrova;
        dmKestrova = nullptr;
        delete fmProgressBar;
        fmProgressBar = nullptr;
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

} // namespace imptest
