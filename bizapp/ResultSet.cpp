/*
 * Runs SQL text and turns its rows into typed field values and data packets. runStatements
 * executes each statement in the text and keeps each row as RawValue, which records SQLite's
 * storage class with its integer, real and byte forms. fieldsOf picks a field per column, from the
 * declared type when fieldForDeclType understands it and otherwise from the values found. valueFor
 * converts one RawValue to that field's kind or raises ServerError naming the column and value,
 * and packetOf builds a ClientDataSet from the last result set that has columns and returns its
 * data packet.
 */
#include "bizapp/ResultSet.h"

#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <limits>

namespace bizapp {

namespace {

// Width of a text field whose column has no usable declared type; longer text widens it.
constexpr int DefaultTextWidth = 255;

} // namespace

RawValue readValue(const Statement &st, int i)
{
    RawValue v;
    // A NULL keeps the default members; only type tells it apart.
    v.type = st.columnType(i);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = st.integer(i);
        // Integers also keep their decimal text, used for Bcd conversion, width measuring and
        // messages.
        v.text = QByteArray::number(qlonglong(v.integer));
        break;
    case SQLITE_FLOAT:
        v.real = st.real(i);
        v.text = st.text(i).toUtf8();   // SQLite's own shortest exact-enough form
        break;
    case SQLITE_TEXT:
        v.text = st.text(i).toUtf8();
        break;
    case SQLITE_BLOB:
        // Blobs keep their raw bytes in text.
        v.text = st.blob(i);
        break;
    default:
        break;
    }
    return v;
}

namespace {

QString valueForMessage(const RawValue &v)
{
    return displayText(v);
}

[[noreturn]] void refuse(const plat::FieldDef &f, const RawValue &v, const char *what)
{
    throw ServerError(QStringLiteral("Column %1 holds \"%2\", which is not %3")
                          .arg(f.name, valueForMessage(v), QString::fromLatin1(what)));
}

bool parseIsoDate(const QByteArray &text, QDate &out)
{
    const QString s = QString::fromUtf8(text).trimmed();
    out = QDate::fromString(s.left(10), Qt::ISODate);
    // Accepts a valid YYYY-MM-DD alone or followed by a space or 'T' and a time part; any other
    // character after the tenth is refused, as is an invalid date.
    return out.isValid() && (s.size() == 10 || s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T'));
}

} // namespace

std::vector<ResultSet> runStatements(Connection &db, const QString &sql)
{
    std::vector<ResultSet> results;
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    // Each Statement compiles one statement from offset on and tailOffset moves past it. Text that
    // is only whitespace or comments compiles to an empty statement, skipped without adding a
    // result.
    while (offset < utf8.size()) {
        Statement st(db, utf8, offset);
        offset = st.tailOffset();
        if (st.isEmpty())
            continue;
        ResultSet rs;
        // Column names and declared types are read before stepping; every statement is stepped to
        // its end, whether or not it has columns.
        rs.hasColumns = st.columnCount() > 0;
        for (int i = 0; i < st.columnCount(); ++i)
            rs.columns.push_back({st.columnName(i), st.columnDeclType(i)});
        while (st.step()) {
            std::vector<RawValue> row;
            row.reserve(rs.columns.size());
            for (int i = 0; i < int(rs.columns.size()); ++i)
                row.push_back(readValue(st, i));
            rs.rows.push_back(std::move(row));
        }
        // Only statements without columns record a change count.
        if (!rs.hasColumns)
            rs.changes = db.changes();
        results.push_back(std::move(rs));
    }
    return results;
}

std::optional<plat::FieldDef> fieldForDeclType(const QString &name, const QString &declType)
{
    // Matches a type name of letters and spaces with an optional (size) or (size, scale). Example:
    // numeric(15, 2) gives base NUMERIC, size 15, scale 2 and a Bcd field; character varying(40)
    // gives CHARACTER VARYING and a String of 40.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z][A-Za-z ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    const auto m = re.match(declType);
    if (!m.hasMatch())
        return std::nullopt;
    const QString base = m.captured(1).toUpper().simplified();
    const bool sized = m.hasCaptured(2) && !m.captured(2).isEmpty();
    const int size = sized ? m.captured(2).toInt() : 0;
    const int scale = m.hasCaptured(3) && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 0;

    plat::FieldDef f;
    f.name = name;
    static const QSet<QString> texts{QStringLiteral("VARCHAR"), QStringLiteral("CHAR"), QStringLiteral("NVARCHAR"),
                                     QStringLiteral("NCHAR"), QStringLiteral("CHARACTER"),
                                     QStringLiteral("VARYING CHARACTER"), QStringLiteral("CHARACTER VARYING")};
    if (texts.contains(base)) {
        // Text types need a positive size; a bare VARCHAR maps to no field, so fieldsOf falls back
        // to the values found and tableFields refuses the column.
        if (!sized || size <= 0)
            return std::nullopt;
        f.kind = plat::FieldKind::String;
        f.size = size;
    } else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) {
        // NUMERIC without a precision maps to no field; a missing scale counts as 0.
        if (!sized)
            return std::nullopt;
        f.kind = plat::FieldKind::Bcd;
        f.size = size;
        f.scale = scale;
    } else if (base == QLatin1String("DATE")) {
        f.kind = plat::FieldKind::Date;
    } else if (base == QLatin1String("DATETIME") || base == QLatin1String("TIMESTAMP")) {
        f.kind = plat::FieldKind::DateTime;
    } else if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL")) {
        f.kind = plat::FieldKind::Boolean;
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT")) {
        f.kind = plat::FieldKind::Integer;
    } else if (base == QLatin1String("SMALLINT") || base == QLatin1String("TINYINT")) {
        f.kind = plat::FieldKind::SmallInt;
    } else if (base == QLatin1String("REAL") || base == QLatin1String("FLOAT") || base == QLatin1String("DOUBLE")
               || base == QLatin1String("DOUBLE PRECISION")) {
        f.kind = plat::FieldKind::Float;
    } else if (base == QLatin1String("BLOB")) {
        f.kind = plat::FieldKind::Blob;
    } else if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB")) {
        f.kind = plat::FieldKind::Memo;
    } else {
        return std::nullopt;
    }
    return f;
}

