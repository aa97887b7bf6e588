// Verification and posting of an invoice window against a stand-in company
// of 2,000 more items: documents of 10 lines each, 1,000 and 5,000 of them,
// so that the cost per document can be compared.
//
// Every server object is wrapped in a proxy that times the calls it passes
// on: that is the time of the statements and posting calls on the server's
// side (their packets included). The options reads are counted from the
// rules (per line: two of "MirandelCodeAsItemCode", one inside GetSTRate,
// one for the unit; per document one of "RetailAsCompCode") and priced by
// BM_ReadOption. The events that the message processing of the runs
// delivers (repainting the grids, which follow the walk while posting, and
// the progress window) are timed as well. What remains is the window's own
// table work: loading the packets, writing the fields, moving through the
// tables.
#include "bizapp/BizApp.h"
#include "bizapp/Company.h"
#include "bizapp/Home.h"
#include "framework/KestrovaRoutines.h"
#include "import/ImportWindow.h"
#include "import/ImportWindowFactory.h"
#include "platform/automation/Automation.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using plat::Variant;

namespace {

constexpr int kItems = 2000;
constexpr int kLinesPerDocument = 10;

// Time spent inside the server, over every proxied call.
std::chrono::nanoseconds g_serverTime{0};
long g_serverCalls = 0;
// Time spent on the events that the runs' message processing delivers
// (repainting the grids and the progress window): the benchmark calls the
// click handlers directly, so every outermost event during a run is one.
std::chrono::nanoseconds g_eventTime{0};

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *e) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, e);
        ++m_depth;
        const auto start = std::chrono::steady_clock::now();
        const bool done = QApplication::notify(receiver, e);
        g_eventTime += std::chrono::steady_clock::now() - start;
        --m_depth;
        return done;
    }

private:
    int m_depth = 0;
};

class TimingProxy : public plat::IDispatch {
public:
    explicit TimingProxy(plat::DispatchPtr real) : m_real(std::move(real)) {}
    int getIdOfName(const QString &name) override { return m_real->getIdOfName(name); }
    Variant invoke(int dispId, plat::InvokeKind kind, std::vector<Variant> &args) override
    {
        const auto start = std::chrono::steady_clock::now();
        Variant result = m_real->invoke(dispId, kind, args);
        g_serverTime += std::chrono::steady_clock::now() - start;
        ++g_serverCalls;
        if (result.type() == plat::VarType::Dispatch)
            return Variant(plat::DispatchPtr(std::make_shared<TimingProxy>(result.toDispatch())));
        return result;
    }

private:
    plat::DispatchPtr m_real;
};

struct Program {
    QTemporaryDir home;
    QTemporaryDir files;
    QString store;
    plat::DispatchPtr real;
    TImportWindow *window = nullptr;

    Program()
    {
        qputenv("KESTROVA_BIZAPP_HOME", home.path().toUtf8());
        bizapp::RegisterServer();
        bizapp::Home::initDemoCompany();
        addItems();
        // One real server object behind every proxy the program creates.
        real = plat::CreateOleObject(QString::fromLatin1(bizapp::ProgId)).toDispatch();
        plat::RegisterOleClass(QString::fromLatin1(bizapp::ProgId),
                               [r = real] { return plat::DispatchPtr(std::make_shared<TimingProxy>(r)); });

        store = files.filePath(QStringLiteral("KestrovaMirandelImpOptions"));
        QFile::copy(QStringLiteral(KESTROVA_SOURCE_DIR "/Common/KestrovaMirandelImpOptions"), store);
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        plat::Dialogs::install(std::make_unique<plat::ScriptedDialogs>());
        fmProgressBar = new TfmProgressBar;
        dmKestrova = new TdmKestrova;
        fmMain = new TfmMain;
        RegisterImportWindows(*fmMain);
        fmMain->sOptionPath = store;
        fmMain->resize(1200, 800);
        fmMain->show();
        fmMain->CheckLogin();
        fmMain->dxbb_SLIV2Click();
        window = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
    }

    static void execute(const QString &sql)
    {
        bizapp::Company company(bizapp::Home::settings().database);
        company.executeToPacket(sql);
    }

