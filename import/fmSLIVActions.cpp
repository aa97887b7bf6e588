// The import window's commands that act on loaded documents: verification,
// posting, the marking commands, and the auxiliary methods they share.
#include "framework/KestrovaRoutines.h"
#include "import/ImportWindow.h"

// The item at AIndex in a '|'-delimited string, as fw::GetDelimitedItem picks it.
QString TImportWindow::ValueOfBarStr(const QString &AStr, int AIndex)
{
    return fw::GetDelimitedItem(AStr, AIndex, QLatin1Char('|'));
}

// Returns AValue as given. Discount does not enter the result.
plat::Variant TImportWindow::GetDiscountedValue(plat::Variant AValue, QString Discount)
{
    Q_UNUSED(Discount);
    return AValue;
}

// Always returns an empty string, whatever the arguments.
QString TImportWindow::GetCode(const QString &ACode, const QString &ATable, const QString &AFld)
{
    Q_UNUSED(ACode);
    Q_UNUSED(ATable);
    Q_UNUSED(AFld);
    return {};
}

// The result is AType. ACode is not read.
QString TImportWindow::GetUOM(const QString &ACode, const QString &AType)
{
    Q_UNUSED(ACode);
    return AType;
}

void TImportWindow::btnVerifyClick() {}

void TImportWindow::VerifyDocuments() {}

void TImportWindow::btnPostClick() {}

void TImportWindow::PostDocuments() {}

void TImportWindow::MarkHighlighted1Click() {}

void TImportWindow::ClearHighlighted1Click() {}

void TImportWindow::MarkAll1Click() {}

void TImportWindow::ClearAll1Click() {}

void TImportWindow::MarkHighlightedDocuments() {}

void TImportWindow::UnmarkHighlightedDocuments() {}

void TImportWindow::MarkAllDocuments() {}

void TImportWindow::UnmarkAllDocuments() {}
