// Verification and posting of an invoice window against a stand-in company
// of 2,000 more items: documents of 10 lines each, 1,000 and 10,000 of them,
// so that the cost per document can be compared. The documents come in
// through the window's own load of a header and a detail file.
//
// Each run is set against its floor, measured in the same run:
// - verification: the statements the run sends (duplicate check, customer
//   lookup and check per document; item lookup and case rate per line),
//   through statements prepared once on a connection of their own to the
//   same company;
// - posting: the rows the run wrote, inserted again with prepared
//   statements, one transaction per document, at synchronous=FULL.
// floor_ratio is the run's time over its floor's.
//
// Every server object is wrapped in a proxy that times the calls it passes
// on: that is the time of the statements and posting calls on the server's
// side (their packets included). The events that the message processing of
// the runs delivers (repainting the grids, which follow the walk while
// posting, and the progress window) are timed as well.
//
// --smoke runs the smallest size once (the CI's smoke test). With
// --dump=FOLDER [--documents=N] the program loads, verifies and posts N
// documents (100 unless given) once and writes what the tables and the
// company hold after each step into FOLDER, for comparing two builds.
#include "benchmarks/common/ImportFiles.h"
#include "bizapp/BizApp.h"
#include "bizapp/CallLog.h"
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
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

using plat::Variant;
using Clock = std::chrono::steady_clock;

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
        const auto start = Clock::now();
        const bool done = QApplication::notify(receiver, e);
        g_eventTime += Clock::now() - start;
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
        const auto start = Clock::now();
        Variant result = m_real->invoke(dispId, kind, args);
        g_serverTime += Clock::now() - start;
        ++g_serverCalls;
        if (result.type() == plat::VarType::Dispatch)
            return Variant(plat::DispatchPtr(std::make_shared<TimingProxy>(result.toDispatch())));
        return result;
    }

private:
    plat::DispatchPtr m_real;
};

QString docNoOf(int d)
{
    return QStringLiteral("IV%1").arg(d, 7, 10, QLatin1Char('0'));
}

// Documents of 10 lines each: customer R1001, products spread over the
// benchmark's items, cases and pieces, a document amount 1 above the sum of
// its lines (so every document gets a rounding line).
void writeFiles(const QString &header, const QString &detail, int documents)
{
    using imp::ColumnId;
    QStringList h, l;
    int product = 0;
    for (int d = 0; d < documents; ++d) {
        const QString no = docNoOf(d);
        h << bench::layoutLine(imp::HeaderColumns(imp::Layout::New),
                               {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no}, {ColumnId::Retailer, "R1001"},
                                {ColumnId::DocDate, "01152024 00:00:00"},
                                {ColumnId::AmountA, QString::number(10 * kLinesPerDocument + 1) + ".00"},
                                {ColumnId::AmountB, "0.00"}, {ColumnId::AmountC, "0.00"}});
        for (int i = 0; i < kLinesPerDocument; ++i)
            l << bench::layoutLine(imp::DetailColumns(imp::Layout::New),
                                   {{ColumnId::RecordType, "01"}, {ColumnId::DocNo, no},
                                    {ColumnId::ProductCode, QStringLiteral("MB%1").arg(200000 + product++ % kItems)},
                                    {ColumnId::QtyCases, QString::number(i % 3)}, {ColumnId::QtyPieces, QString::number(i % 2)},
                                    {ColumnId::Gross, "10.00"}, {ColumnId::Discount, "0.00"},
                                    {ColumnId::TaxIndicator, "1"}, {ColumnId::TaxAmount, "0.60"}});
    }
    bench::writeLines(header, h);
    bench::writeLines(detail, l);
}

// --- the floors: SQLite alone, on a connection of their own

struct Db {
    sqlite3 *db = nullptr;
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the company");
        sqlite3_busy_timeout(db, 10000);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }
    ~Db() { sqlite3_close_v2(db); }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
        return st;
    }
};

