#include "import/fmSLIVUnit.h"

TfmSLIV::TfmSLIV(TfmMain *owner)
    : TImportWindow(owner, {Layout, QStringLiteral("fmSLIV"), 4,
                            {48, 52, 121, 129, 67, 76, 49, 34, 41, 33, 32, 60, 64, 110, 85}})
{
}