std::vector<plat::FieldDef> fieldsOf(const ResultSet &rs)
{
    std::vector<plat::FieldDef> fields;
    QSet<QString> used;
    for (size_t c = 0; c < rs.columns.size(); ++c) {
        QString name = rs.columns[c].name;
        if (name.isEmpty())
            name = QStringLiteral("Column%1").arg(c + 1);
        // Names are made unique without regard to case: a second Code becomes Code_1, a third
        // Code_2.
        for (int n = 1; used.contains(name.toUpper()); ++n)
            name = rs.columns[c].name + QStringLiteral("_%1").arg(n);
        used.insert(name.toUpper());

        std::optional<plat::FieldDef> declared = fieldForDeclType(name, rs.columns[c].declType);
        // One pass over the column notes which storage classes occur, whether an integer leaves
        // the 32-bit range, and the longest text or integer in characters.
        bool anyText = false, anyBlob = false, anyReal = false, anyInt = false, bigInt = false;
        int longest = 0;
        for (const auto &row : rs.rows) {
            const RawValue &v = row[c];
            switch (v.type) {
            case SQLITE_TEXT:
                anyText = true;
                longest = std::max(longest, int(QString::fromUtf8(v.text).size()));
                break;
            case SQLITE_BLOB: anyBlob = true; break;
            case SQLITE_FLOAT: anyReal = true; break;
            case SQLITE_INTEGER:
                anyInt = true;
                bigInt = bigInt || v.integer > std::numeric_limits<int32_t>::max()
                         || v.integer < std::numeric_limits<int32_t>::min();
                longest = std::max(longest, int(v.text.size()));
                break;
            default: break;
            }
        }
        // A declared type wins over the values; a declared text size grows to the longest value so
        // no value is cut.
        if (declared) {
            if (declared->kind == plat::FieldKind::String)
                declared->size = std::max(declared->size, longest);
            fields.push_back(*declared);
            continue;
        }
        plat::FieldDef f;
        f.name = name;
        // Without a usable declared type the kind follows the values, in the order text, blob,
        // real, integer: a single text value makes the whole column text.
        if (anyText) {
            f.kind = plat::FieldKind::String;
            f.size = std::max(DefaultTextWidth, longest);
        } else if (anyBlob) {
            f.kind = plat::FieldKind::Blob;
        } else if (anyReal) {
            f.kind = plat::FieldKind::Float;
        } else if (anyInt && bigInt) {
            f.kind = plat::FieldKind::Bcd;
            f.size = 19;
        } else if (anyInt) {
            f.kind = plat::FieldKind::Integer;
        } else {
            f.kind = plat::FieldKind::String;
            f.size = DefaultTextWidth;
        }
        fields.push_back(f);
    }
    return fields;
}