struct Stmt {
    sqlite3_stmt *st;
    ~Stmt() { sqlite3_finalize(st); }
    Stmt &text(int i, const QByteArray &t)
    {
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Steps to the end; the first column of the first row.
    QByteArray run()
    {
        QByteArray first;
        bool got = false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!got) {
                got = true;
                first = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            }
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(sqlite3_db_handle(st)));
        sqlite3_reset(st);
        return first;
    }
};

// The statements of a verification of these documents, each prepared once.
std::chrono::nanoseconds verifyFloor(const QString &company, int documents)
{
    Db db(company);
    const auto start = Clock::now();
    Stmt used{db.prepare(QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo=?"))};
    Stmt lookup{db.prepare(QStringLiteral("SELECT Code FROM AR_Customer WHERE Upper(Remark) = ?"))};
    Stmt customer{db.prepare(QStringLiteral("SELECT Code FROM AR_Customer WHERE Code=?"))};
    Stmt item{db.prepare(QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE ?"))};
    Stmt rate{db.prepare(QStringLiteral("SELECT Rate FROM ST_ITEM_UOM WHERE Code=? AND UOM=?"))};
    int product = 0;
    for (int d = 0; d < documents; ++d) {
        used.text(1, docNoOf(d).toUtf8()).run();
        customer.text(1, lookup.text(1, "R1001").run()).run();
        for (int l = 0; l < kLinesPerDocument; ++l) {
            const QByteArray code = item.text(1, "%MB" + QByteArray::number(200000 + product++ % kItems) + "%").run();
            rate.text(1, code).text(2, "CTN").run();
        }
    }
    return Clock::now() - start;
}

// The rows of one posted document, as SQLite holds them.
struct Row {
    std::vector<sqlite3_value *> values;
};
struct PostedTable {
    QString insert;
    std::multimap<sqlite3_int64, Row> rows;   // by DocKey
};

PostedTable readPosted(Db &db, const QString &table, const QString &order)
{
    PostedTable t;
    sqlite3_stmt *st = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
    const int n = sqlite3_column_count(st);
    int docKey = -1;
    QStringList cols, marks;
    for (int i = 0; i < n; ++i) {
        cols << QString::fromUtf8(sqlite3_column_name(st, i));
        marks << QStringLiteral("?");
        if (cols.last() == QLatin1String("DocKey"))
            docKey = i;
    }
    t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u','));
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        for (int i = 0; i < n; ++i)
            r.values.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
        t.rows.emplace(sqlite3_column_int64(st, docKey), std::move(r));
    }
    sqlite3_finalize(st);
    return t;
}

void freeRows(PostedTable &t)
{
    for (auto &[key, r] : t.rows)
        for (sqlite3_value *v : r.values)
            sqlite3_value_free(v);
}

// The posted rows inserted again, one transaction per document.
std::chrono::nanoseconds postFloor(const QString &company)
{
    Db db(company);
    PostedTable master = readPosted(db, QStringLiteral("SL_IV"), QStringLiteral("DocKey"));
    PostedTable lines = readPosted(db, QStringLiteral("SL_IVDTL"), QStringLiteral("DtlKey"));
    PostedTable ledger = readPosted(db, QStringLiteral("AR_IV"), QStringLiteral("DocKey"));
    db.exec("DELETE FROM SL_IVDTL; DELETE FROM SL_IV; DELETE FROM AR_IV;");
    const auto start = Clock::now();
    Stmt insMaster{db.prepare(master.insert)}, insLine{db.prepare(lines.insert)}, insLedger{db.prepare(ledger.insert)};
    Stmt begin{db.prepare(QStringLiteral("BEGIN IMMEDIATE"))}, commit{db.prepare(QStringLiteral("COMMIT"))};
    auto put = [](Stmt &s, const Row &r) {
        for (std::size_t i = 0; i < r.values.size(); ++i)
            sqlite3_bind_value(s.st, int(i) + 1, r.values[i]);
        s.run();
    };
    for (const auto &[key, m] : master.rows) {
        begin.run();
        put(insMaster, m);
        for (auto [it, end] = lines.rows.equal_range(key); it != end; ++it)
            put(insLine, it->second);
        for (auto [it, end] = ledger.rows.equal_range(key); it != end; ++it)
            put(insLedger, it->second);
        commit.run();
    }
    const auto took = Clock::now() - start;
    freeRows(master);
    freeRows(lines);
    freeRows(ledger);
    return took;
}

int synchronousSetting(const QString &company)
{
    bizapp::Connection c(company, false);
    bizapp::Statement st(c, QStringLiteral("PRAGMA synchronous"));
    st.step();
    return int(st.integer(0));
}

struct Program {
    QTemporaryDir home;
    QTemporaryDir files;
    QString store;
    plat::DispatchPtr real;
    plat::ScriptedDialogs *dialogs = nullptr;
    TImportWindow *window = nullptr;
    std::map<int, std::pair<QString, QString>> made;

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
        const auto storeWritten = Clock::now();
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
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
        // The store as a program finds it that did not just write it: a
        // store written in the last two seconds is read anew every time.
        std::this_thread::sleep_until(storeWritten + std::chrono::milliseconds(2500));
    }

    static QString company() { return bizapp::Home::settings().database; }

    static Variant execute(const QString &sql)
    {
        bizapp::Company c(company());
        return c.executeToPacket(sql);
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

    static void clearPosted() { execute(QStringLiteral("DELETE FROM SL_IVDTL; DELETE FROM SL_IV; DELETE FROM AR_IV;")); }

    // Loads the documents through the window's "Get File".
    void load(int documents)
    {
        auto it = made.find(documents);
        if (it == made.end()) {
            const QString h = files.filePath(QStringLiteral("SLHDR%1.csv").arg(documents));
            const QString d = files.filePath(QStringLiteral("SLDTL%1.csv").arg(documents));
            writeFiles(h, d, documents);
            it = made.emplace(documents, std::make_pair(h, d)).first;
        }
        dialogs->fileAnswers = {it->second.first, it->second.second};
        window->btnGetFileClick();
        if (window->cdsMain->recordCount() != documents)
            throw std::runtime_error("the load lost documents");
    }
};

Program *g_program = nullptr;

void report(benchmark::State &state, int documents, std::chrono::nanoseconds total, std::chrono::nanoseconds server,
            std::chrono::nanoseconds events, std::chrono::nanoseconds floor)
{
    const double lines = double(documents) * kLinesPerDocument;
    const double seconds = std::chrono::duration<double>(total).count();
    state.counters["docs_per_s"] = documents / seconds;
    state.counters["us_per_doc"] = seconds * 1e6 / documents;
    state.counters["server_us_per_line"] = std::chrono::duration<double>(server).count() * 1e6 / lines;
    state.counters["events_us_per_line"] = std::chrono::duration<double>(events).count() * 1e6 / lines;
    state.counters["floor_us_per_doc"] = std::chrono::duration<double>(floor).count() * 1e6 / documents;
    state.counters["floor_ratio"] = seconds / std::chrono::duration<double>(floor).count();
}

void BM_Verify(benchmark::State &state)
{
    const int documents = int(state.range(0));
    std::chrono::nanoseconds total{0}, server{0}, events{0}, floor{0};
    for (auto _ : state) {
        state.PauseTiming();
        g_program->load(documents);
        QCoreApplication::processEvents();
        g_serverTime = {};
        g_eventTime = {};
        state.ResumeTiming();
        const auto start = Clock::now();
        g_program->window->btnVerifyClick();
        total += Clock::now() - start;
        server += g_serverTime;
        events += g_eventTime;
        state.PauseTiming();
        floor += verifyFloor(Program::company(), documents);
        state.ResumeTiming();
    }
    const auto n = state.iterations();
    report(state, documents, total / n, server / n, events / n, floor / n);
}

void BM_Post(benchmark::State &state)
{
    const int documents = int(state.range(0));
    std::chrono::nanoseconds total{0}, server{0}, events{0}, floor{0};
    for (auto _ : state) {
        state.PauseTiming();
        Program::clearPosted();
        g_program->load(documents);
        g_program->window->btnVerifyClick();
        QCoreApplication::processEvents();
        g_serverTime = {};
        g_eventTime = {};
        state.ResumeTiming();
        const auto start = Clock::now();
        g_program->window->btnPostClick();
        total += Clock::now() - start;
        server += g_serverTime;
        events += g_eventTime;
        state.PauseTiming();
        if (Program::execute(QStringLiteral("SELECT DocKey FROM SL_IV")).isEmpty())
            state.SkipWithError("nothing was posted");
        floor += postFloor(Program::company());
        Program::clearPosted();
        state.ResumeTiming();
    }
    const auto n = state.iterations();
    report(state, documents, total / n, server / n, events / n, floor / n);
    state.counters["synchronous"] = synchronousSetting(Program::company());
}

// Each size three times; with --smoke the smallest once.
void registerRuns(bool smoke)
{
    for (const auto &[name, run] : {std::pair{"BM_Verify", &BM_Verify}, std::pair{"BM_Post", &BM_Post}}) {
        benchmark::internal::Benchmark *b = benchmark::RegisterBenchmark(name, run);
        b->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
        if (!smoke)
            b->Arg(10000)->Repetitions(3);
    }
}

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

// --- the dump for comparing builds

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + name.toStdString());
}

