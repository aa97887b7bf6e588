#include "import/fmSLIV1Unit.h"

TfmSLIV1::TfmSLIV1(TfmMain *owner)
    : TImportWindow(owner, {Layout, QStringLiteral("fmSLIV1-Old"), 6,
                            {46, 49, 120, 131, 53, 61, 40, 36, 41, 35, 34, 61, 66, 113, 89}})
{
}
