/*
 * Builds the window by passing the class's own Layout to TImportWindow.
 */
#include "import/fmSLIVUnit.h"

TfmSLIV::TfmSLIV(TfmMain *owner)
    : TImportWindow(owner, Layout)
{
}
