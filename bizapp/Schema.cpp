#include "bizapp/Schema.h"

#include <array>

namespace bizapp {

namespace {

// Tables with an IsActive column; %1 stands for IsActive's type (columns)
// or for the column itself (columnList).
struct ActiveTable {
    const char *name;
    const char *columns;
    const char *columnList;
};

// Used both to create these tables and to rebuild them in convertBooleanForm. columnList names the
// columns for the copying INSERT ... SELECT, so its order need not follow the order in columns.
const std::array<ActiveTable, 3> kActiveTables{{
    {"ST_ITEM",
     "Code VARCHAR(30) NOT NULL PRIMARY KEY, Description VARCHAR(200), "
     "BALSQTY NUMERIC(15,4) NOT NULL DEFAULT 0, IsActive %1, NOTE VARCHAR(200)",
     "Code, Description, BALSQTY, %1, NOTE"},
    {"PROJECT",
     "Code VARCHAR(20) NOT NULL PRIMARY KEY, Description VARCHAR(200), IsActive %1",
     "Code, Description, %1"},
    {"ST_LOCATION",
     "Code VARCHAR(20) NOT NULL PRIMARY KEY, Description VARCHAR(200), Attention VARCHAR(60), IsActive %1",
     "Code, Description, Attention, %1"},
}};

// The declared type decides what booleanFormOf reads back later: "BOOLEAN ..." starts with BOOL
// and gives Boolean, while "VARCHAR(1) ..." gives Text.
QString activeColumnType(BooleanForm form)
{
    return form == BooleanForm::Boolean ? QStringLiteral("BOOLEAN NOT NULL DEFAULT 1")
                                        : QStringLiteral("VARCHAR(1) NOT NULL DEFAULT 'T'");
}

// The two-argument arg fills %1 and %2 in one pass, so text put in for %1 is never scanned again
// for %2. The IsActive type has already replaced %1 inside t.columns. name may differ from t.name,
// which lets convertBooleanForm create the _CONVERT copy.
QString createActiveTable(const ActiveTable &t, const QString &name, BooleanForm form)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, QString::fromLatin1(t.columns).arg(activeColumnType(form)));
}

// DocKey, declared INTEGER PRIMARY KEY, is SQLite's rowid, so an insert without a key gets one.
// Code must name an existing AR_Customer row whenever foreign keys are on.
QString documentMasterSql(const QString &table)
{
    return QStringLiteral(
               "CREATE TABLE %1 (DocKey INTEGER PRIMARY KEY, DocNo VARCHAR(20) NOT NULL UNIQUE, DocDate DATE, "
               "Code VARCHAR(10) NOT NULL REFERENCES AR_Customer(Code), Project VARCHAR(20), "
               "Description VARCHAR(200), DocAmt NUMERIC(15,2) NOT NULL DEFAULT 0)")
        .arg(table);
}

// Deleting a master row deletes its lines through ON DELETE CASCADE. The lines point at the master
// table passed as master, so SL_IVDTL refers to SL_IV.
QString documentDetailSql(const QString &table, const QString &master)
{
    return QStringLiteral(
               "CREATE TABLE %1 (DtlKey INTEGER PRIMARY KEY, "
               "DocKey INTEGER NOT NULL REFERENCES %2(DocKey) ON DELETE CASCADE, Seq INTEGER NOT NULL, "
               "ItemCode VARCHAR(30) NOT NULL REFERENCES ST_ITEM(Code), Location VARCHAR(20), Project VARCHAR(20), "
               "Description2 VARCHAR(200), Qty NUMERIC(15,4) NOT NULL DEFAULT 0, UOM VARCHAR(10), "
               "UnitPrice NUMERIC(15,4), Disc VARCHAR(20), Tax VARCHAR(10), "
               "TaxInclusive BOOLEAN NOT NULL DEFAULT 0, Amount NUMERIC(15,2) NOT NULL DEFAULT 0, "
               "TaxAmt NUMERIC(15,2) NOT NULL DEFAULT 0)")
        .arg(table, master);
}