void dumpTables(const QString &folder, const QString &step)
{
    writeFile(folder + QStringLiteral("/%1-documents.xml").arg(step), g_program->window->cdsMain->dataPacket());
    writeFile(folder + QStringLiteral("/%1-lines.xml").arg(step), g_program->window->cdsDetail->dataPacket());
}

void dumpCompany(const QString &folder)
{
    const std::pair<const char *, const char *> tables[] = {{"SL_IV", "DocKey"}, {"SL_IVDTL", "DtlKey"}, {"AR_IV", "DocKey"}};
    for (const auto &[table, key] : tables) {
        const Variant packet = Program::execute(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
        writeFile(folder + QStringLiteral("/company-%1.xml").arg(table), packet.isEmpty() ? QByteArray() : packet.toBytes());
    }
}

// Every call the server received, with the values it was given.
QByteArray callsText()
{
    QString out;
    for (const bizapp::CallRecord &r : bizapp::CallLog::records()) {
        out += r.describe();
        for (const Variant &v : r.args)
            if (v.type() != plat::VarType::Dispatch)
                out += QStringLiteral(" [%1]").arg(v.isEmptyOrNull() ? QStringLiteral("-") : v.toString());
        out += u'\n';
    }
    return out.toUtf8();
}

int dump(const QString &folder, int documents)
{
    QDir().mkpath(folder);
    Program::clearPosted();
    bizapp::CallLog::Recording recording;
    g_program->load(documents);
    dumpTables(folder, QStringLiteral("1-load"));
    g_program->window->btnVerifyClick();
    dumpTables(folder, QStringLiteral("2-verify"));
    g_program->window->btnPostClick();
    dumpTables(folder, QStringLiteral("3-post"));
    dumpCompany(folder);
    const QStringList shown = g_program->dialogs->messages();
    writeFile(folder + QStringLiteral("/messages.txt"), shown.join(u'\n').toUtf8());
    writeFile(folder + QStringLiteral("/calls.txt"), callsText());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    plat::FormatSettings fullStop;
    fullStop.decimalSeparator = '.';
    plat::ScopedFormatSettings settings(fullStop);
    QString dumpFolder;
    int dumpDocuments = 100;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        if (std::strncmp(argv[i], "--dump=", 7) == 0)
            dumpFolder = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--documents=", 12) == 0)
            dumpDocuments = std::atoi(argv[i] + 12);
    }
    int rc = 0;
    {
        Program program;
        g_program = &program;
        if (!dumpFolder.isEmpty()) {
            rc = dump(dumpFolder, dumpDocuments);
        } else {
            registerRuns(smoke);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        g_program = nullptr;
        delete fmMain;
        fmMain = nullptr;
        FreeComLookup();
        delete dmKestrova;
        delete fmProgressBar;
    }
    return rc;
}
