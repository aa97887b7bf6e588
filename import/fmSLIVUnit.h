#pragma once
// The import window of the new layout (twelve-character document numbers).
#include "import/ImportWindow.h"

class TfmSLIV : public TImportWindow {
    Q_OBJECT
public:
    static constexpr imp::Layout Layout = imp::Layout::New;
    explicit TfmSLIV(TfmMain *owner);
};
