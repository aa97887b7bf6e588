// The statements the program sends, verbatim, against the demo company.
#include "BizAppFixture.h"

#include "bizapp/Home.h"
#include "platform/core/Errors.h"

#include <QFileInfo>

using plat::Variant;

namespace {

// The first server() call is expected to leave login on at build 860, create both files in the
// fixture directory and record ADMIN as the settings user; the test checks each of these.
TEST_F(BizAppTest, FirstUseCreatesTheDemoCompanyWithAdminLoggedInAtBuild860)
{
    const Variant srv = server();
    EXPECT_TRUE(srv.get(QStringLiteral("IsLogin")).toBool());
    EXPECT_EQ(srv.get(QStringLiteral("BuildNo")).toInt(), 860);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("bizapp.ini"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("company.db"))));
    EXPECT_EQ(bizapp::Home::settings().user, QStringLiteral("ADMIN"));
}

// The handle is taken before logout, yet it reports each later change, so IsLogin must be read
// anew on every get and not captured when the handle was made.
TEST_F(BizAppTest, LoginStateIsReadAtEveryCall)
{
    const Variant srv = server();
    bizapp::Home::logout();
    EXPECT_FALSE(srv.get(QStringLiteral("IsLogin")).toBool());
    bizapp::Home::login(QStringLiteral("CLERK"));
    EXPECT_TRUE(srv.get(QStringLiteral("IsLogin")).toBool());
}

// ASSERT stops here because reading fields from an empty result would mean nothing; the profile
// table is expected to hold exactly one row.
TEST_F(BizAppTest, ProfileStatementGivesCompanyNameAndRemark)
{
    auto profile = query(server(), QStringLiteral("SELECT * FROM SY_PROFILE"));
    ASSERT_EQ(profile->recordCount(), 1);
    EXPECT_EQ(profile->fieldByName(QStringLiteral("CompanyName"))->asString(), QStringLiteral("Mirandel Demo Distributors Sdn Bhd"));
    EXPECT_EQ(profile->fieldByName(QStringLiteral("Remark"))->asString(), QStringLiteral("Demo company"));
}

// After initDemoCompany(860, true), SY_PROFILE is missing and the query fails with SQLite's own
// message, while PROFILE answers with the same company name; the test checks both the failure text
// and the fallback's answer.
TEST_F(BizAppTest, OlderCompanyAnswersOnlyTheProfileFallback)
{
    bizapp::Home::initDemoCompany(860, true);
    const Variant srv = server();
    // messageOf gives the text of the EOleException the lambda raises, so the statement must fail
    // rather than return an empty set.
    const QString msg = messageOf<plat::EOleException>([&] { query(srv, QStringLiteral("SELECT * FROM SY_PROFILE")); });
    EXPECT_EQ(msg, QStringLiteral("no such table: SY_PROFILE"));
    auto profile = query(srv, QStringLiteral("SELECT * FROM PROFILE"));
    EXPECT_EQ(profile->fieldByName(QStringLiteral("CompanyName"))->asString(), QStringLiteral("Mirandel Demo Distributors Sdn Bhd"));
}

// Both a missing table and a misspelt keyword reach the caller as EOleException carrying SQLite's
// message unchanged.
TEST_F(BizAppTest, RejectedStatementRaisesSqliteMessage)
{
    const Variant srv = server();
    EXPECT_EQ(messageOf<plat::EOleException>([&] { query(srv, QStringLiteral("SELECT Code FROM NO_SUCH_TABLE")); }),
              QStringLiteral("no such table: NO_SUCH_TABLE"));
    EXPECT_EQ(messageOf<plat::EOleException>([&] { query(srv, QStringLiteral("SELEC Code FROM ST_ITEM")); }),
              QStringLiteral("near \"SELEC\": syntax error"));
}

// Rows with status 'I' or 'S' drop out, and the eight codes listed are the rest in ascending
// order; a demo customer added with any other status would change this list.
TEST_F(BizAppTest, CustomerLookupLeavesOutInactiveAndSuspendedInCodeOrder)
{
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code,CompanyName,CurrencyCode FROM AR_Customer WHERE Status NOT IN ('I', 'S') ORDER BY Code"),
                     QStringLiteral("Code")),
              QStringList({"300-A001", "300-B001", "300-C001", "300-D001", "300-E001", "300-F001", "300-G001", "300-K001"}));
}

