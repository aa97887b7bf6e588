// Loading a header and a detail file of the new layout into the two tables,
// beside the bare work any load must do: read and decode both files, split
// the lines and cut the same columns into trimmed strings.
//
// The files are generated once per size (ten lines per document) into a
// temporary folder. Arguments are the number of detail lines.
#include "import/ImportCutting.h"
#include "import/ImportLayout.h"
#include "import/ImportTables.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <set>

namespace {

using imp::ColumnId;
using imp::Layout;

struct Files {
    QString header;
    QString detail;
};

// Columns that hold numbers, written right-aligned as the distributor does.
const std::set<ColumnId> kNumbers = {ColumnId::AmountA,  ColumnId::AmountB, ColumnId::AmountC,  ColumnId::QtyCases,
                                     ColumnId::QtyPieces, ColumnId::Gross,  ColumnId::Discount, ColumnId::TaxAmount};

// The line is as wide as the last column reaches (`start + length - 1`; a last column at 120 of
// length 10 gives 129 spaces). Each value is written at `start - 1`, so starts count from 1.
QString fill(std::span<const imp::Column> columns, const std::map<ColumnId, QString> &values)
{
    const imp::Column &last = columns.back();
    QString line(last.start + last.length - 1, QLatin1Char(' '));
    for (const auto &[id, text] : values) {
        const imp::Column &c = imp::ColumnOf(columns, id);
        const bool number = kNumbers.count(id) > 0;
        line.replace(c.start - 1, c.length, number ? text.rightJustified(c.length) : text.leftJustified(c.length));
    }
    return line;
}

// Each line is written as Latin-1 bytes followed by CR LF. The file is closed when `f` goes out of
// scope.
void writeLines(const QString &name, const QStringList &lines)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + name.toStdString());
    for (const QString &l : lines) {
        f.write(l.toLatin1());
        f.write("\r\n");
    }
}

// Files are made once per size and cached in static storage. The static folder lives until the
// program ends, so both benchmarks reuse the same files for the same argument.
const Files &files(int detailLines)
{
    static QTemporaryDir dir;
    static std::map<int, Files> made;
    auto it = made.find(detailLines);
    if (it != made.end())
        return it->second;
    // One document per ten lines, and at least one: 1000 gives 100 documents. For 5, one document
    // holds 5 lines, because the inner loop stops at `detailLines`.
    const int docs = std::max(1, detailLines / 10);
    QStringList header;
    QStringList detail;
    for (int d = 0; d < docs; ++d) {
        // A nine-digit zero-padded number: `d` of 42 gives "IV000000042".
        const QString no = QStringLiteral("IV%1").arg(d, 9, 10, QLatin1Char('0'));
        header << fill(imp::HeaderColumns(Layout::New),
                       {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no}, {ColumnId::Retailer, "R1001"},
                        {ColumnId::DocDate, "01152024 00:00:00"}, {ColumnId::AmountA, "1234.50"},
                        {ColumnId::AmountB, "12.25"}, {ColumnId::AmountC, "0.00"}});
        for (int l = 0; l < 10 && detail.size() < detailLines; ++l)
            detail << fill(imp::DetailColumns(Layout::New),
                           {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no},
                            {ColumnId::ProductCode, QStringLiteral("MD1000%1").arg(l + 1, 2, 10, QLatin1Char('0'))},
                            {ColumnId::QtyCases, "2.0000"}, {ColumnId::QtyPieces, "5.0000"},
                            {ColumnId::Gross, "123.45"}, {ColumnId::Discount, l % 3 ? "0.00" : "1.25"},
                            {ColumnId::TaxIndicator, l % 4 ? "1" : "0"}, {ColumnId::TaxAmount, "7.41"}});
    }
    Files f{dir.filePath(QStringLiteral("SLHDR%1.csv").arg(detailLines)),
            dir.filePath(QStringLiteral("SLDTL%1.csv").arg(detailLines))};
    writeLines(f.header, header);
    writeLines(f.detail, detail);
    // The reference returned stays valid, since map nodes do not move when later sizes are
    // inserted.
    return made.emplace(detailLines, f).first->second;
}

// Default settings with '.' as the decimal separator, matching amounts in the files such as
// "1234.50".
plat::FormatSettings fullStop()
{
    plat::FormatSettings s;
    s.decimalSeparator = '.';
    return s;
}

// The columns the load reads, cut into strings and nothing more.
size_t cutColumns(const QStringList &lines, std::span<const imp::Column> columns)
{
    size_t chars = 0;
    for (const QString &line : lines)
        for (const imp::Column &c : columns)
            if (c.id != ColumnId::NotRead) {
                const QString s = imp::CutField(line, c).toString();
                chars += s.size();
            }
    return chars;
}

void BM_ReadAndCutColumnsIntoStrings(benchmark::State &state)
{
    // `files` is called before the loop, so generating the files on first use is not timed.
    const Files &f = files(int(state.range(0)));
    for (auto _ : state) {
        // Both files are read and decoded again on every iteration.
        const QStringList header = plat::LoadTextFileLines(f.header);
        const QStringList detail = plat::LoadTextFileLines(f.detail);
        size_t chars = cutColumns(header, imp::HeaderColumns(Layout::New));
        chars += cutColumns(detail, imp::DetailColumns(Layout::New));
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadIntoTables(benchmark::State &state)
{
    plat::ScopedFormatSettings settings(fullStop());
    const Files &f = files(int(state.range(0)));
    for (auto _ : state) {
        plat::ClientDataSet docs;
        plat::ClientDataSet lines;
        // Fresh tables are created inside the timed part on every iteration.
        imp::CreateDocumentsTable(docs);
        imp::CreateLinesTable(lines);
        const QStringList header = plat::LoadTextFileLines(f.header);
        const QStringList detail = plat::LoadTextFileLines(f.detail);
        docs.disableControls();
        lines.disableControls();
        imp::CutFiles(header, detail, Layout::New, "SL_IV", {"ZRL", "SR"}, docs, lines);
        // The generator writes exactly `range(0)` detail lines, so any other count means lines
        // were dropped.
        if (lines.recordCount() != state.range(0))
            state.SkipWithError("lines lost");
        state.PauseTiming();   // freeing the tables is not part of the load
        // Enabling controls and closing both tables fall inside the paused region.
        docs.enableControls();
        lines.enableControls();
        docs.close();
        lines.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each size runs for at least one second.
BENCHMARK(BM_ReadAndCutColumnsIntoStrings)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoTables)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
