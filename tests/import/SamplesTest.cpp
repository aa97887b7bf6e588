// The shipped sample files cut in every kind of window, and what each holds.
#include "import/ImportCutting.h"
#include "import/ImportTables.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <gtest/gtest.h>

using imp::Layout;

namespace {

// Reads one sample file as a list of lines from the layout's folder under the samples directory
// fixed at build time.
QStringList sample(const char *layout, const char *file)
{
    return plat::LoadTextFileLines(QStringLiteral(KESTROVA_SAMPLES_DIR "/%1/%2").arg(layout, file));
}

// Cuts the header and detail samples with the list "ZRL", "SR", checks the counts of documents and
// lines, then compares each document's amount with the sum of its lines: the difference is 0
// except for the one document named in the case, whose amount exceeds its lines by 0.02.
TEST(ImportSamples, EveryWindowKindLoadsItsDocumentsAndLines)
{
    plat::ScopedFormatSettings scoped(testsupport::fullStopSettings());
    struct Case {
        Layout layout;
        const char *bizType;
        int docs, lines;
        const char *rounded;   // the document whose lines fall short of its amount
    };
    const Case cases[] = {
        {Layout::New, "SL_IV", 9, 14, "IV2401007"}, {Layout::New, "SL_SO", 9, 14, "IV2401007"},
        {Layout::New, "SL_CN", 2, 3, ""},           {Layout::Old, "SL_IV", 9, 14, "002401007"},
        {Layout::Old, "SL_SO", 2, 3, ""},           {Layout::Old, "SL_CN", 2, 3, ""},
    };
    for (const Case &c : cases) {
        const char *dir = imp::LayoutName(c.layout);
        SCOPED_TRACE(std::string(dir) + " " + c.bizType);
        plat::ClientDataSet docs;
        plat::ClientDataSet lines;
        imp::CreateDocumentsTable(docs);
        imp::CreateLinesTable(lines);
        imp::CutFiles(sample(dir, "SLHDR.csv"), sample(dir, "SLDTL.csv"), c.layout, c.bizType, {"ZRL", "SR"},
                      docs, lines);
        EXPECT_EQ(docs.recordCount(), c.docs);
        EXPECT_EQ(lines.recordCount(), c.lines);

        QMap<QString, plat::Currency> lineSums;
        for (lines.first(); !lines.eof(); lines.next())
            lineSums[lines.fieldByName("DocNo")->asString()] += lines.fieldByName("Amount")->asCurrency();
        // Counting documents per number finds the numbers that appear twice, whose line sums
        // belong to no single document and so cannot be compared with either amount.
        QMap<QString, int> docCount;
        for (docs.first(); !docs.eof(); docs.next())
            ++docCount[docs.fieldByName("DocNo")->asString()];
        for (docs.first(); !docs.eof(); docs.next()) {
            const QString no = docs.fieldByName("DocNo")->asString();
            if (docCount[no] > 1)
                continue;   // the two documents of one number share their lines
            const plat::Currency diff = docs.fieldByName("DocAmt")->asCurrency() - lineSums[no];
            EXPECT_EQ(diff.toPlainString(), no == c.rounded ? QString("0.02") : QString("0")) << no.toStdString();
        }
    }
}

// The load cuts the files' own buffers; the tables are those of the decoded
// lines, field for field.
TEST(ImportSamples, TheFilesAsReadCutAsTheirDecodedLines)
{
    plat::ScopedFormatSettings scoped(testsupport::fullStopSettings());
    for (Layout layout : {Layout::New, Layout::Old}) {
        const char *dir = imp::LayoutName(layout);
        SCOPED_TRACE(dir);
        // Reads the whole file into a TextLines buffer, the form the load itself cuts, whereas
        // sample gives a list of decoded lines.
        auto file = [dir](const char *name) {
            return plat::TextLines::fromFile(QStringLiteral(KESTROVA_SAMPLES_DIR "/%1/%2").arg(dir, name));
        };
        plat::ClientDataSet docs, lines, docsFromLists, linesFromLists;
        for (plat::ClientDataSet *t : {&docs, &docsFromLists})
            imp::CreateDocumentsTable(*t);
        for (plat::ClientDataSet *t : {&lines, &linesFromLists})
            imp::CreateLinesTable(*t);
        imp::CutFiles(file("SLHDR.csv"), file("SLDTL.csv"), layout, "SL_IV", {"ZRL", "SR"}, docs, lines);
        imp::CutFiles(sample(dir, "SLHDR.csv"), sample(dir, "SLDTL.csv"), layout, "SL_IV", {"ZRL", "SR"},
                      docsFromLists, linesFromLists);
        // Guards against both cuts yielding empty tables, which would compare equal without
        // proving anything.
        ASSERT_GT(lines.recordCount(), 0);
        // Comparing the data packets checks every field of every record at once.
        EXPECT_EQ(docs.dataPacket(), docsFromLists.dataPacket());
        EXPECT_EQ(lines.dataPacket(), linesFromLists.dataPacket());
    }
}

} // namespace