// The item, project and location lookups in the form the build number asks for.
TEST_F(BizAppTest, ActiveListsInBothBooleanForms)
{
    // Nineteen active items; the two inactive ones, MIR-1019 and MIR-1020, are absent here, as
    // BuildChangeKeepsEveryRowAndItsState confirms.
    const QStringList items = {"MIR-1001", "MIR-1002", "MIR-1003", "MIR-1004", "MIR-1005", "MIR-1006", "MIR-1007",
                               "MIR-1008", "MIR-1009", "MIR-1010", "MIR-1011", "MIR-1012", "MIR-1013", "MIR-1014",
                               "MIR-1015", "MIR-1016", "MIR-1017", "MIR-1018", "Rounding"};
    const QStringList projects = {"P-CENTRAL", "P-NORTH", "P-SOUTH"};
    const QStringList locations = {"HQ", "KL-WH", "PG-WH"};
    // Each form pairs a build number with the text placed after IsActive and the field kind that
    // column is expected to have at that build.
    struct Form {
        int build;
        const char *condition;
        plat::FieldKind kind;
    };
    // At 859 the flag is text and needs the explicit ='T' comparison, while at 860 the bare column
    // is the condition; each condition ends in a space so that ORDER BY stays a separate word.
    for (const Form f : {Form{859, " ='T' ", plat::FieldKind::String}, Form{860, " ", plat::FieldKind::Boolean}}) {
        SCOPED_TRACE(f.build);
        // The server is expected to report the build just set before any lookup runs against it.
        bizapp::Home::setBuildNo(f.build);
        const Variant srv = server();
        EXPECT_EQ(srv.get(QStringLiteral("BuildNo")).toInt(), f.build);
        const QString cond = QString::fromLatin1(f.condition);
        auto itemList = query(srv, QStringLiteral("SELECT Code, Description, BALSQTY FROM ST_ITEM WHERE IsActive ") + cond + QStringLiteral("ORDER BY Code"));
        EXPECT_EQ(column(*itemList, QStringLiteral("Code")), items);
        EXPECT_EQ(column(*query(srv, QStringLiteral("SELECT Code, Description FROM PROJECT WHERE IsActive ") + cond + QStringLiteral("ORDER BY Code")),
                         QStringLiteral("Code")),
                  projects);
        // Locations are sorted by Code but compared by Attention, so the expected names follow the
        // HQ, KL-WH, PG-WH order.
        EXPECT_EQ(column(*query(srv, QStringLiteral("SELECT Code, Description, Attention FROM ST_LOCATION WHERE IsActive ") + cond + QStringLiteral("ORDER BY Code")),
                         QStringLiteral("Attention")),
                  QStringList({"Mr Tan", "Ms Lee", "Mr Lim"}));
        // The column's field kind shows how the flag is typed at each build: String at 859,
        // Boolean at 860.
        EXPECT_EQ(query(srv, QStringLiteral("SELECT IsActive FROM ST_LOCATION"))->fields(0)->kind(), f.kind);
    }
    // The other form's statement finds nothing: the form matters.
    EXPECT_EQ(query(server(), QStringLiteral("SELECT Code FROM PROJECT WHERE IsActive  ='T' ORDER BY Code"))->recordCount(), 0);
}