// A customer ledger has the master's key and number columns but no references. Only the types that
// customerLedgerOf maps get one.
QString ledgerSql(const QString &table)
{
    return QStringLiteral(
               "CREATE TABLE %1 (DocKey INTEGER PRIMARY KEY, DocNo VARCHAR(20) NOT NULL UNIQUE, "
               "Code VARCHAR(10) NOT NULL, DocDate DATE, DocAmt NUMERIC(15,2) NOT NULL DEFAULT 0)")
        .arg(table);
}

struct Customer {
    const char *code, *name, *currency, *status, *remark;
};

// Bound in field order to the five columns named by the AR_Customer insert in fillDemoCompany.
// Status holds the one-character codes that column allows.
const Customer kCustomers[] = {
    {"300-A001", "Anggerik Mini Market", "MYR", "A", "R1001"},
    {"300-B001", "Bintang Jaya Trading", "MYR", "A", "R1002"},
    {"300-C001", "Cahaya Store", "MYR", "A", "r1003"},
    {"300-D001", "Delima Supermarket", "MYR", "A", "R1004"},
    {"300-E001", "Embun Retail", "MYR", "A", "Rt1005"},
    {"300-F001", "Fajar Provision", "SGD", "A", "R1006"},
    {"300-G001", "Gemilang Mart", "MYR", "A", "R1007"},
    {"300-H001", "Harmoni Grocer", "MYR", "I", "R1008"},
    {"300-J001", "Jasmine Kedai", "MYR", "S", "R1009"},
    {"300-K001", "Kenanga Hypermart", "MYR", "A", "R1010"},
};

struct Item {
    const char *description;
    const char *stock;
    int caseRate;   // 0: no case unit
};

// MIR-1001 .. MIR-1020 in order; the notes are MD100001 .. MD100020.
const Item kItems[20] = {
    {"Mirandel Shampoo 200ml", "240", 12},
    {"Mirandel Shampoo 400ml", "180", 12},
    {"Mirandel Conditioner 200ml", "96", 12},
    {"Mirandel Body Wash 500ml", "150", 12},
    {"Mirandel Detergent 1kg", "480", 24},
    {"Mirandel Detergent 2kg", "312", 24},
    {"Mirandel Dishwash Liquid 900ml", "264", 24},
    {"Mirandel Fabric Softener 1L", "120", 24},
    {"Mirandel Toothpaste 150g", "360", 6},
    {"Mirandel Toothbrush Soft", "204", 6},
    {"Mirandel Bath Soap 90g", "600", 12},
    {"Mirandel Hand Wash 250ml", "132", 12},
    {"Mirandel Floor Cleaner 1L", "84", 12},
    {"Mirandel Glass Cleaner 500ml", "60", 12},
    {"Mirandel Baby Lotion 100ml", "45.5", 0},
    {"Mirandel Baby Powder 200g", "72", 12},
    {"Mirandel Face Wash 100ml", "108", 12},
    {"Mirandel Deodorant 40ml", "90", 12},
    {"Mirandel Hair Gel 100ml", "0", 12},
    {"Mirandel Hair Oil 200ml", "12", 12},
};

// attention is read only for locations. A nullptr there is stored as NULL.
struct Coded {
    const char *code, *description, *attention;
    bool active;
};

const Coded kProjects[] = {
    {"P-NORTH", "Northern Region", nullptr, true},
    {"P-SOUTH", "Southern Region", nullptr, true},
    {"P-CENTRAL", "Central Region", nullptr, true},
    {"P-OLD", "Old Project", nullptr, false},
};

const Coded kLocations[] = {
    {"HQ", "Head Office Store", "Mr Tan", true},
    {"KL-WH", "Kuala Lumpur Warehouse", "Ms Lee", true},
    {"PG-WH", "Penang Warehouse", "Mr Lim", true},
    {"JB-WH", "Johor Warehouse", nullptr, false},
};

