#pragma once
// Gives the main window the two import window classes: the old-layout menu
// entries create TfmSLIV1, the new-layout ones TfmSLIV.
class TfmMain;

void RegisterImportWindows(TfmMain &main);
