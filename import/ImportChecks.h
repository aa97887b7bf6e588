#pragma once
// What a loaded pair of files holds that no single row shows: document
// numbers that more than one header line uses, and detail lines whose
// document number no header line has. No widget; both read the tables
// without moving their cursors.
#include <QSet>
#include <QString>
#include <QStringList>

namespace plat {
class ClientDataSet;
}

namespace imp {

// The document numbers that more than one row of the documents table holds,
// whatever the rows' marks. A row without a number counts as the empty text.
QSet<QString> RepeatedDocumentNumbers(const plat::ClientDataSet &documents);

struct UnmatchedLines {
    int count = 0;              // detail lines whose DocNo no document has
    QStringList firstNumbers;   // their numbers, each once, in the lines table's order, at most kListedNumbers
    int otherNumbers = 0;       // how many further numbers there are
    static constexpr int kListedNumbers = 5;
};

// The lines table must be unlinked, so that it holds every line.
UnmatchedLines LinesWithoutDocument(const plat::ClientDataSet &documents, const plat::ClientDataSet &lines);

// "3 detail lines match no document in the header file: 0001, 0002, 0003."
// and, past the listed numbers, " and 2 more." in place of the full stop.
QString UnmatchedLinesText(const UnmatchedLines &unmatched);

} // namespace imp