plat::Variant valueFor(const RawValue &v, const plat::FieldDef &f)
{
    if (v.isNull())
        return plat::Variant::null();
    switch (f.kind) {
    case plat::FieldKind::String:
    case plat::FieldKind::Memo:
        if (v.type == SQLITE_BLOB)
            refuse(f, v, "a text");
        return plat::Variant(QString::fromUtf8(v.text));
    case plat::FieldKind::Blob:
        return plat::Variant(v.text);
    case plat::FieldKind::SmallInt:
    case plat::FieldKind::Integer: {
        // Integer storage is taken as is, anything else is parsed as trimmed text; the result must
        // fit the field, -32768..32767 for SmallInt or the 32-bit range for Integer.
        bool ok = v.type == SQLITE_INTEGER;
        qlonglong n = v.integer;
        if (!ok)
            n = v.text.trimmed().toLongLong(&ok);
        const qlonglong lo = f.kind == plat::FieldKind::SmallInt ? -32768 : std::numeric_limits<int32_t>::min();
        const qlonglong hi = f.kind == plat::FieldKind::SmallInt ? 32767 : std::numeric_limits<int32_t>::max();
        if (!ok || n < lo || n > hi)
            refuse(f, v, "an integer of that size");
        return f.kind == plat::FieldKind::SmallInt ? plat::Variant::fromI2(int16_t(n)) : plat::Variant(int(n));
    }
    case plat::FieldKind::Boolean: {
        // Numbers are true when non-zero; text accepts T, TRUE, Y, 1 and F, FALSE, N, 0 in any
        // case.
        if (v.type == SQLITE_INTEGER)
            return plat::Variant(v.integer != 0);
        if (v.type == SQLITE_FLOAT)
            return plat::Variant(v.real != 0.0);
        const QString t = QString::fromUtf8(v.text).trimmed().toUpper();
        if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("Y") || t == QLatin1String("1"))
            return plat::Variant(true);
        if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("N") || t == QLatin1String("0"))
            return plat::Variant(false);
        refuse(f, v, "a Boolean");
    }
    case plat::FieldKind::Float: {
        if (v.type == SQLITE_INTEGER)
            return plat::Variant(double(v.integer));
        if (v.type == SQLITE_FLOAT)
            return plat::Variant(v.real);
        bool ok = false;
        const double d = QString::fromUtf8(v.text).trimmed().toDouble(&ok);
        if (!ok)
            refuse(f, v, "a number");
        return plat::Variant(d);
    }
    case plat::FieldKind::Bcd: {
        if (v.type == SQLITE_BLOB)
            refuse(f, v, "a number");
        try {
            // Any plain decimal text, integers included through their text form, is rescaled to
            // the field's scale; a parse failure becomes the column's refusal.
            const plat::Bcd b = plat::Bcd::fromPlainString(QString::fromUtf8(v.text).trimmed());
            return plat::Variant(b.scale() == f.scale ? b : b.rescaled(f.scale));
        } catch (const plat::Exception &) {
            refuse(f, v, "a number");
        }
    }
    case plat::FieldKind::Date:
    case plat::FieldKind::DateTime: {
        QDate d;
        // Dates must be stored as text; integer or real values are refused.
        if (v.type != SQLITE_TEXT || !parseIsoDate(v.text, d))
            refuse(f, v, "a date (YYYY-MM-DD)");
        if (f.kind == plat::FieldKind::Date)
            return plat::Variant(plat::DateTime::fromQDate(d));
        const QString s = QString::fromUtf8(v.text).trimmed();
        // A date-time tries ISO with the 'T', then with the space replaced by 'T', and falls back
        // to midnight of the parsed date.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(QString(s).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime(d, QTime(0, 0));
        return plat::Variant(plat::DateTime::fromQDateTime(dt));
    }
    }
    // Reached only for a field kind that none of the cases returns for.
    refuse(f, v, "of a known kind");
}

plat::Variant packetOf(const std::vector<ResultSet> &results)
{
    // Only the last result set with columns is used; earlier ones and statements without columns
    // are ignored, and with none the result is an Empty Variant.
    const ResultSet *last = nullptr;
    for (const ResultSet &rs : results) {
        if (rs.hasColumns)
            last = &rs;
    }
    if (!last)
        return {};
    const std::vector<plat::FieldDef> fields = fieldsOf(*last);
    plat::ClientDataSet cds;
    for (const plat::FieldDef &f : fields)
        cds.addField(f);
    cds.createDataSet();
    for (const auto &row : last->rows) {
        cds.append();
        for (size_t c = 0; c < fields.size(); ++c) {
            const RawValue &v = row[c];
            plat::Field *field = cds.fields(int(c));
            // A NULL leaves the appended field unset.
            if (v.isNull())
                continue;
            const bool textField = fields[c].kind == plat::FieldKind::String || fields[c].kind == plat::FieldKind::Memo;
            if (textField && v.type == SQLITE_TEXT && v.text.isEmpty())
                field->setEmptyText();   // '' is a value; a field write would make it NULL
            else
                field->setValue(valueFor(v, fields[c]));
        }
        cds.post();
    }
    return plat::Variant(cds.dataPacket());
}

QString displayText(const RawValue &v)
{
    switch (v.type) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    // Blobs show as an SQL hex literal so their bytes can be quoted in messages.
    case SQLITE_BLOB: return QStringLiteral("x'%1'").arg(QString::fromLatin1(v.text.toHex()));
    default: return QString::fromUtf8(v.text);
    }
}

} // namespace bizapp
