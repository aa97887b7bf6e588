#pragma once
// The import window of the old layout (ten-character document numbers, which
// get "00" in front; sales orders from record type "02").
#include "import/ImportWindow.h"

class TfmSLIV1 : public TImportWindow {
    Q_OBJECT
public:
    static constexpr imp::Layout Layout = imp::Layout::Old;
    explicit TfmSLIV1(TfmMain *owner);
};
