// Costs of the in-memory table where the import leans on it: appending the
// lines of a detail file, walking documents through the master-detail link,
// and loading and saving an options store packet.
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace plat;

namespace {

// Builds one field definition. `size` and `scale` pass through unchanged; callers give 0 for kinds
// that take neither, and `required` defaults to false.
FieldDef def(const char *name, FieldKind kind, int size = 0, int scale = 0, bool required = false)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.kind = kind;
    f.size = size;
    f.scale = scale;
    f.required = required;
    return f;
}

// The import window's lines table: 29 fields of the kinds it declares.
void declareLines(ClientDataSet &ds)
{
    const FieldKind S = FieldKind::String, B = FieldKind::Bcd, I = FieldKind::Integer;
    const FieldDef fields[] = {
        def("CHECKED", S, 1), def("STATUS", S, 50), def("DTLKEY", I), def("DOCKEY", I),
        def("DOCNO", S, 20, 0, true), def("SEQ", FieldKind::SmallInt), def("PROJECT", S, 20),
        def("DESCRIPTION", S, 80), def("STYLEID", S, 5), def("NUMBER", S, 5), def("ITEMCODE", S, 30),
        def("LOCATION", S, 20), def("DESCRIPTION2", S, 200), def("QTY_CA", B, 15, 4), def("QTY_PCS", B, 15, 4),
        def("QTY", B, 15, 4), def("UOM", S, 10), def("RATE", B, 15, 4), def("SUOMQTY", B, 15, 4),
        def("UNITPRICE", B, 15, 4), def("DELIVERYDATE", FieldKind::Date), def("DISC", S, 20), def("TAX", S, 10),
        def("TAXAMT", B, 15, 2), def("REMARK1", S, 200), def("REMARK2", S, 200), def("AMOUNT", B, 15, 2),
        def("ACCOUNT", S, 10), def("AMOUNTWITHTAX", B, 15, 2),
    };
    // Fields are added in array order, which becomes the table's field order. All of them must be
    // added before `createDataSet`.
    for (const FieldDef &f : fields)
        ds.addField(f);
    ds.createDataSet();
}

void declareDocuments(ClientDataSet &ds)
{
    ds.addField(def("Checked", FieldKind::String, 1));
    ds.addField(def("Status", FieldKind::Memo));
    ds.addField(def("DOCNO", FieldKind::String, 20));
    ds.addField(def("DOCDATE", FieldKind::Date));
    ds.addField(def("DOCAMT", FieldKind::Bcd, 16, 2));
    ds.createDataSet();
}