// Declared column types give each field its kind and size. Expressions with no declared type are
// expected as Integer for the count, String of size 255 for the concatenation and Float for the
// real literal.
TEST_F(BizAppTest, ColumnsAreTypedFromTheirDeclaredTypes)
{
    // The 859 query runs first so that its IsActive is text; switching back to 860 before the
    // other two queries makes the same column Boolean there.
    bizapp::Home::setBuildNo(859);
    auto text = query(server(), QStringLiteral("SELECT Code, BALSQTY, IsActive FROM ST_ITEM WHERE Code='MIR-1015'"));
    bizapp::Home::setBuildNo(860);
    auto cds = query(server(), QStringLiteral("SELECT Code, Description, BALSQTY, IsActive, NOTE FROM ST_ITEM WHERE Code='MIR-1015'"));
    auto expr = query(server(), QStringLiteral("SELECT COUNT(*) AS N, MAX(Code) || '!' AS T, 1.5 AS F FROM ST_ITEM"));

    struct Expect {
        plat::Field *field;
        plat::FieldKind kind;
        int size;
    };
    // Size is the character length for strings, 15 for the Bcd column (with scale 4, checked
    // below) and 0 for Boolean, Integer and Float; the one-character text flag reports 1.
    const Expect expects[] = {
        {cds->fieldByName(QStringLiteral("Code")), plat::FieldKind::String, 30},
        {cds->fieldByName(QStringLiteral("Description")), plat::FieldKind::String, 200},
        {cds->fieldByName(QStringLiteral("BALSQTY")), plat::FieldKind::Bcd, 15},
        {cds->fieldByName(QStringLiteral("IsActive")), plat::FieldKind::Boolean, 0},
        {text->fieldByName(QStringLiteral("IsActive")), plat::FieldKind::String, 1},
        {expr->fieldByName(QStringLiteral("N")), plat::FieldKind::Integer, 0},
        {expr->fieldByName(QStringLiteral("T")), plat::FieldKind::String, 255},
        {expr->fieldByName(QStringLiteral("F")), plat::FieldKind::Float, 0},
    };
    for (const Expect &e : expects) {
        // The field name is added to the failure message to show which table entry failed.
        EXPECT_EQ(e.field->kind(), e.kind) << e.field->fieldName().toStdString();
        EXPECT_EQ(e.field->size(), e.size) << e.field->fieldName().toStdString();
    }
    EXPECT_EQ(cds->fieldByName(QStringLiteral("BALSQTY"))->def().scale, 4);
    EXPECT_EQ(cds->fieldByName(QStringLiteral("BALSQTY"))->asFloat(), 45.5);
    EXPECT_TRUE(cds->fieldByName(QStringLiteral("IsActive"))->asBoolean());
    EXPECT_EQ(text->fieldByName(QStringLiteral("IsActive"))->asString(), QStringLiteral("T"));
    // 21 counts every item row, inactive ones included, which matches the total in
    // BuildChangeKeepsEveryRowAndItsState.
    EXPECT_EQ(expr->fieldByName(QStringLiteral("N"))->asInteger(), 21);
}

// '' and NULL stay apart in the packet: an empty attribute and none at all.
TEST_F(BizAppTest, AnEmptyTextIsAValueAndNullIsNone)
{
    // One Execute text creates, fills and reads a temp table, and the packet is expected to hold
    // the rows of the final SELECT. S, M and E are declared VARCHAR(5), TEXT and with no type.
    // ORDER BY S IS NULL puts the '' row (false, 0) before the NULL row.
    const Variant packet = server().get(QStringLiteral("DBManager")).call(
        QStringLiteral("Execute"),
        Variant(QStringLiteral("CREATE TEMP TABLE T (S VARCHAR(5), M TEXT, E);"
                               "INSERT INTO T VALUES ('', '', ''), (NULL, NULL, NULL);"
                               "SELECT S, M, E FROM T ORDER BY S IS NULL"))
            .byRef());
    // The '' row writes each attribute with an empty value, and the NULL row writes a bare ROW
    // with no attributes; the packet text is printed on failure.
    EXPECT_TRUE(packet.toBytes().contains(R"(<ROWDATA><ROW S="" M="" E=""/><ROW/></ROWDATA>)")) << packet.toBytes().constData();

    // Loading the packet must keep that difference: the TEXT column becomes a Memo field, each
    // first row is a non-null empty BStr, and each second row is null.
    plat::ClientDataSet cds;
    cds.setData(packet.toBytes());
    ASSERT_EQ(cds.recordCount(), 2);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("M"))->kind(), plat::FieldKind::Memo);
    for (const char *name : {"S", "M", "E"}) {
        SCOPED_TRACE(name);
        plat::Field *f = cds.fieldByName(QString::fromLatin1(name));
        // For each field name the loop walks both rows again from the first.
        cds.first();
        EXPECT_FALSE(f->isNull());
        EXPECT_EQ(f->value().type(), plat::VarType::BStr);
        EXPECT_EQ(f->value().toString(), QString());
        cds.next();
        EXPECT_TRUE(f->isNull());
        EXPECT_TRUE(f->value().isNull());
    }
}

