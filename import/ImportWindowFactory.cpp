#include "import/ImportWindowFactory.h"

#include "import/fmSLIV1Unit.h"
#include "import/fmSLIVUnit.h"
#include "shell/fmMainUnit.h"

void RegisterImportWindows(TfmMain &main)
{
    main.setImportWindowFactory([](ImportLayout layout, TfmMain *owner) -> QWidget * {
        if (layout == ImportLayout::Old)
            return new TfmSLIV1(owner);
        return new TfmSLIV(owner);
    });
}
