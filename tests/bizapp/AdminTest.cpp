// The admin tool, run in-process on the test's own stand-in folder.
#include "BizAppFixture.h"

#include "bizapp/Admin.h"
#include "bizapp/Home.h"
#include "tests/core/FileFaults.h"

#include <QFile>

using plat::Variant;

namespace {

// The exit code and the text of both streams from one in-process admin run.
struct AdminRun {
    int code;
    QString out, err;
};

AdminRun admin(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = bizapp::runAdmin(args, o, e);
    // The streams are flushed before their strings are copied, since QTextStream buffers what it
    // writes.
    o.flush();
    e.flush();
    return {code, out, err};
}

TEST_F(BizAppTest, AdminRefusesBadArgumentsWithANonZeroExit)
{
    struct Case {
        QStringList args;
        int code;
        const char *err;
    };
    // Usage errors exit with 2, and a statement the database rejects exits with 1; in each case
    // the message must appear on the error stream.
    const Case cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"login"}, 2, "login takes one user name"},
        {{"login", "  "}, 2, "login needs a user name that is not empty"},
        {{"build"}, 2, "build takes one build number"},
        {{"build", "abc"}, 2, "build number \"abc\" is not a whole number of 1 or more"},
        {{"build", "0"}, 2, "build number \"0\" is not a whole number of 1 or more"},
        {{"status", "now"}, 2, "status takes no arguments"},
        {{"sql"}, 2, "sql takes one statement (quote it)"},
        {{"sql", "SELECT * FROM NOPE"}, 1, "no such table: NOPE"},
    };
    for (const Case &c : cases) {
        const AdminRun r = admin(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err))) << r.err.toStdString();
    }
}

TEST_F(BizAppTest, AdminLogsInAndOutAndSetsTheBuild)
{
    // The fixture's company starts with ADMIN logged in. Logout and login are each checked through
    // status and through the server's IsLogin.
    EXPECT_TRUE(admin({"status"}).out.contains(QLatin1String("User:      ADMIN (logged in)")));
    ASSERT_EQ(admin({"logout"}).code, 0);
    EXPECT_FALSE(server().get(QStringLiteral("IsLogin")).toBool());
    EXPECT_TRUE(admin({"status"}).out.contains(QLatin1String("User:      nobody logged in")));
    ASSERT_EQ(admin({"login", "CLERK"}).code, 0);
    EXPECT_TRUE(server().get(QStringLiteral("IsLogin")).toBool());

    // Sets build 859, which status must then report together with IsActive shown as T/F text.
    ASSERT_EQ(admin({"build", "859"}).code, 0);
    EXPECT_EQ(server().get(QStringLiteral("BuildNo")).toInt(), 859);
    const QString status = admin({"status"}).out;
    EXPECT_TRUE(status.contains(QLatin1String("Build:     859"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String("IsActive:  T/F text"))) << status.toStdString();
}

TEST_F(BizAppTest, AdminLoginOnAFullDiskFailsAndKeepsTheSettings)
{
    ASSERT_EQ(admin({"logout"}).code, 0);
    QFile settings(bizapp::Home::settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();
    AdminRun r;
    {
        // While the fault is in scope, writes fail with ENOSPC. The login must exit with 1, print
        // nothing on the output stream, and leave the settings file identical byte for byte.
        FileFault full(FileStep::Write, ENOSPC);
        r = admin({"login", "ADMIN"});
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString("kestrova-bizapp: Cannot create file \"%1\". No space left on device\n")
                         .arg(bizapp::Home::settingsFile()));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    // Still logged out, so the failed login changed nothing.
    EXPECT_TRUE(admin({"status"}).out.contains(QLatin1String("User:      nobody logged in")));
}

TEST_F(BizAppTest, AdminSqlPrintsRowsAndChanges)
{
    const AdminRun q = admin({"sql", "SELECT Code, UOM, Rate FROM ST_ITEM_UOM WHERE Code='MIR-1005' ORDER BY UOM"});
    EXPECT_EQ(q.code, 0);
    // Output is tab-separated with a header row and ends with a row count; the rows come in the
    // ORDER BY UOM order.
    EXPECT_EQ(q.out, QStringLiteral("Code\tUOM\tRate\nMIR-1005\tCTN\t24\nMIR-1005\tPCS\t1\n(2 rows)\n"));
    const AdminRun u = admin({"sql", "UPDATE AR_Customer SET Status = 'I' WHERE Code = '300-K001'"});
    EXPECT_EQ(u.out, QStringLiteral("1 row changed\n"));
    // 300-H001 was already inactive, so changing one row adds only 300-K001.
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code FROM AR_Customer WHERE Status = 'I'"), QStringLiteral("Code")),
              QStringList({"300-H001", "300-K001"}));
}

TEST_F(BizAppTest, AdminListsPostedDocumentsAndInitStartsAfresh)
{
    DocIn doc{QStringLiteral("CN-1"), QDate(2024, 2, 29), QStringLiteral("300-F001"), money(9.99),
              {{QStringLiteral("MIR-1009"), money(6), QStringLiteral("PCS"), money(10), money(0)}}};
    postDocuments(server(), QStringLiteral("SL_CN"), {doc});
    const AdminRun r = admin({"documents"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("SL_CN CN-1 DocDate=2024-02-29 Code=300-F001 Project=NULL Description=\"Sales Returned\" DocAmt=9.99\n"
                             "  1 ItemCode=MIR-1009 Location=NULL Project=NULL Description2=\"\" Qty=6.0000 UOM=PCS UnitPrice=NULL "
                             "Disc=\"\" Tax=SR TaxInclusive=F Amount=10.00 TaxAmt=0.00\n"
                             "  2 ItemCode=Rounding Location=NULL Project=NULL Description2=NULL Qty=1.0000 UOM=NULL UnitPrice=-0.0100 "
                             "Disc=NULL Tax=NULL TaxInclusive=F Amount=-0.01 TaxAmt=0.00\n"
                             "1 document\n"));
    // init starts the company afresh, so no posted documents remain.
    ASSERT_EQ(admin({"init"}).code, 0);
    EXPECT_EQ(admin({"documents"}).out, QStringLiteral("0 documents\n"));
}

} // namespace
