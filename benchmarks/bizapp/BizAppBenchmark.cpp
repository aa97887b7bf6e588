// The stand-in server under the load the program puts on it: the item check
// that verification sends per line, and documents of 10 lines posted through
// the business object with every field put through a fresh FindField.
// The company lives in a scratch folder (KESTROVA_BIZAPP_HOME).
#include "bizapp/BizApp.h"
#include "platform/automation/Automation.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using plat::Variant;

namespace {

// Creates a new server object under `bizapp::ProgId` on each call, so each benchmark works on its
// own object. `main` registers the server before any benchmark runs.
Variant server()
{
    return plat::CreateOleObject(QString::fromLatin1(bizapp::ProgId));
}

// Each assignment costs two server calls: `FindField` by name, then a property put on the field it
// returns. The field is looked up again every time rather than kept.
void put(const Variant &ds, const char *field, const char *property, const Variant &value)
{
    ds.call(QStringLiteral("FindField"), Variant(QString::fromLatin1(field))).put(QString::fromLatin1(property), value);
}

void BM_ExecuteItemCheck(benchmark::State &state)
{
    const Variant srv = server();
    // The statement is built once, before the loop, so the timed work per iteration is only
    // fetching `DBManager` and calling `Execute`.
    const Variant sql = Variant("SELECT Code FROM ST_ITEM WHERE Code='MIR-1001'").byRef();
    for (auto _ : state) {
        // `DBManager` is fetched again on every iteration, so each iteration makes two server
        // calls, not one.
        Variant packet = srv.get(QStringLiteral("DBManager")).call(QStringLiteral("Execute"), sql);
        benchmark::DoNotOptimize(packet);
    }
}
// A fixed count of 10000 iterations, rather than letting the library pick the count.
BENCHMARK(BM_ExecuteItemCheck)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_SaveDocumentOfTenLines(benchmark::State &state)
{
    const Variant srv = server();
    // The business object and both of its data sets are found once, outside the timed loop; the
    // loop times only document work.
    const Variant bizObject = srv.get(QStringLiteral("BizObjects")).call(QStringLiteral("Find"), Variant("SL_IV").byRef());
    const Variant master = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("MainDataSet"));
    const Variant detail = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("cdsDocDetail"));
    const Variant date(plat::DateTime::fromQDate(QDate(2024, 3, 15)));
    // Static, so numbering carries on across calls of this function in the same process. `++next`
    // of 1 gives "BM-000001"; past 999999 the number only grows wider, because the width of 6 is a
    // minimum.
    static int next = 0;
    for (auto _ : state) {
        bizObject.call(QStringLiteral("New"));
        put(master, "DocKey", "Value", Variant::fromI1(-1));
        put(master, "DocNo", "AsString", Variant(QStringLiteral("BM-%1").arg(++next, 6, 10, QLatin1Char('0'))));
        put(master, "DocDate", "Value", date);
        put(master, "Code", "AsString", Variant("300-A001"));
        put(master, "Project", "AsString", Variant("P-NORTH"));
        put(master, "Description", "AsString", Variant("Sales"));
        for (int line = 0; line < 10; ++line) {
            detail.call(QStringLiteral("Append"));
            put(detail, "DtlKey", "Value", Variant::fromI1(-1));
            put(detail, "DocKey", "Value", Variant::fromI1(-1));
            put(detail, "ItemCode", "AsString", Variant(QStringLiteral("MIR-%1").arg(1001 + line)));
            put(detail, "Project", "AsString", Variant("P-NORTH"));
            put(detail, "Location", "AsString", Variant("HQ"));
            put(detail, "Qty", "Value", Variant(plat::Currency::fromInt(12)));
            put(detail, "UOM", "AsString", Variant("PCS"));
            put(detail, "Disc", "AsString", Variant(""));
            put(detail, "Tax", "AsString", Variant("SR"));
            put(detail, "TaxInclusive", "AsBoolean", Variant(false));
            put(detail, "Amount", "Value", Variant(plat::Currency::fromDouble(24.5)));
            put(detail, "TaxAmt", "Value", Variant(plat::Currency::fromDouble(1.47)));
            // Each line is posted before the next `Append`.
            detail.call(QStringLiteral("Post"));
        }
        // Saved once per document. One iteration is `New`, 6 master puts, 10 rounds of `Append`,
        // 12 puts and `Post`, then `Save`.
        bizObject.call(QStringLiteral("Save"));
    }
    bizObject.call(QStringLiteral("Close"));
}
BENCHMARK(BM_SaveDocumentOfTenLines)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // If no scratch folder can be made, the program exits with 1 before any benchmark runs.
    if (!home.isValid())
        return 1;
    // Set before the server is registered and before any benchmark creates it, so the company is
    // placed in the scratch folder. The folder is removed when `home` goes out of scope on return.
    qputenv("KESTROVA_BIZAPP_HOME", home.path().toLocal8Bit());
    bizapp::RegisterServer();
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not know ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
