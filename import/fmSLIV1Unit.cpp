/*
 * Builds the window by passing the class's own Layout to TImportWindow.
 */
#include "import/fmSLIV1Unit.h"

TfmSLIV1::TfmSLIV1(TfmMain *owner)
    : TImportWindow(owner, Layout)
{
}
