// Loading a header and a detail file of the new layout into the two tables,
// set against two floors measured in the same run, on the same files:
// - read + split: each file read into one buffer of its size and its line
//   ends found with memchr;
// - split + cut + copy: that, and then every field the load reads cut out of
//   its line, trimmed and copied (decoded from Windows-1252) into a string of
//   its own.
// Counters: the medians of each (ms), the load's ratio to each floor, the
// slowest load over the median load, and the page faults of one load
// (getrusage before and after).
//
// The files are generated once per size (ten lines per document) into a
// temporary folder. Arguments are the number of detail lines.
#include "benchmarks/common/ImportFiles.h"
#include "import/ImportCutting.h"
#include "import/ImportLayout.h"
#include "import/ImportTables.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using imp::ColumnId;
using imp::Layout;
using Clock = std::chrono::steady_clock;

struct Files {
    QString header;
    QString detail;
};

const Files &files(int detailLines)
{
    static QTemporaryDir dir;
    static std::map<int, Files> made;
    auto it = made.find(detailLines);
    if (it != made.end())
        return it->second;
    const int docs = std::max(1, detailLines / 10);
    QStringList header;
    QStringList detail;
    for (int d = 0; d < docs; ++d) {
        const QString no = QStringLiteral("IV%1").arg(d, 9, 10, QLatin1Char('0'));
        header << bench::layoutLine(imp::HeaderColumns(Layout::New),
                                    {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no}, {ColumnId::Retailer, "R1001"},
                                     {ColumnId::DocDate, "01152024 00:00:00"}, {ColumnId::AmountA, "1234.50"},
                                     {ColumnId::AmountB, "12.25"}, {ColumnId::AmountC, "0.00"}});
        for (int l = 0; l < 10 && detail.size() < detailLines; ++l)
            detail << bench::layoutLine(imp::DetailColumns(Layout::New),
                                        {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no},
                                         {ColumnId::ProductCode, QStringLiteral("MD1000%1").arg(l + 1, 2, 10, QLatin1Char('0'))},
                                         {ColumnId::QtyCases, "2.0000"}, {ColumnId::QtyPieces, "5.0000"},
                                         {ColumnId::Gross, "123.45"}, {ColumnId::Discount, l % 3 ? "0.00" : "1.25"},
                                         {ColumnId::TaxIndicator, l % 4 ? "1" : "0"}, {ColumnId::TaxAmount, "7.41"}});
    }
    Files f{dir.filePath(QStringLiteral("SLHDR%1.csv").arg(detailLines)),
            dir.filePath(QStringLiteral("SLDTL%1.csv").arg(detailLines))};
    bench::writeLines(f.header, header);
    bench::writeLines(f.detail, detail);
    return made.emplace(detailLines, f).first->second;
}

plat::FormatSettings fullStop()
{
    plat::FormatSettings s;
    s.decimalSeparator = '.';
    return s;
}

// --- the floors

struct Split {
    std::vector<char> bytes;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

Split readAndSplit(const QString &name)
{
    Split s;
    const int fd = ::open(name.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot open " + name.toStdString());
    s.bytes.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < s.bytes.size()) {
        const ssize_t n = ::read(fd, s.bytes.data() + got, s.bytes.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    const char *p = s.bytes.data();
    std::size_t start = 0;
    while (start < got) {
        const void *lf = std::memchr(p + start, '\n', got - start);
        const std::size_t end = lf ? std::size_t(static_cast<const char *>(lf) - p) : got;
        s.lines.emplace_back(start, end > start && p[end - 1] == '\r' ? end - 1 : end);
        start = end + 1;
    }
    return s;
}

std::size_t cutAndCopy(const Split &s, std::span<const imp::Column> columns, std::vector<QString> &out)
{
    std::size_t chars = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(s.bytes.data());
    for (const auto &[begin, end] : s.lines)
        for (const imp::Column &c : columns) {
            if (c.id == ColumnId::NotRead)
                continue;
            std::size_t b = std::min(end, begin + std::size_t(c.start - 1));
            std::size_t e = std::min(end, b + std::size_t(c.length));
            while (b < e && p[b] <= 32)
                ++b;
            while (e > b && p[e - 1] <= 32)
                --e;
            QString field(qsizetype(e - b), Qt::Uninitialized);
            QChar *o = field.data();
            for (std::size_t k = b; k < e; ++k)
                *o++ = plat::DecodeAnsiByte(p[k]);
            chars += std::size_t(field.size());
            out.push_back(std::move(field));
        }
    return chars;
}

// --- the load

void load(const Files &f, plat::ClientDataSet &docs, plat::ClientDataSet &lines)
{
    imp::CreateDocumentsTable(docs);
    imp::CreateLinesTable(lines);
    const plat::TextLines header = plat::TextLines::fromFile(f.header);
    const plat::TextLines detail = plat::TextLines::fromFile(f.detail);
    docs.disableControls();
    lines.disableControls();
    imp::CutFiles(header, detail, Layout::New, "SL_IV", {"ZRL", "SR"}, docs, lines);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_LoadIntoTables(benchmark::State &state)
{
    plat::ScopedFormatSettings settings(fullStop());
    const Files &f = files(int(state.range(0)));
    std::vector<double> loads, readSplit, cutCopy;
    long faults = 0, majorFaults = 0;
    for (auto _ : state) {
        {
            plat::ClientDataSet docs;
            plat::ClientDataSet lines;
            struct rusage before {}, after {};
            getrusage(RUSAGE_SELF, &before);
            const auto start = Clock::now();
            load(f, docs, lines);
            loads.push_back(msSince(start));
            getrusage(RUSAGE_SELF, &after);
            faults += after.ru_minflt - before.ru_minflt;
            majorFaults += after.ru_majflt - before.ru_majflt;
            if (lines.recordCount() != state.range(0))
                state.SkipWithError("lines lost");
            state.PauseTiming();   // freeing the tables is not part of the load
        }
        {
            const auto start = Clock::now();
            const Split h = readAndSplit(f.header);
            const Split d = readAndSplit(f.detail);
            readSplit.push_back(msSince(start));
            benchmark::DoNotOptimize(h.lines.size() + d.lines.size());
        }
        {
            std::vector<QString> fields;
            const auto start = Clock::now();
            const Split h = readAndSplit(f.header);
            const Split d = readAndSplit(f.detail);
            fields.reserve((h.lines.size() + d.lines.size()) * 8);
            std::size_t chars = cutAndCopy(h, imp::HeaderColumns(Layout::New), fields);
            chars += cutAndCopy(d, imp::DetailColumns(Layout::New), fields);
            cutCopy.push_back(msSince(start));
            benchmark::DoNotOptimize(chars);
        }
        state.ResumeTiming();
    }
    const double load = median(loads);
    state.counters["load_ms"] = load;
    state.counters["read_split_ms"] = median(readSplit);
    state.counters["cut_copy_ms"] = median(cutCopy);
    state.counters["x_read_split"] = load / median(readSplit);
    state.counters["x_cut_copy"] = load / median(cutCopy);
    state.counters["slowest_x_median"] = *std::max_element(loads.begin(), loads.end()) / load;
    state.counters["faults_per_load"] = double(faults) / double(loads.size());
    state.counters["major_faults_per_load"] = double(majorFaults) / double(loads.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LoadIntoTables)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoTables)->Arg(10000)->Iterations(40)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoTables)->Arg(100000)->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
