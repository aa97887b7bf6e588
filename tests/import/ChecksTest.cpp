// The checks across a loaded pair of files: repeated document numbers and
// detail lines that match no document, and the text that tells the user.
#include "import/ImportChecks.h"
#include "import/ImportTables.h"
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Declared at global scope, where QString lives, so gtest finds it by argument-dependent lookup
// and prints failing strings quoted.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One document per number (nullptr: no number), marked as given.
void fillDocuments(plat::ClientDataSet &t, std::initializer_list<std::pair<const char *, const char *>> rows)
{
    imp::CreateDocumentsTable(t);
    for (const auto &[no, mark] : rows) {
        t.append();
        // A null number leaves DocNo unset rather than setting an empty string.
        if (no)
            t.fieldByName("DocNo")->setAsString(QString::fromLatin1(no));
        t.fieldByName("Checked")->setAsString(QString::fromLatin1(mark));
        t.post();
    }
}

void fillLines(plat::ClientDataSet &t, const QStringList &numbers)
{
    imp::CreateLinesTable(t);
    for (const QString &no : numbers) {
        t.append();
        t.fieldByName("DocNo")->setAsString(no);
        t.post();
    }
}

// A QSet has no defined order; sorting makes the comparison with the expected list stable.
QStringList sorted(const QSet<QString> &set)
{
    QStringList out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RepeatedDocumentNumbers, CountsEveryRowWhateverItsMark)
{
    // Every row counts whatever its mark; IV3 seen three times is listed once. Numbers compare
    // with case, so "iv1" and "IV1" are different, and two rows without a number count as the
    // repeated number "".
    struct Case {
        const char *name;
        std::initializer_list<std::pair<const char *, const char *>> rows;
        QStringList repeated;
    } cases[] = {
        {"none", {{"IV1", "T"}, {"IV2", "T"}}, {}},
        {"a pair", {{"IV1", "T"}, {"IV2", "T"}, {"IV1", "T"}}, {"IV1"}},
        {"one of the pair unmarked", {{"IV1", "F"}, {"IV1", "T"}, {"IV2", "F"}}, {"IV1"}},
        {"three times, and a second pair", {{"IV3", "T"}, {"IV2", "T"}, {"IV3", "F"}, {"IV2", "T"}, {"IV3", "T"}},
         {"IV2", "IV3"}},
        {"numbers differ in case", {{"iv1", "T"}, {"IV1", "T"}}, {}},
        {"two rows without a number", {{nullptr, "T"}, {nullptr, "T"}, {"IV1", "T"}}, {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClientDataSet docs;
        fillDocuments(docs, c.rows);
        // The cursor is put on the first record before the call, so the check after it shows the
        // call leaves the cursor where it found it.
        docs.first();
        EXPECT_EQ(sorted(imp::RepeatedDocumentNumbers(docs)), c.repeated);
        EXPECT_EQ(docs.recNo(), 1) << "the cursor stays";
    }
}

TEST(LinesWithoutDocument, CountsLinesAndListsTheirFirstNumbers)
{
    // count is every unmatched line; listed holds distinct unmatched numbers in first-seen order,
    // at most five; others counts further distinct numbers. In the last case A1 to A7 plus a
    // second A6 make 8 lines with 7 numbers, five listed and 2 more, while IV2 matches although it
    // is unmarked.
    struct Case {
        const char *name;
        QStringList lines;
        int count;
        QStringList listed;
        int others;
        QString text;
    } cases[] = {
        {"every line matched", {"IV1", "IV2", "IV1"}, 0, {}, 0, {}},
        {"one line", {"IV1", "IV7"}, 1, {"IV7"}, 0, "1 detail line matches no document in the header file: IV7."},
        {"numbers listed once, in the lines' order", {"IV9", "IV1", "IV8", "IV9", "IV9"}, 4, {"IV9", "IV8"}, 0,
         "4 detail lines match no document in the header file: IV9, IV8."},
        {"more numbers than are listed",
         {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A6", "IV2"}, 8, {"A1", "A2", "A3", "A4", "A5"}, 2,
         "8 detail lines match no document in the header file: A1, A2, A3, A4, A5 and 2 more."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClientDataSet docs, lines;
        // An unmarked document and one without a number: marks play no part,
        // and a document without a number takes no line.
        fillDocuments(docs, {{"IV1", "T"}, {"IV2", "F"}, {nullptr, "T"}});
        fillLines(lines, c.lines);
        const imp::UnmatchedLines u = imp::LinesWithoutDocument(docs, lines);
        EXPECT_EQ(u.count, c.count);
        EXPECT_EQ(u.firstNumbers, c.listed);
        EXPECT_EQ(u.otherNumbers, c.others);
        // The text is only checked when some line is unmatched; its wording switches between "1
        // detail line matches" and "N detail lines match".
        if (u.count > 0) {
            EXPECT_EQ(imp::UnmatchedLinesText(u), c.text);
        }
    }
}

} // namespace