    static void addItems()
    {
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 0; i < kItems; ++i) {
            const QString code = QStringLiteral("BM-%1").arg(i, 5, 10, QLatin1Char('0'));
            sql += QStringLiteral("INSERT INTO ST_ITEM (Code, Description, BALSQTY, IsActive, NOTE) VALUES "
                                  "('%1', 'Bench item %2', 100, 1, 'MB%2');"
                                  "INSERT INTO ST_ITEM_UOM (Code, UOM, Rate) VALUES ('%1', 'PCS', 1), ('%1', 'CTN', 12);")
                       .arg(code, QStringLiteral("%1").arg(200000 + i));
        }
        sql += QStringLiteral("COMMIT;");
        execute(sql);
    }

    // Documents of 10 lines each, marked, as loading leaves them: customer
    // R1001, products spread over the benchmark's items, cases and pieces.
    void fill(int documents)
    {
        TImportWindow &w = *window;
        w.UnLinkData();
        w.cdsMain->emptyDataSet();
        w.cdsDetail->emptyDataSet();
        w.cdsMain->disableControls();
        w.cdsDetail->disableControls();
        int product = 0;
        for (int d = 0; d < documents; ++d) {
            const QString docNo = QStringLiteral("IV%1").arg(d, 7, 10, QLatin1Char('0'));
            w.cdsMain->append();
            w.cdsMain->fieldByName("Checked")->setAsString("T");
            w.cdsMain->fieldByName("DocNo")->setAsString(docNo);
            w.cdsMain->fieldByName("DocDate")->setAsDateTime(plat::DateTime::fromQDate(QDate(2024, 1, 15)));
            w.cdsMain->fieldByName("CompanyName")->setAsString("R1001");
            w.cdsMain->fieldByName("DocAmt")->setAsCurrency(plat::Currency::fromInt(10 * kLinesPerDocument + 1));
            w.cdsMain->post();
            for (int l = 0; l < kLinesPerDocument; ++l) {
                w.cdsDetail->append();
                w.cdsDetail->fieldByName("CHECKED")->setAsString("T");
                w.cdsDetail->fieldByName("DOCNO")->setAsString(docNo);
                w.cdsDetail->fieldByName("Remark1")->setAsString(QStringLiteral("MB%1").arg(200000 + product++ % kItems));
                w.cdsDetail->fieldByName("Qty_CA")->setAsCurrency(plat::Currency::fromInt(l % 3));
                w.cdsDetail->fieldByName("Qty_PCS")->setAsCurrency(plat::Currency::fromInt(l % 2));
                w.cdsDetail->fieldByName("Tax")->setAsString("SR");
                w.cdsDetail->fieldByName("Amount")->setAsCurrency(plat::Currency::fromInt(10));
                w.cdsDetail->fieldByName("TaxAmt")->setAsCurrency(plat::Currency::fromRaw(6000));
                w.cdsDetail->post();
            }
        }
        w.cdsMain->enableControls();
        w.cdsDetail->enableControls();
        w.LinkData();
        w.cdsMain->first();
    }
};

Program *g_program = nullptr;

void report(benchmark::State &state, int documents, std::chrono::nanoseconds total, std::chrono::nanoseconds server,
            std::chrono::nanoseconds events, double optionReadsPerLine, double optionReadsPerDocument)
{
    const double lines = double(documents) * kLinesPerDocument;
    const double seconds = std::chrono::duration<double>(total).count();
    state.counters["docs_per_s"] = documents / seconds;
    state.counters["us_per_line"] = seconds * 1e6 / lines;
    state.counters["server_us_per_line"] = std::chrono::duration<double>(server).count() * 1e6 / lines;
    state.counters["events_us_per_line"] = std::chrono::duration<double>(events).count() * 1e6 / lines;
    state.counters["option_reads_per_line"] = optionReadsPerLine + optionReadsPerDocument / kLinesPerDocument;
}

void BM_Verify(benchmark::State &state)
{
    const int documents = int(state.range(0));
    std::chrono::nanoseconds total{0}, server{0}, events{0};
    for (auto _ : state) {
        state.PauseTiming();
        g_program->fill(documents);
        QCoreApplication::processEvents();
        g_serverTime = {};
        g_eventTime = {};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g_program->window->btnVerifyClick();
        total += std::chrono::steady_clock::now() - start;
        server += g_serverTime;
        events += g_eventTime;
    }
    total /= state.iterations();
    server /= state.iterations();
    events /= state.iterations();
    report(state, documents, total, server, events, 4, 1);
}
BENCHMARK(BM_Verify)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Post(benchmark::State &state)
{
    const int documents = int(state.range(0));
    std::chrono::nanoseconds total{0}, server{0}, events{0};
    for (auto _ : state) {
        state.PauseTiming();
        Program::execute(QStringLiteral("DELETE FROM SL_IVDTL; DELETE FROM SL_IV; DELETE FROM AR_IV;"));
        g_program->fill(documents);
        g_program->window->btnVerifyClick();
        QCoreApplication::processEvents();
        g_serverTime = {};
        g_eventTime = {};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g_program->window->btnPostClick();
        total += std::chrono::steady_clock::now() - start;
        server += g_serverTime;
        events += g_eventTime;
    }
    total /= state.iterations();
    server /= state.iterations();
    events /= state.iterations();
    report(state, documents, total, server, events, 0, 0);
}
BENCHMARK(BM_Post)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One read of the options store, as verification makes four per line.
void BM_ReadOption(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fw::ReadOption(g_program->store, QStringLiteral("MirandelCodeAsItemCode")));
}
BENCHMARK(BM_ReadOption)->Unit(benchmark::kMicrosecond);

// The statements of one line, on the server alone.
void BM_LineStatements(benchmark::State &state)
{
    const Variant server(g_program->real);
    const Variant db = server.get(QStringLiteral("DBManager"));
    int i = 0;
    for (auto _ : state) {
        const int item = 200000 + i++ % kItems;
        benchmark::DoNotOptimize(db.call(QStringLiteral("Execute"),
                                         Variant(QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%MB%1%' ").arg(item)).byRef()));
        benchmark::DoNotOptimize(db.call(QStringLiteral("Execute"),
                                         Variant(QStringLiteral("SELECT Rate FROM ST_ITEM_UOM  WHERE Code='BM-%1' AND UOM='CTN' ")
                                                     .arg(item - 200000, 5, 10, QLatin1Char('0'))).byRef()));
    }
}
BENCHMARK(BM_LineStatements)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    plat::FormatSettings fullStop;
    fullStop.decimalSeparator = '.';
    plat::ScopedFormatSettings settings(fullStop);
    Program program;
    g_program = &program;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program = nullptr;
    delete fmMain;
    fmMain = nullptr;
    FreeComLookup();
    delete dmKestrova;
    delete fmProgressBar;
    return 0;
}
