/*
 * Implements the ImportRun fixture and the helpers that read the company database back as text.
 * SetUp gives each test a fresh demo company, its own copy of the starting options store in a
 * scratch folder, and scripted dialogs whose fileAnswers then feed the two "Get File" prompts in
 * load. TearDown undoes this, closing every child window before the dialogs are removed. The query
 * helpers open the company from the Home settings on each call, so they see whatever the window
 * under test has posted so far. A global environment registered here sets up the program once for
 * the whole run.
 */
#include "ActionsSupport.h"

#include "bizapp/BizApp.h"
#include "bizapp/Home.h"
#include "framework/KestrovaRoutines.h"
#include "import/fmSLIV1Unit.h"
#include "import/fmSLIVUnit.h"
#include "ProgramEnvironment.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace acttest {

// The samples folder comes from a build definition, with one subfolder per layout.
const QString kSamples = QStringLiteral(KESTROVA_SAMPLES_DIR);

namespace {

const QString kStartingStore = QStringLiteral(KESTROVA_SOURCE_DIR "/Common/KestrovaMirandelImpOptions");

// Registering in a namespace-scope initializer adds the environment before any test runs; gtest
// takes ownership of it, and the pointer is kept only so the call is made.
const auto *const g_program = ::testing::AddGlobalTestEnvironment(new imptest::ProgramEnvironment);

// Field names match without regard to case and the first match wins; a null value gives "NULL" and
// a missing field gives "<absent>", so the two stay distinct in expected lists.
QString text(const bizapp::FieldValues &values, const char *name)
{
    for (const auto &[n, v] : values)
        if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return v.isNull() ? QStringLiteral("NULL") : v.toString();
    return QStringLiteral("<absent>");
}

} // namespace

plat::FormatSettings isoDateSettings()
{
    plat::FormatSettings s = testsupport::fullStopSettings();
    s.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    s.dateSeparator = '-';
    return s;
}

// Each document yields one row, followed by one row per line indented by two spaces, in the order
// company.documents() returns them.
QStringList postedDocuments()
{
    bizapp::Company company(bizapp::Home::settings().database);
    QStringList out;
    for (const bizapp::PostedDocument &d : company.documents()) {
        out << QStringList{text(d.values, "DocNo"), text(d.values, "DocDate"), text(d.values, "Code"),
                           text(d.values, "Project"), text(d.values, "Description"), text(d.values, "DocAmt")}
                   .join(u'|');
        for (const bizapp::PostedLine &l : d.lines) {
            const auto &v = l.values;
            out << QStringLiteral("  ")
                       + QStringList{text(v, "ItemCode"), text(v, "Qty"), text(v, "UOM"), text(v, "Disc"),
                                     text(v, "Tax"), text(v, "Amount"), text(v, "TaxAmt"), text(v, "Project"),
                                     text(v, "Location"), text(v, "UnitPrice"), text(v, "TaxInclusive"),
                                     text(v, "Description2")}
                             .join(u'|');
        }
    }
    return out;
}

QStringList rowsOf(const QString &sql)
{
    bizapp::Company company(bizapp::Home::settings().database);
    // A statement with no result set gives an empty packet, so an INSERT yields an empty list.
    const plat::Variant packet = company.executeToPacket(sql);
    QStringList out;
    if (packet.isEmpty())
        return out;
    plat::ClientDataSet t;
    t.setData(packet.toBytes());
    // Cells follow field order and are joined by "|", with "NULL" for a null cell: a row with
    // DocNo IV0001 and no project reads "IV0001|NULL".
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells;
        for (int i = 0; i < t.fieldCount(); ++i)
            cells << (t.fields(i)->isNull() ? QStringLiteral("NULL") : t.fields(i)->asString());
        out << cells.join(u'|');
    }
    return out;
}

void ImportRun::SetUp()
{
    // Everything after this writes into the scratch folder, so the test stops if it could not be
    // created.
    ASSERT_TRUE(dir.isValid());
    bizapp::Home::initDemoCompany();
    store = dir.filePath(QStringLiteral("KestrovaMirandelImpOptions"));
    // The copy keeps the source's permissions, which may not allow writing; the next line makes
    // the copy writable for WriteOption.
    ASSERT_TRUE(QFile::copy(kStartingStore, store));
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    // The main window then reads and writes options in this copy only, never in the source tree's
    // store.
    fmMain->sOptionPath = store;
    // The raw pointer is taken before ownership moves to Dialogs::install, so tests can script
    // answers and read what was asked; it stays valid until TearDown installs nullptr.
    auto scripted = std::make_unique<plat::ScriptedDialogs>();
    dialogs = scripted.get();
    plat::Dialogs::install(std::move(scripted));
}