// Zero-padded to six digits: `docNo(42)` gives "IV-000042". The numbers used here (0 to 9999) all
// fit the width.
QString docNo(int i)
{
    return QStringLiteral("IV-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The documents of the lines in the order a detail file lists them: shuffled,
// so that appends do not arrive in index order.
std::vector<int> lineDocuments(int lines, int documents)
{
    // Assigns lines to documents round-robin. With 100000 lines and 10000 documents each document
    // gets 10 lines; with 10000 lines each gets one.
    std::vector<int> docs(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
        docs[std::size_t(i)] = i % documents;
    // The fixed seed gives the same shuffled order on every run, so timings can be compared
    // between runs.
    std::mt19937 rng(7);
    std::shuffle(docs.begin(), docs.end(), rng);
    return docs;
}

// Appends the lines as loading does: unlinked, index on DocNo, controls off.
void appendLines(ClientDataSet &lines, const std::vector<int> &docs)
{
    // Field pointers are fetched once, outside the loop, so the loop measures appends and
    // assignments rather than name lookups.
    Field *checked = lines.fieldByName("CHECKED");
    Field *doc = lines.fieldByName("DocNo");
    Field *qtyCa = lines.fieldByName("QTY_CA");
    Field *qtyPcs = lines.fieldByName("QTY_PCS");
    Field *disc = lines.fieldByName("DISC");
    Field *tax = lines.fieldByName("TAX");
    Field *taxAmt = lines.fieldByName("TAXAMT");
    Field *remark = lines.fieldByName("REMARK1");
    Field *amount = lines.fieldByName("AMOUNT");
    Field *withTax = lines.fieldByName("AMOUNTWITHTAX");
    // The DocNo index is already in place while appending, so keeping it up for shuffled keys is
    // part of the timed work.
    lines.setIndexFieldNames("DocNo");
    // Paired with `enableControls` after the loop; controls stay off for the whole append.
    lines.disableControls();
    int n = 0;
    for (int d : docs) {
        lines.append();
        checked->setAsString(QStringLiteral("T"));
        doc->setAsString(docNo(d));
        qtyCa->setAsString(QStringLiteral("2"));
        qtyPcs->setAsString(QStringLiteral("6"));
        disc->setAsString(QStringLiteral("5%+2"));
        tax->setAsString(QStringLiteral("SR"));
        // Raw values offset by `n` make the amounts differ from line to line.
        taxAmt->setAsCurrency(Currency::fromRaw(12345 + n));
        remark->setAsString(QStringLiteral("MIR-%1").arg(n % 977));
        amount->setAsCurrency(Currency::fromRaw(2057500 + n));
        withTax->setAsCurrency(Currency::fromRaw(2181000 + n));
        lines.post();
        ++n;
    }
    lines.enableControls();
}

// Kept together on the heap because `dsMain` holds the address of `documents`, and `lines` holds
// the address of `dsMain`. Returning the `unique_ptr` moves only the pointer, so those addresses
// stay fixed.
struct Tables {
    ClientDataSet documents;
    ClientDataSet lines;
    DataSource dsMain;
};

// Both tables are filled unlinked. `setMasterFields` and then `setMasterSource` come only after
// all rows exist, so the link is made over complete tables.
std::unique_ptr<Tables> linkedTables(int lineCount, int documentCount)
{
    auto t = std::make_unique<Tables>();
    declareDocuments(t->documents);
    declareLines(t->lines);
    t->dsMain.setDataSet(&t->documents);
    t->documents.disableControls();
    for (int d = 0; d < documentCount; ++d) {
        t->documents.append();
        t->documents.fieldByName("Checked")->setAsString(QStringLiteral("T"));
        t->documents.fieldByName("DocNo")->setAsString(docNo(d));
        t->documents.post();
    }
    t->documents.enableControls();
    appendLines(t->lines, lineDocuments(lineCount, documentCount));
    t->lines.setMasterFields("DocNo");
    t->lines.setMasterSource(&t->dsMain);
    return t;
}

constexpr int Documents = 10000;

// Appending the lines of a detail file.
void BM_AppendLines(benchmark::State &state)
{
    // Default format settings apply for the scope of this function.
    ScopedFormatSettings settings{FormatSettings{}};
    const int n = int(state.range(0));
    // The shuffled order is made outside the loop. Each iteration times declaring a fresh table
    // and appending every line.
    const std::vector<int> docs = lineDocuments(n, Documents);
    for (auto _ : state) {
        ClientDataSet lines;
        declareLines(lines);
        appendLines(lines, docs);
        benchmark::DoNotOptimize(lines.recNo());
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Reports the time per appended row: `n` rows per iteration taken as a rate, then inverted.
    // For example, 100000 rows in 50 ms per iteration gives 500 ns per row.
    state.counters["ns_per_row"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Walking every document and all of its lines, as verification and posting do.
void BM_WalkDocuments(benchmark::State &state)
{
    ScopedFormatSettings settings{FormatSettings{}};
    const int n = int(state.range(0));
    // The tables are built once; only the walk is timed.
    auto t = linkedTables(n, Documents);
    Field *item = t->lines.fieldByName("REMARK1");
    Field *amount = t->lines.fieldByName("AMOUNT");
    for (auto _ : state) {
        int visited = 0;
        for (t->documents.first(); !t->documents.eof(); t->documents.next()) {
            // Under the master link, `first` and `next` on `lines` cover only the current
            // document's lines.
            for (t->lines.first(); !t->lines.eof(); t->lines.next()) {
                benchmark::DoNotOptimize(item->asString());
                benchmark::DoNotOptimize(amount->asCurrency());
                ++visited;
            }
        }
        // Every line's DocNo is one of the documents (`i % Documents`), so a complete walk visits
        // exactly `n` lines.
        if (visited != n)
            state.SkipWithError("not every line was visited");
    }
    // Items are counted as documents; the `lines` counter records how many lines the tables hold.
    state.SetItemsProcessed(state.iterations() * Documents);
    state.counters["lines"] = double(n);
}
BENCHMARK(BM_WalkDocuments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The link alone: moving to another document and onto its first line.
void BM_DocumentMove(benchmark::State &state)
{
    ScopedFormatSettings settings{FormatSettings{}};
    const int n = int(state.range(0));
    auto t = linkedTables(n, Documents);
    std::mt19937 rng(11);
    // Record numbers are drawn from 1 to `Documents`. There are 4096 targets, made beforehand with
    // seed 11 so the drawing is not timed, and used in a cycle through `i++ % 4096`.
    std::uniform_int_distribution<int> pick(1, Documents);
    std::vector<int> targets(4096);
    for (int &x : targets)
        x = pick(rng);
    std::size_t i = 0;
    for (auto _ : state) {
        t->documents.setRecNo(targets[i++ % targets.size()]);
        t->lines.first();
        benchmark::DoNotOptimize(t->lines.recordCount());
    }
    state.counters["lines"] = double(n);
}
BENCHMARK(BM_DocumentMove)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

// Loading and saving an options store of 20 records, formatted as it is kept.
void BM_OptionsStore(benchmark::State &state)
{
    ScopedFormatSettings settings{FormatSettings{}};
    ClientDataSet store;
    store.addField(def("SEQ", FieldKind::Integer));
    store.addField(def("TYPE", FieldKind::String, 10));
    store.addField(def("DESCRIPTION", FieldKind::String, 200));
    store.addField(def("CONTENT", FieldKind::Blob));
    store.createDataSet();
    // Every fourth record (i = 4, 8, 12, 16, 20, five in all) gets type Memo with RTF-like
    // content; the other fifteen get String.
    for (int i = 1; i <= 20; ++i) {
        store.append();
        store.fields(0)->setAsInteger(i);
        store.fields(1)->setAsString(i % 4 == 0 ? QStringLiteral("Memo") : QStringLiteral("String"));
        store.fields(2)->setAsString(QStringLiteral("Option%1").arg(i));
        store.fields(3)->setAsString(i % 4 == 0 ? QStringLiteral("{\\rtf1\\ansi\\deff0 P-%1\\par}").arg(i)
                                                : QStringLiteral("Value %1").arg(i));
        store.post();
    }
    // Formatted once. Each iteration then parses it into a fresh data set and formats it again, so
    // the time is a full load-and-save round trip.
    const QByteArray file = FormatDataPacketXml(store.dataPacket());
    for (auto _ : state) {
        ClientDataSet ds;
        ds.setData(file);
        const QByteArray saved = FormatDataPacketXml(ds.dataPacket());
        benchmark::DoNotOptimize(saved.size());
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_OptionsStore)->Unit(benchmark::kMicrosecond);

} // namespace

// The library's own `main` runs every benchmark registered above.
BENCHMARK_MAIN();
