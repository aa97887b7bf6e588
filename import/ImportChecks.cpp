/*
 * Finds, without widgets or cursor moves, the document numbers that more than one document uses
 * and the detail lines whose number no document has, and words the second result as one message.
 * Both checks read rows by index and compare each row's DocNo as text, with a null or empty value
 * read as the empty text. The lines check first collects every document number that has a value
 * into a set, then walks the lines against it.
 */
#include "import/ImportChecks.h"

#include "platform/dataset/ClientDataSet.h"

#include <QHash>

namespace imp {

namespace {

QString textAt(const plat::ClientDataSet &table, int row, int field)
{
    const plat::Variant v = table.valueAt(row, field);
    return v.isEmptyOrNull() ? QString() : v.toString();
}

int docNoIndex(const plat::ClientDataSet &table)
{
    return table.fieldByName(QStringLiteral("DocNo"))->index();
}

} // namespace

// Each number is reported once, however often it repeats: for the numbers A, B, A, A the result is
// {A}. Two rows without a number make the empty text a repeated number.
QSet<QString> RepeatedDocumentNumbers(const plat::ClientDataSet &documents)
{
    const int field = docNoIndex(documents);
    QSet<QString> seen;
    QSet<QString> repeated;
    const int rows = documents.recordCount();
    for (int row = 0; row < rows; ++row) {
        const QString no = textAt(documents, row, field);
        if (seen.contains(no))
            repeated.insert(no);
        else
            seen.insert(no);
    }
    return repeated;
}

UnmatchedLines LinesWithoutDocument(const plat::ClientDataSet &documents, const plat::ClientDataSet &lines)
{
    QSet<QString> numbers;
    const int documentField = docNoIndex(documents);
    const int documentRows = documents.recordCount();
    for (int row = 0; row < documentRows; ++row) {
        // A document without a number takes no line.
        const plat::Variant v = documents.valueAt(row, documentField);
        if (!v.isEmptyOrNull())
            numbers.insert(v.toString());
    }

    UnmatchedLines out;
    QSet<QString> listed;
    const int lineField = docNoIndex(lines);
    const int lineRows = lines.recordCount();
    for (int row = 0; row < lineRows; ++row) {
        const QString no = textAt(lines, row, lineField);
        // A line with no number finds no match here, because rows without a value never enter the
        // set.
        if (numbers.contains(no))
            continue;
        // The count goes up for every unmatched line, but the listing only goes up for distinct
        // numbers: ten unmatched lines over seven numbers give count 10, five listed numbers and
        // otherNumbers 2.
        ++out.count;
        if (listed.contains(no))
            continue;
        listed.insert(no);
        if (out.firstNumbers.size() < UnmatchedLines::kListedNumbers)
            out.firstNumbers << no;
        else
            ++out.otherNumbers;
    }
    return out;
}

QString UnmatchedLinesText(const UnmatchedLines &unmatched)
{
    // The count here is of lines, not of distinct numbers, so a single listed number can still
    // take the plural wording.
    const QString head = unmatched.count == 1
                             ? QStringLiteral("1 detail line matches no document in the header file: ")
                             : QStringLiteral("%1 detail lines match no document in the header file: ").arg(unmatched.count);
    const QString tail = unmatched.otherNumbers > 0 ? QStringLiteral(" and %1 more.").arg(unmatched.otherNumbers)
                                                    : QStringLiteral(".");
    return head + unmatched.firstNumbers.join(QStringLiteral(", ")) + tail;
}

} // namespace imp