void ImportRun::TearDown()
{
    // The log is turned off first, so closing windows records nothing that could leak into a later
    // test.
    bizapp::CallLog::setEnabled(false);
    fmMain->dxbb_CloseAllClick();
    // Close events run here, while the scripted dialogs are still installed to answer anything the
    // closing asks.
    settle();
    plat::Dialogs::install(nullptr);
}

TImportWindow *ImportRun::openFromMenu(const QString &entryText)
{
    // If several actions share the text, the last one wins; when none matches, a failure is
    // recorded and nullptr returned.
    QAction *entry = nullptr;
    for (QAction *a : fmMain->findChildren<QAction *>())
        if (a->text() == entryText)
            entry = a;
    EXPECT_NE(entry, nullptr) << entryText.toStdString();
    if (!entry)
        return nullptr;
    entry->trigger();
    // This relies on the triggered action opening its window at once as the active MDI child;
    // otherwise the cast gives nullptr and the test fails.
    auto *w = qobject_cast<TImportWindow *>(fmMain->ActiveMDIChild());
    EXPECT_NE(w, nullptr);
    return w;
}

void ImportRun::load(TImportWindow *w, const QString &header, const QString &detail)
{
    // The header file answers the first prompt and the detail file the second.
    dialogs->fileAnswers = {header, detail};
    w->btnGetFile->click();
}

void ImportRun::loadSamples(TImportWindow *w)
{
    const QString folder = w->layout() == imp::Layout::New ? QStringLiteral("/new/") : QStringLiteral("/old/");
    load(w, kSamples + folder + "SLHDR.csv", kSamples + folder + "SLDTL.csv");
}

void ImportRun::loadLines(TImportWindow *w, const std::vector<imptest::HeaderFields> &headers,
                          const std::vector<imptest::DetailFields> &details)
{
    QStringList h, d;
    for (const auto &f : headers)
        h << imptest::headerLine(w->layout(), f);
    for (const auto &f : details)
        d << imptest::detailLine(w->layout(), f);
    // Both files have fixed names in the scratch folder, so a second call overwrites the first
    // pair.
    load(w, writeLines(dir.filePath(QStringLiteral("HDR.csv")), h),
         writeLines(dir.filePath(QStringLiteral("DTL.csv")), d));
}

TImportWindow *ImportRun::openInvoiceWithDocument(const QString &docNo)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    if (!w)
        return nullptr;
    imptest::HeaderFields header;
    imptest::DetailFields detail;
    // Giving both the same number makes the detail line belong to the header's document; every
    // other field keeps its imptest default.
    header.docNo = detail.docNo = docNo;
    loadLines(w, {header}, {detail});
    return w;
}

// qWaitFor processes events while it polls, for up to 20 seconds.
bool ImportRun::waitForMainFocus()
{
    // As long as a loaded machine may take.
    return QTest::qWaitFor([] { return QGuiApplication::focusWindow() == fmMain->windowHandle(); }, 20000);
}

void ImportRun::setOption(const QString &key, const QString &value)
{
    fw::WriteOption(store, key, plat::Variant(value), QStringLiteral("String"));
}

void ImportRun::removeOption(const QString &key)
{
    plat::ClientDataSet t;
    t.loadFromFile(store);
    // The cursor advances only when nothing is deleted, because deleteRecord already moves on to
    // the next record. Every record with the key goes, and the whole table is then written back to
    // the store.
    for (t.first(); !t.eof();) {
        if (t.fieldByName("DESCRIPTION")->asString() == key)
            t.deleteRecord();
        else
            t.next();
    }
    fw::SaveDataSetXml(t, store);
}

void ImportRun::goToDocument(TImportWindow *w, const QString &docNo)
{
    // On a match the cursor stays on that document; with no match it ends past the last record and
    // a failure is added.
    for (w->cdsMain->first(); !w->cdsMain->eof(); w->cdsMain->next())
        if (w->cdsMain->fieldByName("DocNo")->asString() == docNo)
            return;
    ADD_FAILURE() << "no document " << docNo.toStdString();
}

QStringList ImportRun::verify(TImportWindow *w)
{
    settle();
    // Recording lasts only around the click, so the list holds just the statements verification
    // sent.
    bizapp::CallLog::Recording recording;
    w->btnVerify->click();
    return bizapp::CallLog::statements();
}

QStringList ImportRun::allLines(TImportWindow *w, const char *field)
{
    QStringList out;
    // Walking the documents moves the cursor, so the current record number is restored afterwards;
    // a number of 0 or less is not restored.
    const int keep = w->cdsMain->recNo();
    for (w->cdsMain->first(); !w->cdsMain->eof(); w->cdsMain->next())
        out << column(*w->cdsDetail, field);
    if (keep > 0)
        w->cdsMain->setRecNo(keep);
    return out;
}

void ImportRun::duringNextMessages(std::function<void()> f)
{
    // A zero-delay timer with qApp as context queues f until events are next processed, for
    // example inside a run's own event processing.
    QTimer::singleShot(0, qApp, std::move(f));
}

} // namespace acttest
