/*
 * Holds a fixed table of document types and lets callers list it or look one up by code. Each
 * entry has two layout entries, the new layout first and the old one second. DocumentTypeOf checks
 * the entries in table order against the first code only.
 */
#include "import/DocumentTypes.h"

#include "platform/core/Errors.h"

namespace imp {

namespace {

// Entries by LayoutIndex: the new layout first, then the old one.
// The captions are the menus' own, typing slips included.
constexpr DocumentType kDocumentTypes[] = {
    {"SL_SO", "", "SL_SO", "Sales Order", false,
     {{{"dxbbSLSO2", "Sales Order 2...", "Sales Order 2...", "Sales Order 2 - New...", "01"},
       {"dxbbSLSO1", "Sales Oder 1...", "Sales Oder 1", "Sales Order 1 - Old...", "02"}}}},
    {"SL_IV", "AR_IV", "AR_IV", "Sales", false,
     {{{"dxbb_SLIV2", "Invoice 2...", "Invoice 2", "Invoice 2 - New...", "01"},
       {"dxbb_SLIV1", "Invoice 1...", "Invoice 1", "Invoice 1 - Old...", "01"}}}},
    {"SL_CN", "AR_CN", "AR_CN", "Sales Returned", true,
     {{{"dxbb_SLCN2", "Credit Note 2...", "Credit Note 2", "Credit Note 2 - New...", "02"},
       {"dxbb_SLCN1", "Credit Note 1...", "Credit Note 1", "Credit Note 1 - Old...", "02"}}}},
};

} // namespace

// The span views the static array itself, so it stays valid for the whole run.
std::span<const DocumentType> DocumentTypes()
{
    return kDocumentTypes;
}

const DocumentType &DocumentTypeOf(const QString &code)
{
    // The match is exact and case-sensitive, so "SL_IV" finds the second entry while "sl_iv" falls
    // through to the exception.
    for (const DocumentType &t : kDocumentTypes)
        if (code == QLatin1String(t.code))
            return t;
    throw plat::Exception(QStringLiteral("Unknown document type \"%1\"").arg(code));
}

} // namespace imp