// The Boolean form binds the integer 1 or 0 and the text form binds 'T' or 'F'. This matches the
// column type from activeColumnType for the same form.
void bindActive(Statement &st, int index, bool active, BooleanForm form)
{
    if (form == BooleanForm::Boolean)
        st.bind(index, int64_t(active ? 1 : 0));
    else
        st.bind(index, active ? QStringLiteral("T") : QStringLiteral("F"));
}

} // namespace

// For example, build 859 gives Text and build 860 (FirstBooleanBuild) gives Boolean.
BooleanForm booleanFormForBuild(int buildNo)
{
    return buildNo >= FirstBooleanBuild ? BooleanForm::Boolean : BooleanForm::Text;
}

QString booleanFormName(BooleanForm form)
{
    return form == BooleanForm::Boolean ? QStringLiteral("Boolean") : QStringLiteral("T/F text");
}

QStringList documentTypes()
{
    return {QStringLiteral("SL_SO"), QStringLiteral("SL_IV"), QStringLiteral("SL_CN")};
}

// For example, "SL_IV" gives "SL_IVDTL". Any text is accepted, whether or not it is a document
// type.
QString detailTableOf(const QString &docType) { return docType + QStringLiteral("DTL"); }

// Only SL_IV and SL_CN have a customer ledger. For SL_SO and any other name the empty result tells
// the caller to create no ledger table.
QString customerLedgerOf(const QString &docType)
{
    if (docType == QLatin1String("SL_IV"))
        return QStringLiteral("AR_IV");
    if (docType == QLatin1String("SL_CN"))
        return QStringLiteral("AR_CN");
    return {};
}

