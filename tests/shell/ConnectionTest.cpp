// The main window against the stand-in server with a company in a scratch
// folder: the login check, the services import windows call, the data
// module's lists and the lookup views over them.
#include "ShellTestSupport.h"

#include "bizapp/BizApp.h"
#include "bizapp/CallLog.h"
#include "bizapp/Company.h"
#include "bizapp/Home.h"
#include "framework/KestrovaRoutines.h"
#include "platform/automation/Automation.h"
#include "platform/core/Errors.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridTableView.h"
#include "shell/KestrovaComLookupUnit.h"
#include "shell/dmKestrovaUnit.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QCompleter>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

const QString kCompany = QStringLiteral("Mirandel Demo Distributors Sdn Bhd");
// The caption after a successful login check: title, company name and the profile's remark in
// brackets.
const QString kCaption = kTitle + QStringLiteral(" - ") + kCompany + QStringLiteral(" [Remark: Demo company]");

const QString kCustomerSql =
    QStringLiteral("SELECT Code,CompanyName,CurrencyCode FROM AR_Customer WHERE Status NOT IN ('I', 'S') ORDER BY Code");

// The list statements one activation sends after the profile, in order. From build 860 on,
// IsActive is tested as a boolean on its own; before that it is compared with 'T', e.g. "WHERE
// IsActive ='T' ORDER BY Code". The customer statement is the same in both forms.
QStringList listStatements(bool newBoolean)
{
    const QString active = newBoolean ? QStringLiteral(" ") : QStringLiteral(" ='T' ");
    return {kCustomerSql,
            "SELECT Code, Description, BALSQTY FROM ST_ITEM WHERE IsActive " + active + "ORDER BY Code",
            "SELECT Code, Description FROM PROJECT WHERE IsActive " + active + "ORDER BY Code",
            "SELECT Code, Description, Attention FROM ST_LOCATION WHERE IsActive " + active + "ORDER BY Code"};
}

// The message the variant library raises when a null is read as text, taken from the library
// itself so that the tests don't fix its wording. It is empty if nothing is raised.
QString variantNullMessage()
{
    try {
        (void)plat::Variant::null().toString();
    } catch (const plat::EVariantError &e) {
        return e.message();
    }
    return {};
}

// A server that answers BuildNo with a text and passes everything else to
// the stand-in.
class TextBuildServer : public plat::AutoObject {
public:
    // Answers only the three members the login check uses. IsLogin and DBManager are forwarded to
    // the real server object, and BuildNo returns the given text.
    TextBuildServer(plat::Variant real, QString build)
    {
        addProperty(QStringLiteral("IsLogin"), [real](std::vector<plat::Variant> &) { return real.get(QStringLiteral("IsLogin")); });
        addProperty(QStringLiteral("BuildNo"), [build](std::vector<plat::Variant> &) { return plat::Variant(build); });
        addProperty(QStringLiteral("DBManager"), [real](std::vector<plat::Variant> &) { return real.get(QStringLiteral("DBManager")); });
    }
};

