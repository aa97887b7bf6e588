#pragma once
// Cutting the decoded lines of a header file and a detail file into an import
// window's documents table and lines table, by the columns of the window's
// layout. No widget: the window reads the files and the two tax codes and
// hands everything to CutFiles.
//
// Invariants: every header line is cut before the first detail line; rows
// keep file order; a line whose record type is not the window's is passed
// over. The first failing line stops the cutting with its error; the rows
// cut before it stay, and the row that line had begun is cancelled, so that
// no half-filled row is left in either table.
#include "import/ImportLayout.h"
#include "platform/core/DateTime.h"

#include <QString>
#include <QStringList>

namespace plat {
class ClientDataSet;
class TextLines;
}

namespace imp {

struct TaxCodes {
    QString zeroRated;   // option "TaxCodeZRL": lines whose tax indicator is exactly "0"
    QString standard;    // option "TaxCodeSR": every other line
};

// mmddyyyy in the first eight characters of adt; no time of day. Raises
// plat::EConvertError "Incorrect Date format - mmddyyyy." otherwise.
plat::DateTime GetDate(const QString &adt);

// Appends a marked document per header line and a marked line per detail line
// of the window's record type. Both tables must be open with the fields of
// ImportTables and in browse state.
void CutFiles(const QStringList &headerLines, const QStringList &detailLines, Layout layout,
              const QString &bizType, const TaxCodes &taxCodes, plat::ClientDataSet &documents,
              plat::ClientDataSet &lines);
// The same, on the lines of the files as they were read.
void CutFiles(const plat::TextLines &headerLines, const plat::TextLines &detailLines, Layout layout,
              const QString &bizType, const TaxCodes &taxCodes, plat::ClientDataSet &documents,
              plat::ClientDataSet &lines);
// The two halves of that, one file each: the header file's documents, then
// the detail file's lines.
void CutHeaderFile(const plat::TextLines &headerLines, Layout layout, const QString &bizType,
                   plat::ClientDataSet &documents);
void CutDetailFile(const plat::TextLines &detailLines, Layout layout, const QString &bizType,
                   const TaxCodes &taxCodes, plat::ClientDataSet &lines);

} // namespace imp
