#pragma once
// Gives the main window its import menus, one per layout with an entry per
// document type, from the layout and document-type tables, and the factory of
// their windows: the old-layout entries create TfmSLIV1, the new-layout ones
// TfmSLIV.
class TfmMain;

void RegisterImportWindows(TfmMain &main);
