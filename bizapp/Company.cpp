/*
 * Writes and reads the sales documents of one company database. saveDocument first works out line
 * amounts and the document total in memory. Then, inside one transaction, it checks the document
 * number, customer and items and inserts the master row, its lines and, for types that have one, a
 * customer ledger row through insertRow. insertRow and rowExists go through prepared, which keeps
 * one compiled statement per SQL text in m_statements and hands it out wrapped in Reused, so the
 * statement is reset when the caller's guard ends. Column definitions come from each table's
 * declared types, cached once in m_tableFields, and documents reads stored rows back with them
 * through readRow.
 */
#include "bizapp/Company.h"

#include <QFileInfo>

namespace bizapp {

namespace {

// Linear scan that matches the name without regard to case; when a name appears twice the first
// entry wins. The returned pointer points into values and must not be used after that vector
// changes.
const plat::Variant *findValue(const FieldValues &values, const QString &name)
{
    for (const auto &[n, v] : values) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

// Empty, Null and missing all give an empty string, so callers need only test isEmpty.
QString textOf(const FieldValues &values, const QString &name)
{
    const plat::Variant *v = findValue(values, name);
    return v && !v->isEmptyOrNull() ? v->toString() : QString();
}

// Maps a Variant to SQLite storage by its kind: Booleans as 0/1 integers, currency and BCD as
// exact decimal text so no digits are lost to floating point, dates as YYYY-MM-DD text without the
// time part, bytes as a blob, anything else as its string form.
void bindValue(Statement &st, int index, const plat::Variant &v)
{
    switch (v.type()) {
    case plat::VarType::Empty:
    case plat::VarType::Null:
        st.bindNull(index);
        break;
    case plat::VarType::Bool:
        st.bind(index, int64_t(v.toBool() ? 1 : 0));
        break;
    case plat::VarType::I1:
    case plat::VarType::I2:
    case plat::VarType::I4:
    case plat::VarType::I8:
        st.bind(index, int64_t(v.toInt64()));
        break;
    case plat::VarType::R8:
        st.bind(index, v.toDouble());
        break;
    case plat::VarType::Cy:
    case plat::VarType::Bcd:
        st.bind(index, v.toBcd().toPlainString());
        break;
    case plat::VarType::Date:
        st.bind(index, v.toDateTime().date().toString(Qt::ISODate));
        break;
    case plat::VarType::Bytes:
        st.bindBlob(index, v.toBytes());
        break;
    default:
        st.bind(index, v.toString());
        break;
    }
}

// Columns the server fills itself; insertRow drops them from the caller's values, so a DocKey,
// DtlKey, Seq or DocAmt given in a draft cannot override the server's.
bool isServerKey(const QString &column)
{
    return column.compare(QLatin1String("DocKey"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("DtlKey"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("Seq"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("DocAmt"), Qt::CaseInsensitive) == 0;
}

// Reads fields.size() consecutive columns starting at firstColumn and converts each to its field's
// kind; the caller's SELECT must list the columns in the same order as fields.
FieldValues readRow(const Statement &st, const std::vector<plat::FieldDef> &fields, int firstColumn)
{
    FieldValues out;
    for (size_t i = 0; i < fields.size(); ++i)
        out.emplace_back(fields[i].name, valueFor(readValue(st, firstColumn + int(i)), fields[i]));
    return out;
}

} // namespace

// Multiplies the unscaled integers in 128 bits, then moves to the wanted scale. Example: 2.5 x
// 1.35 to scale 2 gives p = 25 x 135 = 3375 at scale 3; div = 10, q = 337, r = 5, a tie with odd
// q, so q becomes 338 and the result is 3.38. With 1.25 instead, p = 3125 gives q = 312, even, and
// 3.12 stays.
plat::Bcd multiplyBcd(const plat::Bcd &a, const plat::Bcd &b, int scale)
{
    __int128 p = __int128(a.unscaled()) * b.unscaled();
    int s = a.scale() + b.scale();
    // Too few places: pad with zeros, e.g. 3 x 4 at scale 0 wanted to scale 2 becomes 1200.
    while (s < scale) {
        p *= 10;
        ++s;
    }
    if (s > scale) {
        __int128 div = 1;
        for (int i = scale; i < s; ++i)
            div *= 10;
        // Division truncates toward zero, so q and r carry p's sign; twice uses |r| and the
        // rounding step moves away from zero, so -3.375 becomes -3.38.
        __int128 q = p / div, r = p % div;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > div || (twice == div && (q % 2) != 0))
            q += p < 0 ? -1 : 1;
        p = q;
    }
    // Checked after rounding, so only a final result outside int64 raises.
    if (p > std::numeric_limits<int64_t>::max() || p < std::numeric_limits<int64_t>::min())
        throw ServerError(QStringLiteral("Amount overflow: %1 x %2").arg(a.toPlainString(), b.toPlainString()));
    return plat::Bcd(int64_t(p), scale);
}

// Called in the member initializer so a missing file raises before m_db is constructed; returns
// path unchanged.
static const QString &existingDatabase(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw ServerError(QStringLiteral("The company database \"%1\" does not exist "
                                         "(kestrova-bizapp init creates a demo company there)").arg(path));
    return path;
}

Company::Company(const QString &dbPath) : m_db(existingDatabase(dbPath), false) {}

Company::Reused Company::prepared(const QString &sql)
{
    // operator[] inserts an empty pointer the first time sql is seen; if preparing throws, that
    // entry is erased so the map keeps no null statement, and the exception goes on to the caller.
    std::unique_ptr<Statement> &st = m_statements[sql];
    if (!st) {
        try {
            st = std::make_unique<Statement>(m_db, sql);
        } catch (...) {
            m_statements.erase(sql);
            throw;
        }
    }
    return Reused(*st);
}

// True when the query yields at least one row; the statement is reset when st goes out of scope,
// so the next call can bind again.
bool Company::rowExists(const QString &sql, const QString &value)
{
    const Reused st = prepared(sql);
    st->bind(1, value);
    return st->step();
}

// Inserts the given columns of one row plus the server's own ones.
int64_t Company::insertRow(const QString &table, const FieldValues &given, const FieldValues &server)
{
    // Server values come first, then the caller's minus the server keys. The SQL text depends on
    // the column list, so rows with the same columns share one cached statement. values holds
    // pointers into given and server, which outlive the binding below.
    QStringList cols, marks;
    std::vector<const plat::Variant *> values;
    for (const FieldValues *set : {&server, &given}) {
        for (const auto &[name, v] : *set) {
            if (set == &given && isServerKey(name))
                continue;
            cols << name;
            marks << QStringLiteral("?");
            values.push_back(&v);
        }
    }
    const Reused st = prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (size_t i = 0; i < values.size(); ++i)
        bindValue(*st, int(i) + 1, *values[i]);
    st->run();
    // The rowid of this insert; saveDocument uses the master row's as DocKey.
    return m_db.lastInsertRowId();
}

const std::vector<plat::FieldDef> &Company::tableFields(const QString &table)
{
    // Cached by the table name exactly as given, so a name spelled in another case is read and
    // stored again.
    if (const auto it = m_tableFields.find(table); it != m_tableFields.end())
        return it->second;
    std::vector<plat::FieldDef> out;
    Statement st(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    st.bind(1, table);
    // Each column's declared type must map to a field kind; one unknown type refuses the whole
    // table.
    while (st.step()) {
        const QString name = st.text(0);
        auto f = fieldForDeclType(name, st.text(1));
        if (!f)
            throw ServerError(QStringLiteral("Column %1.%2 has a type the server does not handle: %3").arg(table, name, st.text(1)));
        out.push_back(*f);
    }
    if (out.empty())
        throw ServerError(QStringLiteral("The company database has no table %1").arg(table));
    // emplace returns the stored vector; entries are only ever added, so the returned reference
    // stays valid for the life of the Company.
    return m_tableFields.emplace(table, std::move(out)).first->second;
}

plat::Variant Company::executeToPacket(const QString &sql)
{
    // runStatements executes every statement in the text; only the last that has columns becomes
    // the packet.
    return packetOf(runStatements(m_db, sql));
}

std::vector<plat::FieldDef> Company::documentFields(const QString &docType, bool lines)
{
    const std::vector<plat::FieldDef> &all = tableFields(lines ? detailTableOf(docType) : docType);
    std::vector<plat::FieldDef> out;
    for (const plat::FieldDef &f : all) {
        // Master tables hide DocAmt and line tables hide Seq; every other column, keys included,
        // is offered.
        const bool serverOwn = lines ? f.name.compare(QLatin1String("Seq"), Qt::CaseInsensitive) == 0
                                     : f.name.compare(QLatin1String("DocAmt"), Qt::CaseInsensitive) == 0;
        if (!serverOwn)
            out.push_back(f);
    }
    return out;
}

int64_t Company::saveDocument(const DocumentDraft &draft)
{
    // canonicalDocumentType gives an empty string for a type it does not know.
    const QString type = canonicalDocumentType(draft.type);
    if (type.isEmpty())
        throw ServerError(QStringLiteral("Unknown document type \"%1\"").arg(draft.type));
    const QString detail = detailTableOf(type);
    const QString ledger = customerLedgerOf(type);

    // Amounts first: they need no database, and DocAmt goes into the master row.
    const std::vector<plat::FieldDef> lineFields = documentFields(type, true);
    // The line table's Amount scale sets the rounding of computed amounts and of the total; 2 when
    // the table has no Amount column.
    int amountScale = 2;
    for (const plat::FieldDef &f : lineFields) {
        if (f.name.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0)
            amountScale = f.scale;
    }
    // Works on a copy because computed amounts are added to the lines.
    std::vector<FieldValues> lines = draft.lines;
    plat::Bcd docAmt(0, amountScale);
    for (FieldValues &line : lines) {
        const plat::Variant *amount = findValue(line, QStringLiteral("Amount"));
        // A given non-empty Amount is kept. Otherwise, with a UnitPrice, Amount = Qty x UnitPrice,
        // a missing Qty counting as 0. A line with neither gets no Amount and adds nothing to the
        // total.
        if (!amount || amount->isEmptyOrNull()) {
            const plat::Variant *price = findValue(line, QStringLiteral("UnitPrice"));
            const plat::Variant *qty = findValue(line, QStringLiteral("Qty"));
            if (price && !price->isEmptyOrNull()) {
                const plat::Bcd q = qty && !qty->isEmptyOrNull() ? qty->toBcd() : plat::Bcd(0, 0);
                const plat::Bcd computed = multiplyBcd(q, price->toBcd(), amountScale);
                // An empty Amount entry is removed first so the insert does not list the column
                // twice; find_if cannot miss because amount was found in this line.
                if (amount)
                    line.erase(std::find_if(line.begin(), line.end(), [](const auto &p) {
                        return p.first.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0;
                    }));
                line.emplace_back(QStringLiteral("Amount"), plat::Variant(computed));
            }
        }
        // Each Amount is rescaled before adding so the sum keeps amountScale; lines of 3.38 and
        // 1.20 give DocAmt 4.58.
        if (const plat::Variant *a = findValue(line, QStringLiteral("Amount")); a && !a->isEmptyOrNull())
            docAmt = docAmt + a->toBcd().rescaled(amountScale);
    }

    // Every check and insert below runs inside tx, and each refusal throws before tx.commit().
    Transaction tx(m_db);
    const QString docNo = textOf(draft.master, QStringLiteral("DocNo"));
    if (docNo.trimmed().isEmpty())
        throw ServerError(QStringLiteral("%1: the document number is empty").arg(type));
    // ?1 appears in both branches of the UNION, so one bind checks the number against both the
    // master table and the ledger.
    QString used = QStringLiteral("SELECT 1 FROM %1 WHERE DocNo = ?1").arg(type);
    if (!ledger.isEmpty())
        used += QStringLiteral(" UNION ALL SELECT 1 FROM %1 WHERE DocNo = ?1").arg(ledger);
    if (rowExists(used, docNo))
        throw ServerError(QStringLiteral("%1: document number \"%2\" is already used").arg(type, docNo));
    const QString customer = textOf(draft.master, QStringLiteral("Code"));
    // A missing Code reads as an empty string and fails this lookup.
    if (!rowExists(QStringLiteral("SELECT 1 FROM AR_Customer WHERE Code = ?"), customer))
        throw ServerError(QStringLiteral("%1 %2: customer code \"%3\" not found").arg(type, docNo, customer));

    // DocAmt comes from the server set, so any DocAmt in the draft is dropped by insertRow.
    const int64_t docKey = insertRow(type, draft.master, {{QStringLiteral("DocAmt"), plat::Variant(docAmt)}});
    int seq = 0;
    for (const FieldValues &line : lines) {
        ++seq;
        const QString item = textOf(line, QStringLiteral("ItemCode"));
        if (item.isEmpty())
            throw ServerError(QStringLiteral("%1 %2: the item code of line %3 is empty").arg(type, docNo).arg(seq));
        // The master row is already inserted at this point; a refusal throws with it still
        // uncommitted in tx.
        if (!rowExists(QStringLiteral("SELECT 1 FROM ST_ITEM WHERE Code = ?"), item))
            throw ServerError(QStringLiteral("%1 %2: item code \"%3\" of line %4 not found").arg(type, docNo, item).arg(seq));
        insertRow(detail, line,
                  {{QStringLiteral("DocKey"), plat::Variant::fromI8(docKey)}, {QStringLiteral("Seq"), plat::Variant(seq)}});
    }
    // Only types with a customer ledger get an entry, holding the same DocKey, number, customer
    // and total; DocDate is copied only when the draft has one.
    if (!ledger.isEmpty()) {
        FieldValues entry{{QStringLiteral("DocKey"), plat::Variant::fromI8(docKey)},
                          {QStringLiteral("DocNo"), plat::Variant(docNo)},
                          {QStringLiteral("Code"), plat::Variant(customer)},
                          {QStringLiteral("DocAmt"), plat::Variant(docAmt)}};
        if (const plat::Variant *d = findValue(draft.master, QStringLiteral("DocDate")))
            entry.emplace_back(QStringLiteral("DocDate"), *d);
        insertRow(ledger, {}, entry);
    }
    tx.commit();
    return docKey;
}

std::vector<PostedDocument> Company::documents()
{
    std::vector<PostedDocument> out;
    // Each type uses two statements: one over its documents in DocKey order, and one for lines
    // that is reset and rebound per document.
    for (const QString &type : documentTypes()) {
        std::vector<plat::FieldDef> master = tableFields(type);
        std::vector<plat::FieldDef> detail = tableFields(detailTableOf(type));
        // DocKey and Seq are selected as their own first column, so they are removed from the
        // lists handed to readRow; DocAmt stays in master.
        auto dropKeys = [](std::vector<plat::FieldDef> &fs) {
            std::erase_if(fs, [](const plat::FieldDef &f) {
                return f.name == QLatin1String("DocKey") || f.name == QLatin1String("DtlKey") || f.name == QLatin1String("Seq");
            });
        };
        dropKeys(master);
        dropKeys(detail);
        auto names = [](const std::vector<plat::FieldDef> &fs) {
            QStringList n;
            for (const auto &f : fs)
                n << f.name;
            return n.join(QStringLiteral(", "));
        };
        Statement docs(m_db, QStringLiteral("SELECT DocKey, %1 FROM %2 ORDER BY DocKey").arg(names(master), type));
        // Lines with equal Seq fall back to DtlKey order.
        Statement lines(m_db, QStringLiteral("SELECT Seq, %1 FROM %2 WHERE DocKey = ? ORDER BY Seq, DtlKey")
                                  .arg(names(detail), detailTableOf(type)));
        while (docs.step()) {
            PostedDocument d;
            d.type = type;
            d.docKey = docs.integer(0);
            // Column 0 is DocKey, so the fields start at column 1.
            d.values = readRow(docs, master, 1);
            // Reset before rebinding, since the previous document's loop left the statement
            // stepped to its end.
            lines.reset();
            lines.bind(1, d.docKey);
            while (lines.step()) {
                PostedLine l;
                l.seq = int(lines.integer(0));
                l.values = readRow(lines, detail, 1);
                d.lines.push_back(std::move(l));
            }
            out.push_back(std::move(d));
        }
    }
    return out;
}

} // namespace bizapp
