/*
 * Provides the shared fixture for the server tests. Each test points the server's home folder at
 * its own temporary directory through an environment variable, registers the server class, and
 * then reaches the server only late-bound, by program id and member names. Queries go through
 * DBManager.Execute, and the returned packet is loaded into a client dataset. postDocuments drives
 * a business object through the same calls the import window makes and closes it whether or not
 * posting succeeded.
 */
#include "BizAppFixture.h"

using plat::Variant;

void BizAppTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The previous value is kept so that TearDown can restore it for whatever runs next.
    m_oldHome = qgetenv("KESTROVA_BIZAPP_HOME");
    qputenv("KESTROVA_BIZAPP_HOME", m_dir.path().toLocal8Bit());
    bizapp::RegisterServer();
}

void BizAppTest::TearDown()
{
    qputenv("KESTROVA_BIZAPP_HOME", m_oldHome);
}

// Returns a new server object on each call; separate objects share the same company data, as
// TwoServerObjectsShareTheCompany shows.
Variant BizAppTest::server()
{
    return plat::CreateOleObject(QString::fromLatin1(bizapp::ProgId));
}

std::unique_ptr<plat::ClientDataSet> BizAppTest::query(const Variant &server, const QString &sql)
{
    const Variant packet = server.get(QStringLiteral("DBManager")).call(QStringLiteral("Execute"), Variant(sql).byRef());
    auto cds = std::make_unique<plat::ClientDataSet>();
    // The packet arrives as a byte-array variant, and setData loads it as the dataset's rows.
    cds->setData(packet.toBytes());
    return cds;
}

QStringList BizAppTest::queryColumn(const QString &sql, const QString &field)
{
    return column(*query(server(), sql), field);
}

int BizAppTest::count(const QString &table)
{
    // The count gets the alias N so that the single result row can be read by field name.
    return query(server(), QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(table))->fieldByName(QStringLiteral("N"))->asInteger();
}

plat::Currency money(double amount)
{
    return plat::Currency::fromDouble(amount);
}

namespace {

void put(const Variant &ds, const char *field, const char *property, const Variant &value)
{
    // The field object returned by FindField is used for one put and then dropped.
    ds.call(QStringLiteral("FindField"), Variant(QString::fromLatin1(field))).put(QString::fromLatin1(property), value);
}

} // namespace

void postDocuments(const Variant &server, const QString &type, const std::vector<DocIn> &docs, const PostOptions &options)
{
    const Variant bizObject = server.get(QStringLiteral("BizObjects")).call(QStringLiteral("Find"), Variant(type).byRef());
    const Variant master = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("MainDataSet"));
    const Variant detail = bizObject.get(QStringLiteral("DataSets")).call(QStringLiteral("Find"), Variant("cdsDocDetail"));
    // When isNBoolean is set, TaxInclusive is put as AsBoolean false; otherwise it is put as
    // AsFloat with the integer 0.
    auto taxInclusive = [&] {
        if (options.isNBoolean)
            put(detail, "TaxInclusive", "AsBoolean", Variant(false));
        else
            put(detail, "TaxInclusive", "AsFloat", Variant(0));
    };
    // The description follows the type: SL_SO gives Sales Order, SL_IV gives Sales, and any other
    // type gives Sales Returned.
    const QString description = type == QLatin1String("SL_SO") ? QStringLiteral("Sales Order")
                              : type == QLatin1String("SL_IV") ? QStringLiteral("Sales")
                                                               : QStringLiteral("Sales Returned");
    try {
        for (const DocIn &d : docs) {
            bizObject.call(QStringLiteral("New"));
            // DocKey -1 is sent as a one-byte integer, which the call log records as VT_I1.
            put(master, "DocKey", "Value", Variant::fromI1(-1));
            put(master, "DocNo", "AsString", Variant(d.docNo));
            // A document without a valid date puts Null instead of a date.
            put(master, "DocDate", "Value", d.date.isValid() ? Variant(plat::DateTime::fromQDate(d.date)) : Variant::null());
            put(master, "Code", "AsString", Variant(d.code));
            if (!options.project.trimmed().isEmpty())
                put(master, "Project", "AsString", Variant(options.project));
            put(master, "Description", "AsString", Variant(description));
            // v sums this document's line amounts. It is declared inside the document loop, so it
            // starts from zero for each document.
            plat::Currency v;
            for (const LineIn &l : d.lines) {
                detail.call(QStringLiteral("Append"));
                put(detail, "DtlKey", "Value", Variant::fromI1(-1));
                put(detail, "DocKey", "Value", Variant::fromI1(-1));
                put(detail, "ItemCode", "AsString", Variant(l.item));
                if (!options.project.trimmed().isEmpty())
                    put(detail, "Project", "AsString", Variant(options.project));
                if (!options.location.trimmed().isEmpty())
                    put(detail, "Location", "AsString", Variant(options.location));
                if (type == QLatin1String("SL_CN"))
                    put(detail, "Description2", "AsString", Variant(QString()));
                put(detail, "Qty", "Value", Variant(l.qty));
                put(detail, "UOM", "AsString", Variant(l.uom));
                put(detail, "Disc", "AsString", Variant(QString()));
                put(detail, "Tax", "AsString", Variant("SR"));
                taxInclusive();
                put(detail, "Amount", "Value", Variant(l.amount));
                put(detail, "TaxAmt", "Value", Variant(l.taxAmt));
                detail.call(QStringLiteral("Post"));
                v += l.amount;
            }
            // When the lines miss DocAmt, a Rounding line is appended with UnitPrice equal to
            // DocAmt minus the total. For example, 10.00 + 5.50 = 15.50 against 15.49 gives -0.01.
            // The line is not posted, and Save still stores it.
            if (v != d.docAmt) {
                detail.call(QStringLiteral("Append"));
                put(detail, "DtlKey", "Value", Variant::fromI1(-1));
                put(detail, "DocKey", "Value", Variant::fromI1(-1));
                put(detail, "ItemCode", "AsString", Variant("Rounding"));
                put(detail, "Qty", "Value", Variant(1));
                put(detail, "UnitPrice", "Value", Variant(d.docAmt - v));
                taxInclusive();
            }
            bizObject.call(QStringLiteral("Save"));
        }
    } catch (...) {
        bizObject.call(QStringLiteral("Close"));
        throw;
    }
    // The business object is also closed after the last document has been saved.
    bizObject.call(QStringLiteral("Close"));
}