// Each test gets a fresh home folder with the demo company, a data module and a main window. These
// are set into the globals dmKestrova and fmMain, which the program's code uses.
class ConnectedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The old value is put back in TearDown, so later tests see the environment unchanged.
        previousHome = qgetenv("KESTROVA_BIZAPP_HOME");
        qputenv("KESTROVA_BIZAPP_HOME", QFile::encodeName(home.path()));
        bizapp::RegisterServer();
        bizapp::Home::initDemoCompany();
        plat::Application::instance().setTitle(kTitle);
        data = std::make_unique<TdmKestrova>();
        dmKestrova = data.get();
        window = std::make_unique<TfmMain>();
        fmMain = window.get();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the window first, then the lookup form, whose views are bound
        // to the data module's sources, then the data module itself.
        window.reset();
        FreeComLookup();
        data.reset();
        // Registering again drops any TextBuildServer a test put in place with useTextBuild.
        bizapp::RegisterServer();
        qputenv("KESTROVA_BIZAPP_HOME", previousHome);
    }

    // Opens the company from the home settings on each call, so each statement runs against the
    // current database.
    static void sql(const QString &statement)
    {
        bizapp::Company company(bizapp::Home::settings().database);
        company.executeToPacket(statement);
    }
    // The statements one activation sends.
    QStringList activate()
    {
        // Only statements sent while this recording lives are returned.
        bizapp::CallLog::Recording recording;
        window->FormActivate();
        return bizapp::CallLog::statements();
    }
    // True if any call recorded since the recording began went to the named member, in any letter
    // case.
    static bool calledMember(const QString &member)
    {
        for (const bizapp::CallRecord &r : bizapp::CallLog::records())
            if (r.member.compare(member, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Reads the Code column row by row in table order, which is how the tests see the ORDER BY.
    static QStringList codes(plat::ClientDataSet &table)
    {
        QStringList out;
        for (int row = 0; row < table.recordCount(); ++row)
            out << table.valueAt(row, table.fieldByName(QStringLiteral("Code"))->index()).toString();
        return out;
    }
    void useTextBuild(const QString &build)
    {
        // The real server is created once, before the registration. Every later creation of
        // Kestrova.BizApp then gets a TextBuildServer wrapping that same object.
        const plat::Variant real = plat::CreateOleObject(QStringLiteral("Kestrova.BizApp"));
        plat::RegisterOleClass(QStringLiteral("Kestrova.BizApp"),
                               [real, build] { return std::make_shared<TextBuildServer>(real, build); });
    }

    QTemporaryDir home;
    QByteArray previousHome;
    // Its asked list and messages() let the tests see the boxes the window raised, without any
    // being shown.
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<TdmKestrova> data;
    std::unique_ptr<TfmMain> window;
};

// ---------------------------------------------------------------- login check

TEST_F(ConnectedTest, ActivationShowsTheCompanyAndLoadsTheLists)
{
    // One activation sends the profile read, then the four lists.
    const QStringList sent = activate();
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_EQ(sent, QStringList{"SELECT * FROM SY_PROFILE"} + listStatements(true));
    // The default demo company uses the boolean form of IsActive.
    EXPECT_TRUE(window->IsNBoolean);
    EXPECT_TRUE(dialogs->asked.empty());
    // Customers of status I and S are left out; the list goes by code.
    EXPECT_EQ(codes(*data->cdsAR_Customer),
              (QStringList{"300-A001", "300-B001", "300-C001", "300-D001", "300-E001", "300-F001", "300-G001", "300-K001"}));
    // Only active items are loaded; 19 is the demo data's count.
    EXPECT_EQ(data->cdsItem->recordCount(), 19);
    EXPECT_EQ(codes(*data->cdsProject), (QStringList{"P-CENTRAL", "P-NORTH", "P-SOUTH"}));
    EXPECT_EQ(codes(*data->cdsLocation), (QStringList{"HQ", "KL-WH", "PG-WH"}));
}

TEST_F(ConnectedTest, ACompanyWithoutSyProfileIsReadFromProfile)
{
    // The demo company is rebuilt with build 860 and the second argument set.
    bizapp::Home::initDemoCompany(860, true);
    const QStringList sent = activate();
    EXPECT_EQ(window->windowTitle(), kCaption);
    // The SY_PROFILE read fails and the check falls back to PROFILE. No box is raised, so the
    // fallback is silent.
    EXPECT_EQ(sent.mid(0, 2), (QStringList{"SELECT * FROM SY_PROFILE", "SELECT * FROM PROFILE"}));
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(ConnectedTest, AnEmptyRemarkEndsTheCaptionWithEmptyBrackets)
{
    // An empty remark is still text, so it reads without error and the brackets stay empty.
    sql("UPDATE SY_PROFILE SET Remark = ''");
    activate();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(window->windowTitle(), kTitle + " - " + kCompany + " [Remark: ]");
}

TEST_F(ConnectedTest, ANullRemarkFailsWhereAnEmptyOneDoesNot)
{
    sql("UPDATE SY_PROFILE SET Remark = ''");
    activate();
    ASSERT_EQ(window->windowTitle(), kTitle + " - " + kCompany + " [Remark: ]");
    // NULL differs from '': reading it as text raises the variant error, which the window shows in
    // a box.
    sql("UPDATE SY_PROFILE SET Remark = NULL");
    window->FormActivate();
    EXPECT_EQ(dialogs->messages(), QStringList{variantNullMessage()});
    // The failed check leaves the caption from the last good one.
    EXPECT_EQ(window->windowTitle(), kTitle + " - " + kCompany + " [Remark: ]");
}

TEST_F(ConnectedTest, ANullCompanyNameFailsAndChangesNothingAfterTheProfile)
{
    activate();
    ASSERT_EQ(window->windowTitle(), kCaption);
    sql("UPDATE SY_PROFILE SET CompanyName = NULL");
    // A new project and a new build number, which the failed check must not pick up.
    sql("INSERT INTO PROJECT (Code, Description, IsActive) VALUES ('P-EAST', 'Eastern Region', 1)");
    bizapp::Home::setBuildNo(859);

    bizapp::CallLog::Recording recording;
    window->FormActivate();
    EXPECT_EQ(dialogs->messages(), QStringList{variantNullMessage()});
    EXPECT_TRUE(dialogs->messages().front().contains("Null"));
    // The check stops at the profile: no list statements and no BuildNo call, so IsNBoolean and
    // the project list keep their old state (3 projects, not 4).
    EXPECT_EQ(bizapp::CallLog::statements(), QStringList{"SELECT * FROM SY_PROFILE"});
    EXPECT_FALSE(calledMember("BuildNo"));
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_TRUE(window->IsNBoolean);
    EXPECT_EQ(data->cdsProject->recordCount(), 3);
}

TEST_F(ConnectedTest, ANullCompanyNameAtTheFirstCheckLeavesTheBuildFlagOff)
{
    sql("UPDATE SY_PROFILE SET CompanyName = NULL");
    activate();
    EXPECT_EQ(dialogs->messages(), QStringList{variantNullMessage()});
    // With no successful check yet, the caption is still the form's own name.
    EXPECT_EQ(window->windowTitle(), "fmMain");
    EXPECT_FALSE(window->IsNBoolean);
    // The lists were never opened.
    EXPECT_FALSE(data->cdsItem->active());
}

TEST_F(ConnectedTest, NobodyLoggedInEndsTheProgramBeforeAnyRead)
{
    bizapp::Home::logout();
    const QStringList sent = activate();
    // Not being logged in terminates the application before the profile is read or DBManager is
    // reached.
    EXPECT_TRUE(plat::Application::instance().terminated());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(calledMember("DBManager"));
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_EQ(window->windowTitle(), "fmMain");
}

struct BuildCase {
    const char *name;
    int build;
    bool newBoolean;
};

TEST_F(ConnectedTest, BuildNumberDecidesTheBooleanForm)
{
    // 859 is the last build with the 'T' form; 860 and later use the boolean test.
    for (const BuildCase &c : {BuildCase{"859", 859, false}, BuildCase{"860", 860, true}, BuildCase{"861", 861, true}}) {
        bizapp::Home::setBuildNo(c.build);
        const QStringList sent = activate();
        EXPECT_EQ(window->IsNBoolean, c.newBoolean) << c.name;
        // sent[0] is the profile read; the rest are the lists in the build's form.
        EXPECT_EQ(sent.mid(1), listStatements(c.newBoolean)) << c.name;
        // Only active rows, whichever form the company keeps IsActive in.
        EXPECT_EQ(data->cdsItem->recordCount(), 19) << c.name;
        EXPECT_EQ(data->cdsLocation->recordCount(), 3) << c.name;
    }
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(ConnectedTest, ABuildNumberGivenAsDigitsIsComparedAsANumber)
{
    bizapp::Home::setBuildNo(859);
    // BuildNo now comes back as the text "859", and it is still compared as the number 859.
    useTextBuild("859");
    activate();
    EXPECT_FALSE(window->IsNBoolean);
    bizapp::Home::setBuildNo(860);
    useTextBuild("860");
    activate();
    EXPECT_TRUE(window->IsNBoolean);
    EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(ConnectedTest, ABuildNumberThatIsNoNumberStopsBeforeTheLists)
{
    // A build that is not a number raises one box. This happens after the caption is set and
    // before any list statement.
    useTextBuild("eight");
    const QStringList sent = activate();
    EXPECT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_EQ(sent, QStringList{"SELECT * FROM SY_PROFILE"});
    EXPECT_FALSE(data->cdsItem->active());
}

// ---------------------------------------------------------------- activation loop

TEST_F(ConnectedTest, TheActivationAfterAFailedChecksBoxDoesNotCheckAgain)
{
    // With a null company name, every check that runs fails.
    sql("UPDATE SY_PROFILE SET CompanyName = NULL");
    EXPECT_EQ(activate(), QStringList{"SELECT * FROM SY_PROFILE"});
    EXPECT_EQ(dialogs->messages().size(), 1);

    // Closing the box activates the window: that activation lets it be.
    EXPECT_TRUE(activate().isEmpty());
    EXPECT_EQ(dialogs->messages().size(), 1);

    // Every later activation checks again, and a failure arms the next skip.
    EXPECT_EQ(activate(), QStringList{"SELECT * FROM SY_PROFILE"});
    EXPECT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(activate().isEmpty());

    sql("UPDATE SY_PROFILE SET CompanyName = 'Mended'");
    // Five statements means the profile plus four lists. A success arms no skip, so two
    // activations in a row both check.
    EXPECT_EQ(activate().size(), 5);
    EXPECT_EQ(activate().size(), 5);
    EXPECT_EQ(window->windowTitle(), kTitle + " - Mended [Remark: Demo company]");
    EXPECT_EQ(dialogs->messages().size(), 2);
}

TEST_F(ConnectedTest, WindowActivationRunsTheCheckAndComingBackFromTheBoxDoesNot)
{
    sql("UPDATE SY_PROFILE SET CompanyName = NULL");
    QWidget box;   // stands where the error box was
    box.setWindowTitle("box");
    // Shows and activates a widget, then waits up to about 500 ms for the focus to follow. This
    // makes the activations real window events, not direct FormActivate calls.
    auto activateWindow = [](QWidget &w) {
        w.show();
        w.activateWindow();
        for (int i = 0; i < 50 && QGuiApplication::focusWindow() != w.windowHandle(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    bizapp::CallLog::Recording recording;
    activateWindow(*window);
    ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
    // The first activation runs the check, which fails.
    EXPECT_EQ(dialogs->messages().size(), 1);

    activateWindow(box);
    activateWindow(*window);
    // Coming back from the box uses up the armed skip, so no new message appears.
    EXPECT_EQ(dialogs->messages().size(), 1);

    activateWindow(box);
    activateWindow(*window);
    EXPECT_EQ(dialogs->messages().size(), 2);
    // Two profile reads in all, one for each check that ran.
    EXPECT_EQ(bizapp::CallLog::statements().size(), 2);
    window->hide();
}

// ---------------------------------------------------------------- services

TEST_F(ConnectedTest, VerifyRecordAsksForTheKey)
{
    activate();
    sql("INSERT INTO AR_Customer (Code, CompanyName) VALUES ('O''NEIL', 'O''Neil Stores')");
    bizapp::CallLog::Recording recording;
    // Each call sends one SELECT of the key column; a row found gives true.
    EXPECT_TRUE(window->VerifyRecord("AR_Customer", "Code", "", plat::Variant("300-A001")));
    EXPECT_FALSE(window->VerifyRecord("ST_ITEM", "Code", "", plat::Variant("NO-SUCH")));
    EXPECT_TRUE(window->VerifyRecord("AR_Customer", "Code", "", plat::Variant("O'NEIL")));
    // An integer key is quoted too and goes out as '12'.
    EXPECT_FALSE(window->VerifyRecord("SL_SO", "DocNo", "", plat::Variant(12)));
    EXPECT_EQ(bizapp::CallLog::statements(),
              (QStringList{"SELECT Code FROM AR_Customer WHERE Code='300-A001'", "SELECT Code FROM ST_ITEM WHERE Code='NO-SUCH'",
                           "SELECT Code FROM AR_Customer WHERE Code='O''NEIL'", "SELECT DocNo FROM SL_SO WHERE DocNo='12'"}));
}

TEST_F(ConnectedTest, VerifyRecordWithAConditionUsesItUnchanged)
{
    activate();
    bizapp::CallLog::Recording recording;
    // A non-empty condition replaces the key test word for word, and the key value is not used.
    EXPECT_TRUE(window->VerifyRecord("AR_Customer", "Code", "Status = 'I'", plat::Variant("not in the statement")));
    // An unset key with a condition still sends the statement; only a null key sends nothing, as
    // the next test shows.
    EXPECT_FALSE(window->VerifyRecord("AR_Customer", "Code", "Code LIKE 'Z%'", plat::Variant()));
    EXPECT_EQ(bizapp::CallLog::statements(), (QStringList{"SELECT Code FROM AR_Customer WHERE Status = 'I'",
                                                          "SELECT Code FROM AR_Customer WHERE Code LIKE 'Z%'"}));
}

TEST_F(ConnectedTest, VerifyRecordWithANullKeySendsNothing)
{
    activate();
    bizapp::CallLog::Recording recording;
    // A null key returns false without any call, with or without a condition.
    EXPECT_FALSE(window->VerifyRecord("AR_Customer", "Code", "", plat::Variant::null()));
    EXPECT_FALSE(window->VerifyRecord("AR_Customer", "Code", "Status = 'I'", plat::Variant::null()));
    EXPECT_TRUE(bizapp::CallLog::records().empty());
}

TEST_F(ConnectedTest, VerifyRecordPassesTheServersRefusal)
{
    activate();
    // A server error reaches the caller as an exception, not as false.
    EXPECT_THROW(window->VerifyRecord("NO_TABLE", "Code", "", plat::Variant("x")), plat::Exception);
}

class OptionsStoreTest : public ConnectedTest {
protected:
    // Adds an options store with the SEQ, TYPE, DESCRIPTION and CONTENT layout the options
    // routines read. It holds UOM_Cases = CTN, and the window is pointed at it.
    void SetUp() override
    {
        ConnectedTest::SetUp();
        store = home.filePath("KestrovaMirandelImpOptions");
        plat::ClientDataSet table;
        auto field = [](const char *name, plat::FieldKind kind, int size) {
            plat::FieldDef def;
            def.name = QString::fromLatin1(name);
            def.kind = kind;
            def.size = size;
            return def;
        };
        table.addField(field("SEQ", plat::FieldKind::Integer, 0));
        table.addField(field("TYPE", plat::FieldKind::String, 10));
        table.addField(field("DESCRIPTION", plat::FieldKind::String, 200));
        table.addField(field("CONTENT", plat::FieldKind::Blob, 0));
        table.createDataSet();
        table.saveToFile(store);
        fw::WriteOption(store, "UOM_Cases", plat::Variant("CTN"), "String");
        window->sOptionPath = store;
    }
    QString store;
};

TEST_F(OptionsStoreTest, GetSTRateReadsTheCaseUnitsRate)
{
    activate();
    bizapp::CallLog::Recording recording;
    // GetSTRate reads UOM_Cases from the store, then asks for the item's rate in that unit.
    const plat::Variant rate = window->GetSTRate("MIR-1005");
    // The rate comes back as a double (R8).
    EXPECT_EQ(rate.type(), plat::VarType::R8);
    EXPECT_EQ(rate.toDouble(), 24.0);
    // The double space before WHERE and the trailing blank are part of the statement as sent.
    EXPECT_EQ(bizapp::CallLog::statements(),
              QStringList{"SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1005' AND UOM='CTN' "});
}

TEST_F(OptionsStoreTest, GetSTRateIsZeroWithoutACaseUnit)
{
    activate();
    // An item with no row for the unit gives 0 instead of an error, and so does a code containing
    // a quote.
    EXPECT_EQ(window->GetSTRate("MIR-1015").toDouble(), 0.0);
    EXPECT_EQ(window->GetSTRate("O'NEIL").toDouble(), 0.0);
}

TEST_F(OptionsStoreTest, GetSTRateReadsTheOptionOnEveryCall)
{
    activate();
    EXPECT_EQ(window->GetSTRate("MIR-1001").toDouble(), 12.0);
    // Changing the option between calls changes the unit asked for, so the option is not cached.
    fw::WriteOption(store, "UOM_Cases", plat::Variant("PCS"), "String");
    bizapp::CallLog::Recording recording;
    EXPECT_EQ(window->GetSTRate("MIR-1001").toDouble(), 1.0);
    EXPECT_EQ(bizapp::CallLog::statements(),
              QStringList{"SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1001' AND UOM='PCS' "});
}

TEST_F(OptionsStoreTest, GetSTRateWithoutTheStoreFailsBeforeAsking)
{
    activate();
    window->sOptionPath = home.filePath("missing");
    bizapp::CallLog::Recording recording;
    // Without the store file, EFOpenError is raised before any statement is sent.
    EXPECT_THROW(window->GetSTRate("MIR-1001"), plat::EFOpenError);
    EXPECT_TRUE(bizapp::CallLog::statements().isEmpty());
}

// ---------------------------------------------------------------- data module

TEST_F(ConnectedTest, GetDataReplacesEachListAndAFailureKeepsTheLaterOnes)
{
    activate();
    const plat::Variant server = plat::CreateOleObject("Kestrova.BizApp");
    // true asks for the boolean form of IsActive.
    data->GetData(server, true);
    EXPECT_EQ(data->cdsItem->recordCount(), 19);

    sql("INSERT INTO ST_ITEM (Code, Description, BALSQTY, IsActive) VALUES ('MIR-2000', 'New', 1, 1)");
    sql("INSERT INTO ST_LOCATION (Code, Description, Attention, IsActive) VALUES ('NEW', 'New', '', 1)");
    sql("DROP TABLE PROJECT");
    // The lists are replaced one at a time in order. Items are reloaded before the project read
    // fails, so items show the new row, while projects and the later locations keep their old
    // rows.
    EXPECT_THROW(data->GetData(server, true), plat::Exception);
    EXPECT_EQ(data->cdsItem->recordCount(), 20);
    EXPECT_EQ(data->cdsProject->recordCount(), 3);
    EXPECT_EQ(data->cdsLocation->recordCount(), 3);
}

TEST_F(ConnectedTest, DataSourcesNeverStartAnEdit)
{
    // autoEdit is off on all four sources, so no grid puts a list into edit mode.
    for (plat::DataSource *source : {data->dsAR_Customer, data->dsItem, data->dsProject, data->dsLocation})
        EXPECT_FALSE(source->autoEdit()) << source->objectName().toStdString();
    EXPECT_EQ(data->dsItem->dataSet(), data->cdsItem);
}

TEST_F(ConnectedTest, OneLookupFormWhoseViewsShowAReload)
{
    activate();
    // GetComLookup makes the lookup form once, hidden, and returns the same one after that.
    TKestrovaComLookup *lookup = GetComLookup();
    EXPECT_EQ(GetComLookup(), lookup);
    EXPECT_EQ(lookup->windowTitle(), "Kestrova Com Lookup Grid");
    EXPECT_FALSE(lookup->isVisible());
    // The tester checks that the model stays consistent through the reload below; Fatal ends the
    // test on any breach.
    QAbstractItemModelTester tester(lookup->gvSTItem->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(lookup->gvSTItem->rowCount(), 19);

    sql("INSERT INTO ST_ITEM (Code, Description, BALSQTY, IsActive) VALUES ('MIR-0999', 'First', 5, 1)");
    activate();
    EXPECT_EQ(lookup->gvSTItem->rowCount(), 20);
    // The reload comes sorted by code, so the new MIR-0999 comes first.
    EXPECT_EQ(lookup->gvSTItem->displayText(0, 0), "MIR-0999");
}

struct ColumnCase {
    QString caption;
    QString field;
    int width;
    plat::ui::SummaryKind footer;
};

struct ViewCase {
    const char *name;
    // The member pointers let one loop check each view of the lookup form against its source in
    // the data module.
    plat::ui::GridTableView *TKestrovaComLookup::*view;
    plat::DataSource *TdmKestrova::*source;
    QString keyFields;
    std::vector<ColumnCase> columns;
};

TEST_F(ConnectedTest, LookupViewsHaveTheirColumns)
{
    using plat::ui::SummaryKind;
    // The customer view has no key fields, while the others are keyed by Code. The project view
    // also counts its description in the footer.
    const std::vector<ViewCase> views = {
        {"gvARCustomer", &TKestrovaComLookup::gvARCustomer, &TdmKestrova::dsAR_Customer, "",
         {{"Code", "CODE", 102, SummaryKind::Count}, {"Company Name", "CompanyName", 238, SummaryKind::None},
          {"Currency", "CurrencyCode", 54, SummaryKind::None}}},
        {"gvSTItem", &TKestrovaComLookup::gvSTItem, &TdmKestrova::dsItem, "Code",
         {{"Code", "CODE", 121, SummaryKind::Count}, {"Description", "DESCRIPTION", 183, SummaryKind::None},
          {"Qty", "BalSQty", 45, SummaryKind::None}}},
        {"gvProject", &TKestrovaComLookup::gvProject, &TdmKestrova::dsProject, "Code",
         {{"Code", "CODE", 107, SummaryKind::Count}, {"Description", "DESCRIPTION", 217, SummaryKind::Count}}},
        {"gvSTLocation", &TKestrovaComLookup::gvSTLocation, &TdmKestrova::dsLocation, "Code",
         {{"Code", "CODE", 141, SummaryKind::Count}, {"Description", "DESCRIPTION", 248, SummaryKind::None},
          {"Attention", "ATTENTION", 124, SummaryKind::None}}},
    };
    TKestrovaComLookup *lookup = GetComLookup();
    for (const ViewCase &v : views) {
        plat::ui::GridTableView *view = lookup->*v.view;
        EXPECT_EQ(view->objectName(), v.name);
        EXPECT_EQ(view->dataSource(), data.get()->*v.source) << v.name;
        EXPECT_EQ(view->keyFieldNames(), v.keyFields) << v.name;
        EXPECT_TRUE(view->footerVisible()) << v.name;
        EXPECT_TRUE(view->columnAutoWidth()) << v.name;
        ASSERT_EQ(view->columnCount(), int(v.columns.size())) << v.name;
        for (int i = 0; i < view->columnCount(); ++i) {
            const plat::ui::GridColumn *column = view->column(i);
            EXPECT_EQ(column->caption(), v.columns[i].caption) << v.name << i;
            EXPECT_EQ(column->fieldName(), v.columns[i].field) << v.name << i;
            EXPECT_EQ(column->width(), v.columns[i].width) << v.name << i;
            EXPECT_EQ(column->footerKind(), v.columns[i].footer) << v.name << i;
            EXPECT_EQ(column->headerAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << v.name << i;
        }
        // "Code" finds the column whose field is "CODE", so the lookup by field name ignores
        // letter case.
        EXPECT_NE(view->getColumnByFieldName("Code"), nullptr) << v.name;
    }
    // The currency column's cells are centred, not just its header.
    EXPECT_EQ(lookup->gvARCustomer->column(2)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(ConnectedTest, CompanyNameFooterShowsTheFilterTextInBlueBold)
{
    activate();
    TKestrovaComLookup *lookup = GetComLookup();
    plat::ui::GridTableView *view = lookup->gvARCustomer;
    plat::ui::GridColumn *column = view->getColumnByFieldName("CompanyName");
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(bool(column->onCustomDrawFooterCell));

    // Paints the footer cell with the given filter into a white image, using a light grey brush,
    // and counts the strongly blue pixels.
    auto draw = [&](const QString &filter) {
        view->setFilterColumn(column);
        view->setFilterText(filter);
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(QColor(Qt::lightGray));
        plat::ui::FooterCellPaint cell;
        cell.painter = &painter;
        cell.bounds = QRect(0, 0, 200, 20);
        cell.textRect = QRect(2, 2, 196, 16);
        cell.text = "default";
        column->onCustomDrawFooterCell(*view, *column, cell);
        painter.end();
        // The handler reports the cell as drawn.
        EXPECT_TRUE(cell.done);
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as blue when its blue is above 150 and its red and green are
                // below 100.
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                    ++blue;
            }
        // The bottom-right corner is light grey, so the cell's bounds were filled with the
        // painter's brush.
        EXPECT_EQ(image.pixelColor(199, 19), QColor(Qt::lightGray));
        return blue;
    };
    // No filter text means nothing blue. With a filter, its text is drawn in blue, and the filter
    // text stays set afterwards.
    EXPECT_EQ(draw(""), 0);
    EXPECT_GT(draw("Bin"), 10);
    EXPECT_EQ(view->filterText(), "Bin");
}

// ---------------------------------------------------------------- activation by real windows

// The program's own windows as they really come and go: modal dialogs freed
// when they return, so that nothing may remember them afterwards.
class RealWindowsTest : public ConnectedTest {
protected:
    void SetUp() override
    {
        ConnectedTest::SetUp();
        // Removes the scripted dialogs, so the real boxes and file dialogs open.
        plat::Dialogs::install(nullptr);   // the real file dialogs and message boxes
        // The options path names a file that is not created here.
        window->sOptionPath = home.filePath("KestrovaMirandelImpOptions");
        window->show();
        waitForFocus(window->windowHandle());
        ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
        ASSERT_EQ(window->windowTitle(), kCaption);
    }
    void TearDown() override
    {
        window->hide();
        ConnectedTest::TearDown();
    }

    static void waitForFocus(QWindow *target)
    {
        // Waits up to 100 rounds of 10 ms. The last full pass then runs the events that the focus
        // change queued.
        for (int i = 0; i < 100 && QGuiApplication::focusWindow() != target; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }
    // Answers the next modal window once it is up, as a person would. The
    // caller deletes the poll once it is done waiting.
    static QPointer<QTimer> answerNextModal(std::function<void(QDialog &)> answer)
    {
        // Polls every 10 ms for a visible modal dialog, because the dialog's exec blocks the
        // caller. Once it answers, it stops and schedules its own deletion, which is why callers
        // hold it through a QPointer.
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            answer(*dialog);
        });
        poll->start(10);
        return poll;
    }
    static void reject(QDialog &dialog) { dialog.reject(); }
    // Opens a window of the program, lets it be answered, and comes back to
    // the main window; the number of login checks that return ran.
    int checksAfter(const std::function<void()> &open, std::function<void(QDialog &)> answer = reject)
    {
        bizapp::CallLog::Recording recording;
        const QPointer<QTimer> poll = answerNextModal(std::move(answer));
        plat::Application::instance().guard(open);
        // A window answered before the platform gave it the focus leaves the
        // focus where it was; the person then clicks the main window.
        waitForFocus(window->windowHandle());
        if (QGuiApplication::focusWindow() != window->windowHandle()) {
            window->activateWindow();
            waitForFocus(window->windowHandle());
        }
        // Where no modal window came, the poll must not answer a later one.
        delete poll.data();
        // Each check sends exactly one profile read, so counting those reads counts the checks.
        return static_cast<int>(bizapp::CallLog::statements().count("SELECT * FROM SY_PROFILE"));
    }
};

TEST_F(RealWindowsTest, EveryFreedWindowOfTheProgramChecksAgainOnReturn)
{
    const QString header = home.filePath("header.txt");
    // An empty file for the dialog to choose.
    testsupport::writeBytes(header, {});
    // Typed as a person would: selectFile() leaves a name field that has the
    // focus alone, and before the folder is read the dialog then takes the
    // folder for the choice and stays open.
    auto chooseHeader = [header](QDialog &dialog) {
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(header);
        else
            ADD_FAILURE() << "the file dialog has no name field";
        dialog.accept();
    };
    struct Case {
        const char *name;
        std::function<void()> open;
        std::function<void(QDialog &)> answer;
    };
    const std::vector<Case> cases = {
        {"file dialog", [this] {
             plat::OpenFileRequest request;
             request.title = QStringLiteral("Select the Header file...");
             request.initialDir = home.path();
             EXPECT_TRUE(plat::Dialogs::current().openFile(window.get(), request).has_value());
         }, chooseHeader},
        {"cancelled file dialog", [this] {
             plat::OpenFileRequest request;
             request.title = QStringLiteral("Select the Detail file...");
             EXPECT_FALSE(plat::Dialogs::current().openFile(window.get(), request).has_value());
         }, reject},
        {"message box", [this] { plat::Dialogs::current().showInformation(window.get(), QStringLiteral("Done")); }, reject},
        {"error box", [this] { plat::Dialogs::current().showError(window.get(), QStringLiteral("No such file")); }, reject},
        {"dialog freed on close", [this] {
             auto *dialog = new QDialog(window.get());
             dialog->setAttribute(Qt::WA_DeleteOnClose);
             dialog->exec();
         }, reject},
        {"about window", [this] { window->dxbb_AboutClick(); }, reject},
        {"options window", [this] { window->dxbb_OptionsClick(); }, reject},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checksAfter(c.open, c.answer), 1) << c.name;
    EXPECT_EQ(window->windowTitle(), kCaption);
}

// A file dialog's path completer pops up while a path is typed and takes the
// focus from the dialog; the Return that chooses the file closes both.
TEST_F(RealWindowsTest, AFileDialogWhoseCompleterPoppedUpChecksOnceOnReturn)
{
    // Two names share the SL prefix for the completer to offer.
    for (const char *name : {"SLHDR.csv", "SLDTL.csv"}) {
        QFile file(home.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString chosen;
    bool popupHadTheFocus = false;
    auto typeThePath = [&popupHadTheFocus](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Without a completer the test fails, and the dialog is rejected so the code that opened
        // it returns.
        if (!edit || !edit->completer()) {
            ADD_FAILURE() << "the file dialog has no name field with a completer";
            dialog.reject();
            return;
        }
        QWidget *popup = edit->completer()->popup();
        auto popupHasTheFocus = [popup] {
            return popup->isVisible() && QGuiApplication::focusWindow() == popup->windowHandle();
        };
        // The folder is read in the background, and the pop-up comes with a
        // key typed once it is: the last letter of the prefix is typed again
        // (as a capital: Key_L alone types "l", which matches no name) every
        // 200 ms until it comes, for as long as a loaded machine takes to
        // read the folder.
        QTest::keyClicks(edit, QStringLiteral("SL"));
        // Allows up to twenty seconds for the pop-up to take the focus.
        const QDeadlineTimer deadline(20000);
        QElapsedTimer sinceTyped;
        sinceTyped.start();
        while (!popupHasTheFocus() && !deadline.hasExpired()) {
            QTest::qWait(10);
            if (!popup->isVisible() && sinceTyped.elapsed() >= 200) {
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClick(edit, 'L');
                sinceTyped.restart();
            }
        }
        // Recorded before the Return, since the Return closes the pop-up.
        popupHadTheFocus = popupHasTheFocus();
        // Should the Return not choose the file, the dialog and any box of
        // its own go all the same, and the choice below fails.
        QTimer::singleShot(5000, &dialog, [dialog = QPointer<QDialog>(&dialog)] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (box && box != dialog)
                box->reject();
            if (dialog)
                dialog->reject();
        });
        QTest::keyClicks(edit, QStringLiteral("HDR.csv"));
        // Return goes to the pop-up if it is up, otherwise to the name field.
        QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget *>(edit), Qt::Key_Return);
    };
    const int checks = checksAfter([&] {
        plat::OpenFileRequest request;
        request.title = QStringLiteral("Select the Header file...");
        request.initialDir = home.path();
        chosen = plat::Dialogs::current().openFile(window.get(), request).value_or(QString());
    }, typeThePath);
    EXPECT_TRUE(popupHadTheFocus);
    EXPECT_EQ(chosen, home.filePath("SLHDR.csv"));
    // Closing both the pop-up and the dialog still gives one check, not two.
    EXPECT_EQ(checks, 1);
}

TEST_F(RealWindowsTest, NobodyLoggedInEndsTheProgramWhenADialogCloses)
{
    bizapp::Home::logout();
    // No check gets as far as the profile: the IsLogin call ends the program.
    EXPECT_EQ(checksAfter([this] { window->dxbb_AboutClick(); }), 0);
    EXPECT_TRUE(calledMember("IsLogin"));
    EXPECT_TRUE(plat::Application::instance().terminated());
}

TEST_F(RealWindowsTest, MenusPopUpsAndToolTipsAreNoActivation)
{
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("&Options..."));
    const int afterMenu = checksAfter([&menu] {
        // Closes the menu after 50 ms, which ends its exec.
        QTimer::singleShot(50, &menu, [&menu] { menu.close(); });
        menu.exec(QPoint(10, 10));
    });
    // A pop-up menu closing does not count as the main window being activated.
    EXPECT_EQ(afterMenu, 0);

    // A tool tip window that takes the focus and then goes is not an activation either.
    QWidget tip(nullptr, Qt::ToolTip);
    const int afterTip = checksAfter([&tip] {
        tip.show();
        tip.windowHandle()->requestActivate();
        waitForFocus(tip.windowHandle());
        tip.hide();
        tip.windowHandle()->destroy();
    });
    EXPECT_EQ(afterTip, 0);
}

TEST_F(ConnectedTest, TheFirstShowingChecksEvenWithoutTheFocus)
{
    // Shown but never put on the screen, the window gets no focus, as on a
    // display that gives it none.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Waits up to about 200 ms for the caption that the check sets.
    for (int i = 0; i < 20 && window->windowTitle() != kCaption; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The window never had the focus, yet the caption and the item list show that the check ran
    // when it was first shown.
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_EQ(data->cdsItem->recordCount(), 19);
    window->hide();
}

} // namespace
