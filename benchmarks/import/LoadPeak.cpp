// The peak memory of one load, for files too large to keep in the tree:
//   import_load_peak write-header FILE MB   valid header lines of the new layout
//   import_load_peak write-bare FILE MB     bare line ends
//   import_load_peak write-detail FILE MB   valid detail lines of the new layout
//   import_load_peak load HEADER DETAIL     a first load, as the window makes it
//   import_load_peak reload HEADER DETAIL   a first load and a second one over it
// "load" and "reload" print the maximum resident set (getrusage) and its ratio to the two
// files' sizes together.
#include "benchmarks/common/ImportFiles.h"
#include "import/ImportCutting.h"
#include "import/ImportLayout.h"
#include "import/ImportTables.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/resource.h>

namespace {

using imp::ColumnId;
using imp::Layout;

// Returns 2, which sets bad usage apart from the 1 returned on a failed write.
int usage()
{
    std::fprintf(stderr, "usage: import_load_peak write-header|write-detail|write-bare FILE MB | load|reload HEADER DETAIL\n");
    return 2;
}

// Repeats `unit` into a chunk of at least 1 MiB and writes whole chunks until `total` is reached,
// so sizes round up. 2.5 MB of "\n" needs 2621440 bytes, which takes three 1048576-byte chunks,
// 3145728 bytes in all. 0 MB writes nothing.
bool writeRepeated(const char *name, double megabytes, const QByteArray &unit)
{
    QFile f(QString::fromLocal8Bit(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const qint64 total = qint64(megabytes * 1024 * 1024);
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += unit;
    for (qint64 written = 0; written < total; written += chunk.size())
        if (f.write(chunk) != chunk.size())
            return false;
    return true;
}

// Every line of a written file is this same line, so all of them carry DocNo IV000000001.
QByteArray headerLine()
{
    return bench::layoutLine(imp::HeaderColumns(Layout::New),
                             {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, "IV000000001"}, {ColumnId::Retailer, "R1001"},
                              {ColumnId::DocDate, "01152024 00:00:00"}, {ColumnId::AmountA, "1234.50"},
                              {ColumnId::AmountB, "12.25"}, {ColumnId::AmountC, "0.00"}})
               .toLatin1()
           + "\r\n";
}

QByteArray detailLine()
{
    return bench::layoutLine(imp::DetailColumns(Layout::New),
                             {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, "IV000000001"},
                              {ColumnId::ProductCode, "MD100001"}, {ColumnId::QtyCases, "2.0000"},
                              {ColumnId::QtyPieces, "5.0000"}, {ColumnId::Gross, "123.45"},
                              {ColumnId::Discount, "1.25"}, {ColumnId::TaxIndicator, "1"}, {ColumnId::TaxAmount, "7.41"}})
               .toLatin1()
           + "\r\n";
}

// `ru_maxrss` is the peak so far for the process, so it never goes down. The output labels it KB.
long maxRssKb()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int load(const QString &headerName, const QString &detailName, int times)
{
    plat::FormatSettings fullStop;
    fullStop.decimalSeparator = '.';
    plat::ScopedFormatSettings settings(fullStop);
    plat::ClientDataSet docs;
    plat::ClientDataSet lines;
    imp::CreateDocumentsTable(docs);
    imp::CreateLinesTable(lines);
    // The DocNo index is set before the first load.
    lines.setIndexFieldNames(QStringLiteral("DocNo"));
    // Read after both tables are created, so the ratio counts only what the loads add.
    const long before = maxRssKb();
    try {
        for (int i = 0; i < times; ++i) {
            // The header lines are held through a `unique_ptr` so they can be freed right after
            // cutting, before the detail file is cut. The detail lines live until the end of the
            // iteration.
            auto header = std::make_unique<plat::TextLines>(plat::TextLines::fromFile(headerName));
            const plat::TextLines detail = plat::TextLines::fromFile(detailName);
            // Paired with `releaseHeldRows` after both cuts succeed, and with `restoreHeldRows` in
            // the `bad_alloc` handler.
            docs.holdRows();
            lines.holdRows();
            docs.disableControls();
            lines.disableControls();
            imp::CutHeaderFile(*header, Layout::New, QStringLiteral("SL_IV"), docs);
            header.reset();
            imp::CutDetailFile(detail, Layout::New, QStringLiteral("SL_IV"), {"ZRL", "SR"}, lines);
            docs.releaseHeldRows();
            lines.releaseHeldRows();
            docs.enableControls();
            lines.enableControls();
        }
    } catch (const std::bad_alloc &) {
        docs.restoreHeldRows();
        lines.restoreHeldRows();
        std::printf("out of memory\n");
    } catch (const plat::Exception &e) {
        std::printf("error: %s\n", e.what());
    }
    const long peak = maxRssKb();
    // Ratio = (peak − before) × 1024 / file bytes. A peak of 300000 KB, 20000 KB before, and files
    // of 104857600 bytes gives 280000 × 1024 / 104857600 ≈ 2.73.
    const double bytes = double(QFileInfo(headerName).size() + QFileInfo(detailName).size());
    std::printf("documents %d, lines %d\n", docs.recordCount(), lines.recordCount());
    std::printf("max RSS %ld KB (%ld KB before the load), %.2f x the files (%.0f bytes)\n", peak, before,
                double(peak - before) * 1024.0 / bytes, bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Every command takes exactly two arguments after its name.
    if (argc != 4)
        return usage();
    if (!std::strcmp(argv[1], "write-header"))
        return writeRepeated(argv[2], std::atof(argv[3]), headerLine()) ? 0 : 1;
    if (!std::strcmp(argv[1], "write-detail"))
        return writeRepeated(argv[2], std::atof(argv[3]), detailLine()) ? 0 : 1;
    if (!std::strcmp(argv[1], "write-bare"))
        return writeRepeated(argv[2], std::atof(argv[3]), "\n") ? 0 : 1;
    if (!std::strcmp(argv[1], "load"))
        return load(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), 1);
    if (!std::strcmp(argv[1], "reload"))
        return load(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), 2);
    // An unknown command prints usage and returns 2.
    return usage();
}
