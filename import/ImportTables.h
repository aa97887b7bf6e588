#pragma once
// The field declarations of an import window's two in-memory tables: the
// documents table (one row per header line) and the lines table (one row per
// detail line). Field order, kinds and sizes are those the window declares;
// other code finds the fields by name without regard to case.
#include "platform/dataset/ClientDataSet.h"

#include <vector>

namespace imp {

const std::vector<plat::FieldDef> &DocumentFieldDefs();
const std::vector<plat::FieldDef> &LineFieldDefs();

// Declares the fields on a closed table and opens it empty.
void CreateDocumentsTable(plat::ClientDataSet &table);
void CreateLinesTable(plat::ClientDataSet &table);

} // namespace imp
