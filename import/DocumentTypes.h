#pragma once
// The document types an import can make, as one table: what the import of a
// type does differently, and how its entry in each layout's menu looks. The
// main window's menus, verification, posting and the cutting all read this
// table; a new type is a new row, and every row fills every layout's entry.
//
// Invariants: codes are unique; every row has an entry for every layout,
// with an entry name unique over the whole table.
#include "import/ImportLayout.h"

#include <QString>
#include <array>
#include <span>

namespace imp {

// The entry of a document type in the menu of one layout, and the record
// type its window takes from that layout's files.
struct MenuEntry {
    const char *name;            // the menu entry's object name ("dxbbSLSO1")
    const char *caption;         // the entry's text
    const char *hint;            // its status-bar hint
    const char *windowCaption;   // the caption of the window it opens
    const char *recordType;      // "01" or "02"
};

struct DocumentType {
    const char *code;                 // the business object: "SL_SO", "SL_IV", "SL_CN"
    const char *customerTable;        // the window's customer document table; empty for none
    const char *duplicateTable;       // where verification looks for a document number already used
    const char *postingDescription;   // the Description posted on every document
    bool linesCarryDescription2;      // posting writes each line's Description2 (the reason)
    std::array<MenuEntry, kLayoutCount> entries;   // by LayoutIndex

    const MenuEntry &entry(Layout layout) const { return entries[LayoutIndex(layout)]; }
};

// In menu order.
std::span<const DocumentType> DocumentTypes();

// The row of the code; any other code raises plat::Exception: no window is
// ever made for one.
const DocumentType &DocumentTypeOf(const QString &code);

} // namespace imp