// Switching from 859 to 860 must keep every row: the same two items are inactive under the text
// comparison and under NOT IsActive, all 21 items remain, and the 40 unit rows are untouched.
TEST_F(BizAppTest, BuildChangeKeepsEveryRowAndItsState)
{
    const QString all = QStringLiteral("SELECT Code, IsActive FROM ST_ITEM ORDER BY Code");
    bizapp::Home::setBuildNo(859);
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code FROM ST_ITEM WHERE IsActive = 'F' ORDER BY Code"), QStringLiteral("Code")),
              QStringList({"MIR-1019", "MIR-1020"}));
    bizapp::Home::setBuildNo(860);
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code FROM ST_ITEM WHERE NOT IsActive ORDER BY Code"), QStringLiteral("Code")),
              QStringList({"MIR-1019", "MIR-1020"}));
    EXPECT_EQ(queryColumn(all, QStringLiteral("Code")).size(), 21);
    EXPECT_EQ(count(QStringLiteral("ST_ITEM_UOM")), 40);
}

// Upper(Remark) makes the match independent of how a remark was typed, as the lower- and
// mixed-case entries show. Status is not filtered, so the inactive 300-H001 is still found. The
// doubled quote is an escaped apostrophe inside the literal.
TEST_F(BizAppTest, CustomerByRetailerCode)
{
    struct Case {
        const char *sql;
        QStringList codes;
    };
    const Case cases[] = {
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R12' ", {}},
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1001' ", {"300-A001"}},
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1003' ", {"300-C001"}},   // remark in lower case
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'RT1005' ", {"300-E001"}},  // remark in mixed case
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1008' ", {"300-H001"}},   // inactive, still found
        {"SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'O''NEIL' ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queryColumn(QString::fromLatin1(c.sql), QStringLiteral("Code")), c.codes) << c.sql;
}

// A % on both sides finds the product code anywhere in the note, and a code that no note holds
// returns no rows.
TEST_F(BizAppTest, ItemByProductCodeInTheNote)
{
    struct Case {
        const char *sql;
        QStringList codes;
    };
    const Case cases[] = {
        {"SELECT Code FROM ST_Item WHERE NOTE LIKE '%A12%' ", {}},
        {"SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100012%' ", {"MIR-1012"}},
        {"SELECT Code FROM ST_Item WHERE NOTE LIKE '%md100012%' ", {"MIR-1012"}},   // LIKE ignores ASCII case
        {"SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD999999%' ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queryColumn(QString::fromLatin1(c.sql), QStringLiteral("Code")), c.codes) << c.sql;
    // An empty product code matches every item with a note; "Rounding" has none.
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%%' "), QStringLiteral("Code")).size(), 20);
}

// Each inserted row's note holds one wildcard character. The first case shows that an unescaped
// underscore also matches MIR-1002's note, and escaping narrows the match to the inserted row.
TEST_F(BizAppTest, LikeWithAnEscapeClauseMatchesEscapedCharactersThemselves)
{
    // The rows are added through Execute and its result is ignored; every case below depends on
    // them.
    server().get(QStringLiteral("DBManager"))
        .call(QStringLiteral("Execute"),
              Variant(QStringLiteral("INSERT INTO ST_ITEM (Code, Description, NOTE) VALUES "
                                     "('U-1', 'Underscore', 'was MD_00002 in 2019'), ('P-1', 'Percent', 'MD%00003'), "
                                     "('E-1', 'Bang', 'MD!00004')")));
    struct Case {
        const char *name;
        const char *sql;
        QStringList codes;
    };
    const Case cases[] = {
        {"an unescaped underscore is any one character", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD_00002%' ",
         {"MIR-1002", "U-1"}},
        {"an escaped underscore is itself", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!_00002%' ESCAPE '!' ", {"U-1"}},
        {"an escaped percent sign is itself", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!%00003%' ESCAPE '!' ", {"P-1"}},
        {"an escaped escape character is itself", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!!00004%' ESCAPE '!' ",
         {"E-1"}},
        {"the wildcards around the code still match", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%!_00002 in%' ESCAPE '!' ",
         {"U-1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queryColumn(QString::fromLatin1(c.sql), QStringLiteral("Code")), c.codes) << c.name;
    // An ESCAPE of two characters is refused with SQLite's message, raised as EOleException.
    EXPECT_EQ(messageOf<plat::EOleException>([] {
                  query(server(), QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%a%' ESCAPE '!!' "));
              }).toStdString(),
              "ESCAPE expression must be a single character");
}

// The NUL check covers the whole text before anything runs, and positions in the message are
// 1-based.
TEST_F(BizAppTest, StatementTextIsRunWholeAndANulRefusesIt)
{
    // A control character is part of the literal like any other, and finds nothing.
    EXPECT_EQ(queryColumn(QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD1\x01" "00001%' "), QStringLiteral("Code")),
              QStringList());
    // The prefix is 46 characters long, so the NUL is character 47; in the script below, the 69
    // characters before the NUL put it at 70.
    const QString withNul = QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD1") + QChar(0)
                            + QStringLiteral("00001%' ");
    EXPECT_EQ(messageOf<plat::EOleException>([&] { query(server(), withNul); }).toStdString(),
              "The statement holds a NUL character (character 47 of its text), which SQL text cannot hold; it was not run");
    // Nothing of a text is run when it holds a NUL, not even what comes before it.
    const int items = count(QStringLiteral("ST_ITEM"));
    const QString script = QStringLiteral("INSERT INTO ST_ITEM (Code, Description) VALUES ('N-1', 'x'); SELECT 1")
                           + QChar(0) + QStringLiteral("; DELETE FROM ST_ITEM");
    EXPECT_EQ(messageOf<plat::EOleException>([&] { query(server(), script); }).toStdString(),
              "The statement holds a NUL character (character 70 of its text), which SQL text cannot hold; it was not run");
    EXPECT_EQ(count(QStringLiteral("ST_ITEM")), items);
}

// The CTN rate per item: MIR-1015 has no CTN row and MD999999 is no item code, so both return zero
// rows and skip the rate check.
TEST_F(BizAppTest, CaseRateByItem)
{
    struct Case {
        const char *code;
        int rows;
        double rate;
    };
    const Case cases[] = {{"MIR-1001", 1, 12}, {"MIR-1005", 1, 24}, {"MIR-1009", 1, 6}, {"MIR-1015", 0, 0}, {"MD999999", 0, 0}};
    for (const Case &c : cases) {
        // The inner arg quotes the code, and the outer two-argument arg inserts both quoted
        // values, giving WHERE Code='MIR-1001' AND UOM='CTN'.
        auto cds = query(server(), QStringLiteral("SELECT Rate FROM ST_ITEM_UOM ") + QStringLiteral(" WHERE Code=%1 AND UOM=%2 ").arg(QStringLiteral("'%1'").arg(QLatin1String(c.code)), QStringLiteral("'CTN'")));
        // ASSERT ends the test on a wrong row count, before fieldByName reads a row that may not
        // exist.
        ASSERT_EQ(cds->recordCount(), c.rows) << c.code;
        if (c.rows) {
            EXPECT_EQ(cds->fieldByName(QStringLiteral("Rate"))->asFloat(), c.rate) << c.code;
        }
    }
}

// The prefix goes before a trailing %, so 'CT' finds CTN and 'P' finds PCS; MIR-1015 has no CTN
// unit.
TEST_F(BizAppTest, UnitByPrefix)
{
    struct Case {
        const char *code, *prefix;
        QStringList units;
    };
    const Case cases[] = {
        {"MIR-1001", "CT", {"CTN"}},
        {"MIR-1001", "P", {"PCS"}},
        {"MIR-1015", "CT", {}},
        {"Rounding", "U", {"UNIT"}},
    };
    for (const Case &c : cases) {
        const QString sql = QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE CODE='%1' AND UOM LIKE '%2%'").arg(QLatin1String(c.code), QLatin1String(c.prefix));
        EXPECT_EQ(queryColumn(sql, QStringLiteral("UOM")), c.units) << c.code << " " << c.prefix;
    }
}

// Key lookups: an empty code, a code in the wrong form and the two document numbers are each
// expected to find no row in the demo company.
TEST_F(BizAppTest, RecordChecks)
{
    struct Case {
        const char *sql;
        int rows;
    };
    const Case cases[] = {
        {"SELECT Code FROM AR_Customer WHERE Code='300-A001'", 1},
        {"SELECT Code FROM AR_Customer WHERE Code=''", 0},
        {"SELECT Code FROM ST_ITEM WHERE Code='MIR-1001'", 1},
        {"SELECT Code FROM ST_ITEM WHERE Code='MD100001'", 0},
        {"SELECT DocNo FROM AR_IV WHERE DocNo='IV-0001'", 0},
        {"SELECT DocNo FROM SL_SO WHERE DocNo='SO-0001'", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(query(server(), QString::fromLatin1(c.sql))->recordCount(), c.rows) << c.sql;
}

} // namespace