// The match ignores case, so "sl_iv" returns "SL_IV". A name that is not in documentTypes gives an
// empty string, which callers test with isEmpty.
QString canonicalDocumentType(const QString &name)
{
    for (const QString &t : documentTypes()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

namespace {
void fillDemoCompany(Connection &db, const DemoOptions &options);
}

void createDemoCompany(Connection &db, const DemoOptions &options)
{
    // Whatever the database held goes; foreign keys are off meanwhile so that
    // tables drop in any order.
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        fillDemoCompany(db, options);
    } catch (...) {
        // Foreign keys are switched back on before any error is rethrown unchanged, so a failed
        // build does not leave the connection without its checks.
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

namespace {

void fillDemoCompany(Connection &db, const DemoOptions &options)
{
    // Every drop, create and insert below is committed together at the end of the function.
    Transaction tx(db);
    QStringList existing;
    {
        // Names starting with sqlite_ belong to SQLite itself and cannot be dropped, so they are
        // left out. The names are collected first so that no table is dropped while this statement
        // still runs.
        Statement st(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (st.step())
            existing << st.text(0);
    }
    // Embedded double quotes are doubled so that any table name can be quoted, for example a"b
    // becomes "a""b". Because foreign keys are off, tables that others refer to can be dropped in
    // any order.
    for (const QString &t : existing)
        db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(QString(t).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    // Only the table name differs between the two profile forms. The columns are the same.
    const QString profile = options.oldProfileTable ? QStringLiteral("PROFILE") : QStringLiteral("SY_PROFILE");
    db.exec(QStringLiteral("CREATE TABLE %1 (CompanyName VARCHAR(100), Remark VARCHAR(200), RegisterNo VARCHAR(30), "
                           "Address1 VARCHAR(60), Address2 VARCHAR(60), Phone1 VARCHAR(30), CurrencyCode VARCHAR(6))")
                .arg(profile));
    db.exec(QStringLiteral("CREATE TABLE AR_Customer (Code VARCHAR(10) NOT NULL PRIMARY KEY, "
                           "CompanyName VARCHAR(100) NOT NULL, CurrencyCode VARCHAR(6) NOT NULL DEFAULT 'MYR', "
                           "Status VARCHAR(1) NOT NULL DEFAULT 'A', Remark VARCHAR(200))"));
    for (const ActiveTable &t : kActiveTables)
        db.exec(createActiveTable(t, QString::fromLatin1(t.name), options.form));
    db.exec(QStringLiteral("CREATE TABLE ST_ITEM_UOM (Code VARCHAR(30) NOT NULL REFERENCES ST_ITEM(Code), "
                           "UOM VARCHAR(10) NOT NULL, Rate NUMERIC(15,4) NOT NULL, PRIMARY KEY (Code, UOM))"));
    // For each type this creates the master, then its lines, then a ledger if there is one: SL_SO
    // and SL_SODTL; SL_IV, SL_IVDTL and AR_IV; SL_CN, SL_CNDTL and AR_CN.
    for (const QString &type : documentTypes()) {
        db.exec(documentMasterSql(type));
        db.exec(documentDetailSql(detailTableOf(type), type));
        const QString ledger = customerLedgerOf(type);
        if (!ledger.isEmpty())
            db.exec(ledgerSql(ledger));
    }

    // The seven positional values follow the column order of the CREATE TABLE above.
    Statement p(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?)").arg(profile));
    p.bind(1, QStringLiteral("Mirandel Demo Distributors Sdn Bhd"))
        .bind(2, QStringLiteral("Demo company"))
        .bind(3, QStringLiteral("201901000123 (1234567-X)"))
        .bind(4, QStringLiteral("12, Jalan Perusahaan 3"))
        .bind(5, QStringLiteral("47100 Puchong, Selangor"))
        .bind(6, QStringLiteral("03-8060 1234"))
        .bind(7, QStringLiteral("MYR"))
        .run();

    Statement c(db, QStringLiteral("INSERT INTO AR_Customer (Code, CompanyName, CurrencyCode, Status, Remark) "
                                   "VALUES (?, ?, ?, ?, ?)"));
    for (const Customer &cu : kCustomers) {
        // The one prepared insert is reset before each customer so that it can be bound and run
        // again.
        c.reset();
        c.bind(1, QString::fromUtf8(cu.code))
            .bind(2, QString::fromUtf8(cu.name))
            .bind(3, QString::fromUtf8(cu.currency))
            .bind(4, QString::fromUtf8(cu.status))
            .bind(5, QString::fromUtf8(cu.remark))
            .run();
    }

    Statement it(db, QStringLiteral("INSERT INTO ST_ITEM (Code, Description, BALSQTY, NOTE, IsActive) VALUES (?, ?, ?, ?, ?)"));
    Statement uom(db, QStringLiteral("INSERT INTO ST_ITEM_UOM (Code, UOM, Rate) VALUES (?, ?, ?)"));
    // The bound 20 matches the size of kItems. The item code is 1001 + i after the prefix, so
    // index 0 gives MIR-1001.
    for (int i = 0; i < 20; ++i) {
        const QString code = QStringLiteral("MIR-%1").arg(1001 + i);
        it.reset();
        it.bind(1, code)
            .bind(2, QString::fromUtf8(kItems[i].description))
            .bind(3, QString::fromLatin1(kItems[i].stock))
            .bind(4, QStringLiteral("MD1000%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Only indexes 0 to 17 are active, so the last two items (MIR-1019 and MIR-1020) are
        // stored as inactive.
        bindActive(it, 5, i < 18, options.form);
        it.run();
        uom.reset();
        // Every item gets a PCS unit with rate 1. A case unit is added only when caseRate is not
        // 0, so index 14 (rate 0) gets PCS alone.
        uom.bind(1, code).bind(2, QStringLiteral("PCS")).bind(3, int64_t(1)).run();
        if (kItems[i].caseRate != 0) {
            uom.reset();
            uom.bind(1, code).bind(2, QStringLiteral("CTN")).bind(3, int64_t(kItems[i].caseRate)).run();
        }
    }
    // The Rounding row reuses the item insert. Its NOTE is NULL and its BALSQTY is the integer 0,
    // and its only unit is UNIT with rate 1.
    it.reset();
    it.bind(1, QStringLiteral("Rounding")).bind(2, QStringLiteral("Rounding Adjustment")).bind(3, int64_t(0)).bindNull(4);
    bindActive(it, 5, true, options.form);
    it.run();
    uom.reset();
    uom.bind(1, QStringLiteral("Rounding")).bind(2, QStringLiteral("UNIT")).bind(3, int64_t(1)).run();

    Statement pr(db, QStringLiteral("INSERT INTO PROJECT (Code, Description, IsActive) VALUES (?, ?, ?)"));
    for (const Coded &x : kProjects) {
        pr.reset();
        pr.bind(1, QString::fromUtf8(x.code)).bind(2, QString::fromUtf8(x.description));
        bindActive(pr, 3, x.active, options.form);
        pr.run();
    }
    Statement lo(db, QStringLiteral("INSERT INTO ST_LOCATION (Code, Description, Attention, IsActive) VALUES (?, ?, ?, ?)"));
    for (const Coded &x : kLocations) {
        lo.reset();
        lo.bind(1, QString::fromUtf8(x.code)).bind(2, QString::fromUtf8(x.description));
        // A location without an attention name gets NULL, not an empty text.
        if (x.attention)
            lo.bind(3, QString::fromUtf8(x.attention));
        else
            lo.bindNull(3);
        bindActive(lo, 4, x.active, options.form);
        lo.run();
    }
    // Reached only when every statement above has succeeded.
    tx.commit();
}

} // namespace

BooleanForm booleanFormOf(Connection &db)
{
    Statement st(db, QStringLiteral("SELECT type FROM pragma_table_info('ST_ITEM') WHERE name = 'IsActive'"));
    // Raised when either the table or its IsActive column is missing.
    if (!st.step())
        throw ServerError(QStringLiteral("The company database has no table ST_ITEM with a column IsActive"));
    // The prefix test ignores case, so "boolean not null" also counts as Boolean. Any other
    // declared type counts as Text.
    return st.text(0).startsWith(QLatin1String("BOOL"), Qt::CaseInsensitive) ? BooleanForm::Boolean : BooleanForm::Text;
}

void convertBooleanForm(Connection &db, BooleanForm form)
{
    if (booleanFormOf(db) == form)
        return;
    // SQLite cannot change a column's declared type: each table is rebuilt.
    // Foreign keys are off meanwhile (ST_ITEM_UOM and document lines refer to
    // ST_ITEM) and checked before the commit.
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        Transaction tx(db);
        for (const ActiveTable &t : kActiveTables) {
            const QString name = QString::fromLatin1(t.name);
            const QString fresh = name + QStringLiteral("_CONVERT");
            const QString cols = QString::fromLatin1(t.columnList);
            // 'T', 't' or a nonzero integer or real count as true; everything else counts as
            // false. For example, 'F' gives 0 or 'F', 1 gives 1 or 'T', and NULL gives 0 or 'F',
            // because both tests fail on NULL.
            const QString value = form == BooleanForm::Boolean
                ? QStringLiteral("CASE WHEN IsActive IN ('T', 't') OR (typeof(IsActive) IN ('integer', 'real') AND IsActive <> 0) THEN 1 ELSE 0 END")
                : QStringLiteral("CASE WHEN IsActive IN ('T', 't') OR (typeof(IsActive) IN ('integer', 'real') AND IsActive <> 0) THEN 'T' ELSE 'F' END");
            db.exec(createActiveTable(t, fresh, form));
            // For PROJECT this runs INSERT INTO PROJECT_CONVERT (Code, Description, IsActive)
            // SELECT Code, Description, CASE ... END FROM PROJECT. Every row is copied with its
            // value converted.
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(fresh, cols.arg(QStringLiteral("IsActive")), cols.arg(value), name));
            // The old table is dropped before the rename so that the copy can take its name.
            // References to ST_ITEM from other tables then find the rebuilt table.
            db.exec(QStringLiteral("DROP TABLE %1").arg(name));
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, name));
        }
        // With foreign keys off, nothing was checked during the rebuild. Each row returned here is
        // a violation, and its first column names the table that holds the reference.
        Statement check(db, QStringLiteral("PRAGMA foreign_key_check"));
        if (check.step())
            throw ServerError(QStringLiteral("Converting IsActive broke a reference from table %1").arg(check.text(0)));
        tx.commit();
    } catch (...) {
        // Foreign keys are restored before the error is rethrown unchanged, just as
        // createDemoCompany does.
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace bizapp
