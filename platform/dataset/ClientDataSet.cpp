/*
 * Holds a table of typed rows in memory and serves it through one cursor. Fields turn values and
 * text into stored cells, and a record buffer takes edits and inserts until post() moves it into a
 * row. The visible rows are narrowed by one simple filter and by a link to a master table's
 * current record. Rows come from a slab pool and sit in one vector sorted by the key fields and
 * then by a sequence number that stands for record order; rows added while controls are disabled
 * wait in a pending list until an order is needed. The view is a slice of that vector or a
 * filtered list, rebuilt when marked dirty, and the cursor follows a row pointer whose position is
 * found again after each rebuild; a master tells its details of every move and buffer write, and
 * tables read and write data packets.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/core/WholeFile.h"
#include "platform/dataset/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace plat {

namespace {

// Rows carry a sequence number that orders them in record (natural) order;
// the gaps leave room for rows inserted between two others.
constexpr quint64 SeqStep = quint64(1) << 16;

// Header of one pool slot. The row's cells follow it in the same slot; live turns false in
// destroy(), so clear() skips cells that are already gone.
struct Row {
    quint64 seq = 0;
    // Drawn from the process-wide counter on every make(), starting at 1, so a reused slot gets a
    // new id and 0 can stand for no row in rowIdAt.
    quint64 id = 0;              // see rowIdAt
    DataCell *cells = nullptr;   // one per field, in the same slab slot
    bool live = false;
};

// A row's slot is used again once the row is freed; its id never is.
std::atomic<quint64> lastRowId{0};

// The rows of one table, carved from slabs that grow as the table does, so
// that adding a row allocates nothing of its own (the general allocator slows
// down badly with a hundred thousand live blocks of a row's size) and rows
// sit close together. Every row has `width` cells.
class RowPool {
public:
    // Rows point into the slabs, so a pool is neither copied nor assigned; swap() is the only way
    // rows change owner.
    RowPool() = default;
    RowPool(const RowPool &) = delete;
    RowPool &operator=(const RowPool &) = delete;
    ~RowPool() { clear(); }

    // Exchanges slabs, free list, width and pending reservation. The slab memory itself stays put,
    // so Row pointers held in order vectors keep pointing at live rows after holdRows() and
    // restoreHeldRows() swap pools.
    void swap(RowPool &o) noexcept
    {
        m_slabs.swap(o.m_slabs);
        std::swap(m_used, o.m_used);
        m_free.swap(o.m_free);
        std::swap(m_width, o.m_width);
        std::swap(m_expected, o.m_expected);
    }

    // Frees every row; later rows have `width` cells.
    void reset(std::size_t width)
    {
        // clear() destroys the live cells with the old width, so the width may only change after
        // it.
        clear();
        m_width = width;
    }

    // Takes a freed slot first, then the next unused slot of the last slab, and opens a new slab
    // only when that one is full. Cells are constructed afresh, seq is left at zero for the caller
    // to set, and a new id is drawn even for a reused slot.
    Row *make()
    {
        Row *r;
        if (!m_free.empty()) {
            r = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slabs.empty() || m_used == m_slabs.back().slotCount) {
                // Slab sizes: 16 slots first, then twice the last, capped at MaxSlots; a
                // reservation raises the size to the rows still expected. After reserve(100) on an
                // empty pool the first slab has clamp(100, 16, 1024) = 100 slots and the next one
                // 200.
                std::size_t slotCount = m_slabs.empty() ? 16 : std::min<std::size_t>(m_slabs.back().slotCount * 2, MaxSlots);
                if (m_expected > 0)
                    slotCount = std::clamp<std::size_t>(m_expected, slotCount, MaxSlots);
                // The reservation shrinks by the slots just provided, down to zero, after which
                // sizes follow the doubling alone.
                m_expected -= std::min(m_expected, slotCount);
                // The bytes are left uninitialized: a slot is only read after make() has
                // constructed its Row, and clear() visits no slot of the last slab beyond m_used.
                m_slabs.push_back({std::make_unique_for_overwrite<std::byte[]>(slotCount * slotSize()), slotCount});
                m_used = 0;
            }
            std::byte *slot = m_slabs.back().bytes.get() + m_used++ * slotSize();
            r = new (slot) Row;
            // The cells start right after the header, which headerSize() rounds up to DataCell's
            // alignment.
            r->cells = reinterpret_cast<DataCell *>(slot + headerSize());
        }
        for (std::size_t i = 0; i < m_width; ++i)
            new (r->cells + i) DataCell();
        r->live = true;
        r->seq = 0;
        r->id = lastRowId.fetch_add(1, std::memory_order_relaxed) + 1;
        return r;
    }

    // Rows about to be made: slabs are sized for them from the start.
    void reserve(std::size_t rows)
    {
        // Only sizes slabs; no row exists until make() runs. The slab list gets room ahead for one
        // more entry per MaxSlots rows, so it does not grow while the rows are added.
        m_expected = rows;
        m_slabs.reserve(m_slabs.size() + rows / MaxSlots + 1);
    }

    // Ends the row's cells and queues its slot for the next make(). The caller takes the row out
    // of order, pending and list first, because the slot may be handed out again at once.
    void destroy(Row *r)
    {
        for (std::size_t i = 0; i < m_width; ++i)
            r->cells[i].~DataCell();
        r->live = false;
        m_free.push_back(r);
    }

    // Destroys the cells of every live row, then drops all slabs at once; the Row headers hold
    // only plain fields and go with their bytes.
    void clear()
    {
        for (std::size_t s = 0; s < m_slabs.size(); ++s) {
            // Only the last slab can be partly used; its first m_used slots are the constructed
            // ones.
            const std::size_t used = s + 1 == m_slabs.size() ? m_used : m_slabs[s].slotCount;
            for (std::size_t i = 0; i < used; ++i) {
                Row *r = reinterpret_cast<Row *>(m_slabs[s].bytes.get() + i * slotSize());
                if (r->live)
                    for (std::size_t c = 0; c < m_width; ++c)
                        r->cells[c].~DataCell();
            }
        }
        m_slabs.clear();
        m_free.clear();
        m_used = 0;
        m_expected = 0;
    }

private:
    static constexpr std::size_t headerSize()
    {
        // sizeof(Row) rounded up to a multiple of DataCell's alignment, so the cells that follow
        // are aligned; a 25-byte header with 8-byte alignment would give (25 + 7) / 8 * 8 = 32.
        return (sizeof(Row) + alignof(DataCell) - 1) / alignof(DataCell) * alignof(DataCell);
    }
    // A slot holds a header and m_width cells; the width only changes through reset() or swap(),
    // so every slot of one pool has the same size.
    std::size_t slotSize() const { return headerSize() + m_width * sizeof(DataCell); }

    struct Slab {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t slotCount;
    };
    // Slabs in the order they were made; new slots are only taken from the last one.
    std::vector<Slab> m_slabs;
    // Slots taken so far from the last slab; every earlier slab is full.
    std::size_t m_used = 0;
    // Slots of destroyed rows, reused last in, first out.
    std::vector<Row *> m_free;
    std::size_t m_width = 0;
    // Rows announced by reserve() that no slab has room for yet.
    std::size_t m_expected = 0;
    // A slab stays small enough that the general allocator keeps its pages
    // for the next table rather than handing them back and faulting them in
    // anew.
    static constexpr std::size_t MaxSlots = 1024;
};

// Returned by reference where no row is current or the table is closed, so reads see null without
// a row.
const DataCell NullCell;

[[noreturn]] void dbError(const QString &message)
{
    throw EDatabaseError(message);
}

// Keys of byName are case-folded, so findField and the duplicate check in addField ignore case.
QString foldName(const QString &name)
{
    return name.toCaseFolded();
}

// Splits a ';' list and trims each name; empty parts are dropped, so "A; ;B" gives A and B, and an
// empty text gives no names.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(u';')) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// A total order on stored cells, returning -1, 0 or 1. Cells of different alternatives order by
// their variant index, so null (index 0) sorts before any value. Within one alternative, integers
// and doubles compare numerically, texts by UTF-16 code units with case, and byte arrays bytewise.
int compareCells(const DataCell &a, const DataCell &b)
{
    const std::size_t ia = a.index();
    const std::size_t ib = b.index();
    if (ia != ib)
        return ia < ib ? -1 : 1;   // no value sorts first
    switch (ia) {
    case 1: {
        const qint64 x = *std::get_if<qint64>(&a), y = *std::get_if<qint64>(&b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const double x = *std::get_if<double>(&a), y = *std::get_if<double>(&b);
        // NaN sorts after every number and equals another NaN, which keeps sorting a strict weak
        // order: NaN against 3.0 gives 1 - 0 = 1.
        const bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny)
            return int(nx) - int(ny);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
        const int c = QString::compare(*std::get_if<QString>(&a), *std::get_if<QString>(&b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 4: {
        const int c = std::get_if<QByteArray>(&a)->compare(*std::get_if<QByteArray>(&b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Only two nulls reach here; they are equal.
    default:
        return 0;
    }
}

// Must give equal hashes to cells that compareCells calls equal, since GroupIndex keys use both.
std::size_t cellHash(const DataCell &c)
{
    switch (c.index()) {
    case 1:
        return std::hash<qint64>()(*std::get_if<qint64>(&c));
    case 2: {
        const double d = *std::get_if<double>(&c);
        if (std::isnan(d))
            return 0x7ff8;
        return std::hash<double>()(d == 0.0 ? 0.0 : d);   // -0 equals 0
    }
    case 3:
        return qHash(*std::get_if<QString>(&c));
    case 4:
        return qHash(*std::get_if<QByteArray>(&c));
    default:
        return 0;
    }
}

// Keys of the master-detail link, equal as compareCells says.
struct KeyHash {
    // Starts from the key's length and mixes in each cell's hash, so keys of equal cells in the
    // same order hash alike.
    std::size_t operator()(const std::vector<DataCell> &k) const
    {
        std::size_t h = k.size();
        for (const DataCell &c : k)
            h = h * 1000003u ^ cellHash(c);
        return h;
    }
};
struct KeyEqual {
    // Keys of different lengths are never equal; otherwise every cell must compare equal, so 0.0
    // equals -0.0 and NaN equals NaN here.
    bool operator()(const std::vector<DataCell> &a, const std::vector<DataCell> &b) const
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (compareCells(a[i], b[i]) != 0)
                return false;
        return true;
    }
};

// Memo is text without a length limit; only String is cut to its size.
bool isTextKind(FieldKind k)
{
    return k == FieldKind::String || k == FieldKind::Memo;
}

// Keeps at most size UTF-16 units without splitting a surrogate pair: size 3 on "ab" followed by
// one emoji (four units) finds a high surrogate at position 2 and keeps "ab".
QString cutText(const QString &s, int size)
{
    if (s.size() <= size)
        return s;
    qsizetype n = size;
    if (n > 0 && s[n - 1].isHighSurrogate())
        --n;   // never leave half a character
    return s.left(n);
}

// 10 to the power n by repeated multiplication; the Bcd sizes addField accepts (1 to 18) keep the
// result within qint64.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

[[noreturn]] void rangeError(const FieldDef &f, const QString &value, const QString &min, const QString &max)
{
    dbError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(value, f.name, min, max));
}

// SmallInt takes 16-bit values and Integer 32-bit ones, both stored as qint64. Writing 40000 to a
// SmallInt raises "40000 is not a valid value for field '…'. The allowed range is -32768 to
// 32767".
DataCell integerCell(const FieldDef &f, qint64 v)
{
    const bool small = f.kind == FieldKind::SmallInt;
    const qint64 min = small ? -32768 : std::numeric_limits<qint32>::min();
    const qint64 max = small ? 32767 : std::numeric_limits<qint32>::max();
    if (v < min || v > max)
        rangeError(f, QString::number(v), QString::number(min), QString::number(max));
    return v;
}

DataCell bcdCell(const FieldDef &f, const Bcd &value)
{
    const Bcd b = value.rescaled(f.scale);
    const qint64 limit = pow10(f.size);
    if (b.unscaled() >= limit || b.unscaled() <= -limit) {
        const Bcd max(limit - 1, f.scale);
        rangeError(f, value.toPlainString(), Bcd(-(limit - 1), f.scale).toPlainString(), max.toPlainString());
    }
    return b.unscaled();
}

// Checks the day number before storing it as a double; NaN and infinities fail the same way.
DataCell dateCell(const FieldDef &f, double v)
{
    // Years 1 to 9999.
    if (!std::isfinite(v) || v < -693593.0 || v >= 2958466.0)
        dbError(QStringLiteral("Invalid date value for field '%1'").arg(f.name));
    // A Date field drops the time by truncation toward zero, so 45000.75 is stored as 45000.
    return f.kind == FieldKind::Date ? std::trunc(v) : v;
}

// Matches False before True, without case: "f", "FAL" and "false" give 0, "t" and "TRUE" give 1,
// while "yes" or "falsehood" raise. The empty text never gets here, as textToCell maps it to null
// first.
DataCell booleanFromText(const QString &s)
{
    // As the run-time library does: any leading part of True or False.
    const QString t = QStringLiteral("True"), fl = QStringLiteral("False");
    if (s.size() <= fl.size() && fl.startsWith(s, Qt::CaseInsensitive))
        return qint64(0);
    if (s.size() <= t.size() && t.startsWith(s, Qt::CaseInsensitive))
        return qint64(1);
    dbError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
}

// Splits at the first space. The date part goes through the regional date parser; the time part
// must be hours and minutes with optional seconds, each one or two digits, joined by the regional
// time separator. Without a time part the date is returned alone.
double dateTimeFromText(const QString &s)
{
    const qsizetype space = s.indexOf(u' ');
    const QString datePart = space < 0 ? s : s.left(space);
    const QString timePart = space < 0 ? QString() : s.mid(space + 1).trimmed();
    DateTime date;
    if (!TryStrToDate(datePart, date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    if (timePart.isEmpty())
        return date.value();
    const QStringList parts = timePart.split(FormatSettings::current().timeSeparator);
    const int limits[] = {24, 60, 60};
    int values[] = {0, 0, 0};
    // Hours must be below 24 and minutes and seconds below 60; anything else, such as "25:00" or
    // "10:5:3:1", raises EConvertError.
    bool ok = parts.size() == 2 || parts.size() == 3;
    for (int i = 0; ok && i < int(parts.size()); ++i) {
        const QString &p = parts[i];
        ok = !p.isEmpty() && p.size() <= 2;
        for (QChar c : p)
            ok = ok && c >= u'0' && c <= u'9';
        values[i] = ok ? p.toInt() : 0;
        ok = ok && values[i] < limits[i];
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    // Seconds of the day as a fraction: "10:30" gives (10*60 + 30)*60 = 37800 seconds, and 37800 /
    // 86400 = 0.4375.
    const double frac = double((values[0] * 60 + values[1]) * 60 + values[2]) / 86400.0;
    // Before day 0 the day number is negative while the time still counts forward, so the fraction
    // is subtracted: day -1 at 10:30 becomes -1.4375.
    return date.value() >= 0 ? date.value() + frac : date.value() - frac;
}

// Text to a stored value, as a field's AsString write does.
DataCell textToCell(const FieldDef &f, const QString &s)
{
    // An empty text stores null for every kind; setEmptyText() is the one way to store an empty
    // string.
    if (s.isEmpty())
        return {};
    switch (f.kind) {
    // Longer text is cut to the field size without an error.
    case FieldKind::String:
        return cutText(s, f.size);
    case FieldKind::Memo:
        return s;
    case FieldKind::Blob: {
        // A blob keeps text as its code-page bytes; '?' in place of a
        // character would lose it without a word.
        const QString missing = CharactersOutsideAnsi(s);
        if (!missing.isEmpty())
            throw EConvertError(QStringLiteral("The value of field '%1' holds characters that the Windows-1252 code "
                                               "page cannot store: %2")
                                    .arg(f.displayLabel.isEmpty() ? f.name : f.displayLabel, missing));
        return EncodeAnsi(s);
    }
    // The parsed number is checked against the field's range, so "70000" fails for a SmallInt.
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return integerCell(f, StrToInt(s));
    case FieldKind::Boolean:
        return booleanFromText(s);
    case FieldKind::Float:
        return StrToFloat(s);
    case FieldKind::Bcd:
        return bcdCell(f, StrToBcd(s));
    case FieldKind::Date: {
        DateTime d;
        if (!TryStrToDate(s, d))
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
        return dateCell(f, d.value());
    }
    // Only a DateTime field takes a time after the date.
    case FieldKind::DateTime:
        return dateCell(f, dateTimeFromText(s));
    }
    return {};
}

// A value to a stored value, as a field's Value write does.
DataCell variantToCell(const FieldDef &f, const Variant &v)
{
    // Empty and Null both store null. A text takes the AsString path, so it is parsed and cut as
    // typed text would be.
    if (v.isEmptyOrNull())
        return {};
    if (v.type() == VarType::BStr)
        return textToCell(f, v.toString());
    // Bytes are stored as they are in a blob (no bytes gives null) and decoded as Windows-1252
    // text for any other kind.
    if (v.type() == VarType::Bytes) {
        const QByteArray bytes = v.toBytes();
        if (f.kind == FieldKind::Blob)
            return bytes.isEmpty() ? DataCell() : DataCell(bytes);
        return textToCell(f, DecodeAnsi(bytes));
    }
    // Other kinds convert through the Variant, which raises EVariantError for an object.
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::Blob:
        return textToCell(f, v.toString());
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return integerCell(f, v.toInt64());
    case FieldKind::Boolean:
        return qint64(v.toBool() ? 1 : 0);
    case FieldKind::Float:
        return v.toDouble();
    case FieldKind::Bcd:
        // A double reaches a Bcd field through Bcd::fromDouble at the field's own scale rather
        // than through toBcd().
        if (v.type() == VarType::R8)
            return bcdCell(f, Bcd::fromDouble(v.toDouble(), f.scale));
        return bcdCell(f, v.toBcd());
    case FieldKind::Date:
    case FieldKind::DateTime:
        return dateCell(f, v.toDateTime().value());
    }
    return {};
}

// How each kind is stored: SmallInt, Integer, Boolean (0 or 1) and Bcd (unscaled) as qint64;
// Float, Date and DateTime as a double day number; String and Memo as QString; Blob as QByteArray;
// null as monostate. A SmallInt comes back as I2, an Integer as I4 and a Bcd at the field's scale.
Variant cellToVariant(const FieldDef &f, const DataCell &c)
{
    if (std::holds_alternative<std::monostate>(c))
        return Variant::null();
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
        return Variant(std::get<QString>(c));
    case FieldKind::Blob:
        return Variant(std::get<QByteArray>(c));
    case FieldKind::SmallInt:
        return Variant::fromI2(int16_t(std::get<qint64>(c)));
    case FieldKind::Integer:
        return Variant(int(std::get<qint64>(c)));
    case FieldKind::Boolean:
        return Variant(std::get<qint64>(c) != 0);
    case FieldKind::Float:
        return Variant(std::get<double>(c));
    case FieldKind::Bcd:
        return Variant(Bcd(std::get<qint64>(c), f.scale));
    case FieldKind::Date:
    case FieldKind::DateTime:
        return Variant(DateTime(std::get<double>(c)));
    }
    return Variant::null();
}

// The AsString read: null gives an empty text, a blob decodes as Windows-1252, a Boolean gives
// "True" or "False", and numbers and dates go through the formatting functions.
QString cellToText(const FieldDef &f, const DataCell &c)
{
    if (std::holds_alternative<std::monostate>(c))
        return {};
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
        return std::get<QString>(c);
    case FieldKind::Blob:
        return DecodeAnsi(std::get<QByteArray>(c));
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return QString::number(std::get<qint64>(c));
    case FieldKind::Boolean:
        return std::get<qint64>(c) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Float:
        return FloatToStr(std::get<double>(c));
    case FieldKind::Bcd:
        return BcdToStr(Bcd(std::get<qint64>(c), f.scale));
    case FieldKind::Date:
        return DateToStr(DateTime(std::get<double>(c)));
    case FieldKind::DateTime:
        return DateTimeToStr(DateTime(std::get<double>(c)));
    }
    return {};
}

// Upper-cases only the ASCII letters a to z; any other character, accented letters included, stays
// as it is.
QString upperAZ(QString s)
{
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// The filter forms the program uses: Upper(Field)='TEXT' and Field='TEXT'.
struct FilterExpr {
    bool upper = false;
    QString field;
    QString literal;
};

// Parses the two filter forms; names may stand in brackets, and a quote inside the literal is
// doubled. "Upper([Name]) = 'O''BRIEN'" gives upper true, field Name and literal O'BRIEN. Any
// other form raises EDatabaseError.
std::optional<FilterExpr> parseFilter(const QString &text)
{
    qsizetype p = 0;
    auto bad = [&]() -> void { dbError(QStringLiteral("Invalid filter expression: %1").arg(text)); };
    auto skip = [&] {
        while (p < text.size() && text[p].isSpace())
            ++p;
    };
    auto ident = [&] {
        skip();
        QString name;
        // A bracketed name may hold spaces and other signs; it runs to the first ']' and is
        // trimmed.
        if (p < text.size() && text[p] == u'[') {
            const qsizetype end = text.indexOf(u']', p + 1);
            if (end < 0)
                bad();
            name = text.mid(p + 1, end - p - 1).trimmed();
            p = end + 1;
        } else {
            const qsizetype start = p;
            // An unbracketed name is a run of letters, digits and underscores.
            while (p < text.size() && (text[p].isLetterOrNumber() || text[p] == u'_'))
                ++p;
            name = text.mid(start, p - start);
        }
        if (name.isEmpty())
            bad();
        return name;
    };
    auto expect = [&](QChar c) {
        skip();
        if (p >= text.size() || text[p] != c)
            bad();
        ++p;
    };

    skip();
    // A blank expression means no filter at all.
    if (p == text.size())
        return std::nullopt;
    FilterExpr e;
    QString first = ident();
    skip();
    // A '(' after the first name makes it a function call, and Upper, in any case, is the only one
    // accepted.
    if (p < text.size() && text[p] == u'(') {
        if (first.compare(u"Upper", Qt::CaseInsensitive) != 0)
            bad();
        ++p;
        e.upper = true;
        e.field = ident();
        expect(u')');
    } else {
        e.field = first;
    }
    expect(u'=');
    expect(u'\'');
    for (;;) {
        if (p >= text.size())
            bad();
        // Two quotes in a row stand for one quote. A single quote ends the literal, and text that
        // runs out first is an error.
        if (text[p] == u'\'') {
            if (p + 1 < text.size() && text[p + 1] == u'\'') {
                e.literal += u'\'';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        e.literal += text[p++];
    }
    // Only spaces may follow the literal.
    skip();
    if (p != text.size())
        bad();
    return e;
}

} // namespace

// =====================================================================

struct ClientDataSet::Impl {
    explicit Impl(ClientDataSet *owner) : q(owner) {}

    ClientDataSet *q;

    // structure
    std::vector<std::unique_ptr<Field>> fields;
    // Case-folded field name to its index in fields.
    QHash<QString, int> byName;
    bool active = false;
    DataSetState state = DataSetState::Inactive;

    // Rows, sorted by (key fields, seq). Rows appended while controls are
    // disabled wait in `pending` and are merged in when an order is needed.
    RowPool pool;
    // Every settled row of the table, sorted by rowLess; views, link ranges and the group index
    // are all positions in this vector.
    std::vector<Row *> order;
    // Rows appended during a quiet load that could not go straight onto the end of order; settle()
    // sorts and merges them.
    std::vector<Row *> pending;
    // GroupIndex compares this with its own version to know whether its ranges still hold.
    quint64 orderVersion = 0;   // counts every change of `order`

    // The rows that holdRows() set aside, until they are released or put back.
    struct HeldRows {
        // The set-aside pool keeps the rows alive; the held order and pending still point into it.
        RowPool pool;
        std::vector<Row *> order;
        std::vector<Row *> pending;
        std::vector<int> keyFields;   // the order they are sorted in
        // The sequence counter of the held rows, so rows inserted after restoring keep record
        // order.
        quint64 nextSeq = SeqStep;
        // The cursor row when the rows were held; restoring puts the cursor back on it.
        Row *curRow = nullptr;
        // Whether anything is held; restoreHeldRows() does nothing without it.
        bool any = false;
    } held;

    // The lines of each master key as a range of `order`, so that a master
    // move costs one hash lookup whatever the number of lines. Built once the
    // order has stayed the same for a while; until then moves binary-search.
    struct GroupIndex {
        // Master key to [first, last) in order. Keys with a null are left out, so they find no
        // lines.
        std::unordered_map<std::vector<DataCell>, std::pair<std::size_t, std::size_t>, KeyHash, KeyEqual> ranges;
        // The orderVersion the ranges were built for; all ones means never built.
        quint64 version = ~quint64(0);
        // Number of key cells the ranges were built with; a different link width makes linkedRange
        // search again.
        std::size_t width = 0;
        // Searches made since order last changed; reset when searchedVersion falls behind
        // orderVersion.
        quint64 searchesSinceChange = 0;
        quint64 searchedVersion = ~quint64(0);
    } groups;
    // Next seq for a row added at the end of record order, a multiple of SeqStep.
    quint64 nextSeq = SeqStep;

    // The index as the caller wrote it, kept while closed and resolved on open.
    QString indexNames;
    // The index resolved to field positions.
    std::vector<int> indexFields;
    // The fields order is actually sorted by: the index, or the link's detail fields when the
    // index is shorter than the link.
    std::vector<int> keyFields;

    // The filter as written and as parsed; it applies only while filtered is set and a field is
    // resolved.
    QString filterText;
    std::optional<FilterExpr> filterExpr;
    bool filtered = false;
    // Resolved on open and on each filter change; -1 while no filter is in force.
    int filterField = -1;
    // For a plain comparison on a non-text field, the literal converted to the field's stored
    // form, so Qty='5' on an Integer field compares against qint64 5.
    DataCell filterLiteral;

    // master-detail
    QPointer<DataSource> masterSource;
    // The table this one follows; it lists this one among its details.
    ClientDataSet *master = nullptr;
    // Tables that follow this one; each gets masterMoved() when the cursor or buffer here changes.
    std::vector<ClientDataSet *> details;
    QMetaObject::Connection sourceChanged, sourceGone;
    // The master field names, ';'-separated; empty means no link even with a master.
    QString masterNames;
    // Positions of the link fields in the master and here, pair by pair.
    std::vector<int> masterIdx;
    std::vector<int> detailIdx;
    // False while a link name is missing from either table; then the detail shows no rows.
    bool linkResolved = false;
    // The master's current key in this table's field kinds, and whether there is one.
    bool linkKeyValid = false;
    std::vector<DataCell> linkKey;

    // visible rows: order[lo, hi) or, with a filter, `list`
    bool viewDirty = false;
    bool listMode = false;
    // The visible slice of order, or the filtered rows in list; count is the number visible.
    std::size_t lo = 0, hi = 0;
    std::vector<Row *> list;
    int count = 0;

    // cursor; curRow is authoritative, cur is its visible position
    Row *curRow = nullptr;
    int cur = -1;
    // bof and eof as the last move left them; both are true on an empty view.
    bool bof = true, eof = true;

    // record buffer of edit/insert
    std::vector<DataCell> buffer;
    // The row being edited, which post() writes back.
    Row *editRow = nullptr;
    // The cursor row when an insert started, where cancel() returns.
    Row *rowBeforeInsert = nullptr;
    // The row an insert goes before, or null to append.
    Row *insertBefore = nullptr;
    // Set by field writes; checkBrowseMode() posts when it is set and cancels otherwise.
    bool modified = false;

    // Nested disableControls() calls; while above zero no change signal is sent.
    int disableCount = 0;

    // ------------------------------------------------------------ helpers
    bool quiet() const { return disableCount > 0; }
    // Field definition by position, with no bounds check.
    const FieldDef &def(int i) const { return fields[std::size_t(i)]->m_def; }

    void requireActive() const
    {
        if (!active)
            dbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    bool editing() const { return state == DataSetState::Edit || state == DataSetState::Insert; }

    void requireEditing() const
    {
        requireActive();
        if (!editing())
            dbError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    // A link needs both a master and field names; its fields may still be unresolved.
    bool linkInForce() const { return master != nullptr && !masterNames.isEmpty(); }
    // The filter must be switched on, parsed and resolved to a field.
    bool filterActive() const { return filtered && filterExpr.has_value() && filterField >= 0; }

    // Copies of the field definitions, for name resolution and the packet writer.
    std::vector<FieldDef> defs() const
    {
        std::vector<FieldDef> out;
        out.reserve(fields.size());
        for (const auto &f : fields)
            out.push_back(f->m_def);
        return out;
    }

    // Orders by the key fields in turn, then by seq, which stands for record order where the keys
    // tie.
    bool rowLess(const Row *a, const Row *b) const
    {
        for (int f : keyFields) {
            const int c = compareCells(a->cells[std::size_t(f)], b->cells[std::size_t(f)]);
            if (c != 0)
                return c < 0;
        }
        return a->seq < b->seq;
    }

    // Compares r's first key.size() key fields with key; while the link is resolved, its detail
    // fields lead keyFields, so this matches a master key.
    int keyCompare(const Row *r, const std::vector<DataCell> &key) const
    {
        for (std::size_t i = 0; i < key.size(); ++i) {
            const int c = compareCells(r->cells[std::size_t(keyFields[i])], key[i]);
            if (c != 0)
                return c;
        }
        return 0;
    }

    // Visible row i: a list entry when filtered, else an offset into the slice of order.
    Row *at(int i) const { return listMode ? list[std::size_t(i)] : order[lo + std::size_t(i)]; }

    // Finds r in the settled order by binary search; r's key cells must still be those it was
    // sorted with.
    std::vector<Row *>::iterator orderPos(const Row *r)
    {
        return std::lower_bound(order.begin(), order.end(), r,
                                [this](const Row *a, const Row *b) { return rowLess(a, b); });
    }

    // Visible position of a row, or -1.
    int locate(const Row *r) const
    {
        // Returns -1 for null and for a row the filter or the link hides.
        if (!r)
            return -1;
        if (listMode) {
            auto it = std::lower_bound(list.begin(), list.end(), r,
                                       [this](const Row *a, const Row *b) { return rowLess(a, b); });
            return it != list.end() && *it == r ? int(it - list.begin()) : -1;
        }
        auto first = order.begin() + std::ptrdiff_t(lo), last = order.begin() + std::ptrdiff_t(hi);
        auto it = std::lower_bound(first, last, r, [this](const Row *a, const Row *b) { return rowLess(a, b); });
        return it != last && *it == r ? int(it - first) : -1;
    }

    // Number of visible rows that sort before r.
    int lowerPos(const Row *r) const
    {
        // Where r would stand among the visible rows; placeCursor uses it for a row that is not
        // visible.
        if (listMode)
            return int(std::lower_bound(list.begin(), list.end(), r,
                                        [this](const Row *a, const Row *b) { return rowLess(a, b); })
                       - list.begin());
        auto first = order.begin() + std::ptrdiff_t(lo), last = order.begin() + std::ptrdiff_t(hi);
        return int(std::lower_bound(first, last, r, [this](const Row *a, const Row *b) { return rowLess(a, b); })
                   - first);
    }

    // Sorts pending and appends it to order. When the first pending row sorts after the last
    // settled one, the merge is skipped.
    void settle()
    {
        if (pending.empty())
            return;
        auto less = [this](const Row *a, const Row *b) { return rowLess(a, b); };
        std::sort(pending.begin(), pending.end(), less);
        const std::size_t mid = order.size();
        const bool inOrder = order.empty() || less(order.back(), pending.front());
        ++orderVersion;
        order.reserve(order.size() + pending.size());
        order.insert(order.end(), pending.begin(), pending.end());
        pending.clear();
        if (!inOrder)
            std::inplace_merge(order.begin(), order.begin() + std::ptrdiff_t(mid), order.end(), less);
    }

    // Tests a row in one of three ways. Upper(Field) compares the field's text, ASCII letters
    // upper-cased, with the literal as written; Field on a String or Memo compares the text; any
    // other Field compares stored values with filterLiteral.
    bool passes(const Row *r) const
    {
        const DataCell &c = r->cells[std::size_t(filterField)];
        const FieldDef &f = def(filterField);
        if (filterExpr->upper)
            return upperAZ(cellToText(f, c)) == filterExpr->literal;
        if (isTextKind(f.kind))
            return cellToText(f, c) == filterExpr->literal;
        return compareCells(c, filterLiteral) == 0;
    }

    // Binary-searches the first line of linkKey, then doubles a step while the line that far on
    // still matches, and ends with a binary search between the last two steps. With five matching
    // lines, first[1], first[2] and first[4] match and first[8] does not, so the end is sought in
    // [first+4, first+8) and found at first+5. A key with no line gives an empty range.
    std::pair<std::size_t, std::size_t> searchRange() const
    {
        auto first = std::lower_bound(order.begin(), order.end(), linkKey,
                              [this](const Row *r, const std::vector<DataCell> &k) {
                          return keyCompare(r, k) < 0;
                              });
        // A document has few lines: find their end by galloping from
        // the first, which stays near it in memory.
        std::size_t step = 1;
        const std::size_t left = std::size_t(order.end() - first);
        while (step < left && keyCompare(first[std::ptrdiff_t(step)], linkKey) == 0)
            step *= 2;
        auto last = std::upper_bound(first + std::ptrdiff_t(step / 2), first + std::ptrdiff_t(std::min(step, left)),
                             linkKey, [this](const std::vector<DataCell> &k, const Row *r) {
                         return keyCompare(r, k) > 0;
                             });
        return {std::size_t(first - order.begin()), std::size_t(last - order.begin())};
    }

    // The range of the lines of linkKey in `order` (settled).
    std::pair<std::size_t, std::size_t> linkedRange()
    {
        // Answers from the group index while it was built for this order and key width. Otherwise
        // it searches, and builds the index once enough searches have been made on an unchanged
        // order.
        GroupIndex &g = groups;
        if (g.version == orderVersion && g.width == linkKey.size()) {
            const auto it = g.ranges.find(linkKey);
            return it == g.ranges.end() ? std::pair<std::size_t, std::size_t>(0, 0) : it->second;
        }
        // A change of order starts the count again. With 100000 rows the threshold is max(8,
        // 100000 / 256) = 390 searches before building.
        if (g.searchedVersion != orderVersion) {
            g.searchedVersion = orderVersion;
            g.searchesSinceChange = 0;
        }
        // Building costs a pass over the lines: worth it once that many
        // searches would have cost about as much.
        if (++g.searchesSinceChange < std::max<quint64>(8, order.size() / 256))
            return searchRange();
        // After buildGroups() the versions match, so the call below answers from the map at once.
        buildGroups();
        return linkedRange();
    }

    // One pass over the settled order, grouping runs of rows whose first width key fields are
    // equal; each run's [i, j) goes into the map.
    void buildGroups()
    {
        GroupIndex &g = groups;
        const std::size_t width = linkKey.size();
        g.ranges.clear();
        std::size_t i = 0;
        std::vector<DataCell> key(width);
        while (i < order.size()) {
            bool hasNull = false;
            for (std::size_t k = 0; k < width; ++k) {
                key[k] = order[i]->cells[std::size_t(keyFields[k])];
                hasNull = hasNull || std::holds_alternative<std::monostate>(key[k]);
            }
            std::size_t j = i + 1;
            while (j < order.size() && keyCompare(order[j], key) == 0)
                ++j;
            // A master key with a null selects no line, as computeLinkKey refuses it, so such runs
            // are not stored.
            if (!hasNull)
                g.ranges.emplace(key, std::pair<std::size_t, std::size_t>(i, j));
            i = j;
        }
        g.version = orderVersion;
        g.width = width;
    }

    // Settles pending rows and picks the slice of order: all rows, the link's range, or nothing
    // when the link has no valid key or unresolved fields. It then filters that slice into list
    // when a filter is in force.
    void rebuildView()
    {
        settle();
        if (linkInForce()) {
            if (!linkKeyValid || !linkResolved) {
                lo = hi = 0;
            } else {
                const auto range = linkedRange();
                lo = range.first;
                hi = range.second;
            }
        } else {
            lo = 0;
            hi = order.size();
        }
        listMode = filterActive();
        if (listMode) {
            list.clear();
            for (std::size_t i = lo; i < hi; ++i)
                if (passes(order[i]))
                    list.push_back(order[i]);
            count = int(list.size());
        } else {
            list.clear();
            count = int(hi - lo);
        }
        viewDirty = false;
    }

    // Puts the cursor on r, or where r would be when it is not visible.
    void placeCursor(const Row *r)
    {
        // Finds r among the visible rows; if r is hidden, the cursor takes the place r would sort
        // into, at most the last row. With count 5 and a hidden row that would sort at 7, the
        // cursor goes to min(7, 4) = 4; with no row given it goes to 0, and on an empty view to
        // -1.
        int i = locate(r);
        if (i < 0 && r)
            i = std::min(lowerPos(r), count - 1);
        if (i < 0 && count > 0)
            i = 0;
        cur = i;
        curRow = cur >= 0 ? at(cur) : nullptr;
    }

    // Called by every reader of positions, so a deferred rebuild happens before a position is
    // used.
    void ensureView()
    {
        if (viewDirty) {
            rebuildView();
            placeCursor(curRow);
        }
    }

    // Cursor to the first visible row with bof set; eof only when there is no row.
    void cursorToFirst()
    {
        cur = count > 0 ? 0 : -1;
        curRow = cur >= 0 ? at(cur) : nullptr;
        bof = true;
        eof = count == 0;
    }

    // Field reads go through here: null when closed, the buffer while editing or inserting (so
    // typed but unposted values are seen), else the current row.
    const DataCell &currentCell(int i) const
    {
        if (!active)
            return NullCell;
        if (editing())
            return buffer[std::size_t(i)];
        return curRow ? curRow->cells[std::size_t(i)] : NullCell;
    }

    // ------------------------------------------------------------ signals
    void emitReset()
    {
        // Every emit helper is silent while controls are disabled; enableControls() makes up for
        // it with one dataReset.
        if (!quiet())
            emit q->dataReset();
    }
    void emitCurrent()
    {
        if (!quiet())
            emit q->currentChanged(state == DataSetState::Insert ? -1 : cur);
    }
    void emitState()
    {
        if (!quiet())
            emit q->stateChanged(state);
    }
    void emitRowChanged(int row)
    {
        if (!quiet() && row >= 0)
            emit q->rowChanged(row);
    }
    void emitInserted(int row)
    {
        if (!quiet() && row >= 0)
            emit q->rowsInserted(row, row);
    }
    void emitRemoved(int row)
    {
        if (!quiet() && row >= 0)
            emit q->rowsRemoved(row, row);
    }
    // afterScroll runs even while controls are disabled.
    void scrolled()
    {
        if (q->afterScroll)
            q->afterScroll(*q);
    }

    // A field write into the record buffer; the caller checked the state.
    void storeCell(int index, DataCell c)
    {
        // Stores a field write. In Edit the current row is repainted, and details are told so that
        // a link on this field follows the typed value at once.
        buffer[std::size_t(index)] = std::move(c);
        modified = true;
        if (state == DataSetState::Edit)
            emitRowChanged(cur);
        notifyDetails();
    }

    void notifyDetails()
    {
        if (details.empty())
            return;
        const std::vector<ClientDataSet *> copy = details;   // a detail may unlink itself
        for (ClientDataSet *detail : copy)
            detail->d->masterMoved();
    }

    void notifyDetailsStructure()
    {
        // Details resolve their link fields again, for when this table's fields may have changed.
        const std::vector<ClientDataSet *> copy = details;
        for (ClientDataSet *detail : copy)
            detail->d->relink();
    }

    // ------------------------------------------------------------ structure
    std::vector<int> resolveNames(const QString &names, const std::vector<FieldDef> &defsIn) const
    {
        // Resolves a ';' list against definitions, without case, in the order given; any unknown
        // name raises, and an empty list gives no fields.
        std::vector<int> out;
        for (const QString &n : splitNames(names)) {
            int found = -1;
            for (std::size_t i = 0; i < defsIn.size() && found < 0; ++i)
                if (defsIn[i].name.compare(n, Qt::CaseInsensitive) == 0)
                    found = int(i);
            if (found < 0)
                dbError(QStringLiteral("Field '%1' not found").arg(n));
            out.push_back(found);
        }
        return out;
    }

    // When the index does not cover the link, the rows are sorted by the detail link fields so
    // that the lines of one master key lie together.
    std::vector<int> wantedKeyFields() const
    {
        if (linkInForce() && linkResolved && indexFields.size() < detailIdx.size())
            return detailIdx;
        return indexFields;
    }

    // Re-sorts order only when the wanted key fields differ, and marks the view dirty since
    // positions change.
    void applyKeyFields()
    {
        const std::vector<int> wanted = wantedKeyFields();
        if (wanted == keyFields)
            return;
        settle();
        keyFields = wanted;
        std::sort(order.begin(), order.end(), [this](const Row *a, const Row *b) { return rowLess(a, b); });
        ++orderVersion;
        viewDirty = true;
    }

    // Fills field and literal only, touching no state, so callers resolve first and apply only if
    // nothing was raised. An unknown field raises, and so does a literal the field cannot hold, as
    // textToCell decides.
    void resolveFilter(const std::optional<FilterExpr> &expr, const std::vector<FieldDef> &defsIn, int *field,
                       DataCell *literal) const
    {
        *field = -1;
        *literal = DataCell();
        if (!expr)
            return;
        const std::vector<int> f = resolveNames(expr->field, defsIn);
        if (f.size() != 1)
            dbError(QStringLiteral("Field '%1' not found").arg(expr->field));
        *field = f[0];
        if (!expr->upper && !isTextKind(defsIn[std::size_t(f[0])].kind))
            *literal = textToCell(defsIn[std::size_t(f[0])], expr->literal);
    }

    // ------------------------------------------------------------ link
    bool createsCycle(ClientDataSet *candidate) const
    {
        // Walks the master chain from the candidate; reaching this table, or taking more than 1000
        // steps, counts as a cycle.
        int steps = 0;
        for (ClientDataSet *m = candidate; m; m = m->d->master) {
            if (m == q || ++steps > 1000)
                return true;
        }
        return false;
    }

    struct LinkFields {
        std::vector<int> masterIdx, detailIdx;
        bool resolved = false;
    };

    // The link's fields in the master and here. With `strict`, a name missing
    // from an open table raises; otherwise the link stays unresolved.
    LinkFields linkFieldsFor(ClientDataSet *m, const QString &names, bool strict) const
    {
        // Master names are looked up in the master. The detail side is the first N index fields
        // when the index has at least N, else the same names looked up here. An unresolved result
        // has resolved false and no positions.
        LinkFields out;
        if (!m || names.isEmpty())
            return out;
        const QStringList list = splitNames(names);
        for (const QString &n : list) {
            Field *f = m->findField(n);
            if (!f) {
                if (strict && m->active())
                    dbError(QStringLiteral("Field '%1' not found").arg(n));
                return {};
            }
            out.masterIdx.push_back(f->index());
        }
        // Example: master field "Number" with the index "Doc;Line" here links the master's Number
        // to Doc, whatever the names.
        if (indexFields.size() >= out.masterIdx.size()) {
            out.detailIdx.assign(indexFields.begin(), indexFields.begin() + std::ptrdiff_t(out.masterIdx.size()));
        } else {
            for (const QString &n : list) {
                Field *f = q->findField(n);
                if (!f) {
                    if (strict && active)
                        dbError(QStringLiteral("Field '%1' not found").arg(n));
                    return {};
                }
                out.detailIdx.push_back(f->index());
            }
        }
        out.resolved = true;
        return out;
    }

    // Non-strict: a missing name leaves the link unresolved rather than raising.
    void resolveLinkFields()
    {
        LinkFields lf = linkFieldsFor(master, masterNames, false);
        masterIdx = std::move(lf.masterIdx);
        detailIdx = std::move(lf.detailIdx);
        linkResolved = lf.resolved;
    }

    // The master's current key in the detail fields' kinds; false when the
    // master has no current record or the key cannot match any line.
    bool computeLinkKey(std::vector<DataCell> &key) const
    {
        // Builds the key from the master's current cells, its buffer included, in this table's
        // field kinds.
        if (!linkResolved || !master || !master->d->active)
            return false;
        Impl *m = master->d.get();
        if (!m->editing() && !m->curRow)
            return false;
        key.clear();
        for (std::size_t i = 0; i < masterIdx.size(); ++i) {
            const DataCell &mc = m->currentCell(masterIdx[i]);
            const FieldDef &mf = m->def(masterIdx[i]);
            const FieldDef &df = def(detailIdx[i]);
            if (std::holds_alternative<std::monostate>(mc))
                return false;
            // The same kind, with the same scale for a Bcd, copies the stored cell. A String
            // longer than the detail field can never equal a stored value, which is cut to size.
            if (mf.kind == df.kind && (df.kind != FieldKind::Bcd || mf.scale == df.scale)) {
                if (df.kind == FieldKind::String && std::get<QString>(mc).size() > df.size)
                    return false;
                key.push_back(mc);
                continue;
            }
            // Other kinds convert through a Variant, as a field write would.
            try {
                DataCell c = variantToCell(df, cellToVariant(mf, mc));
                if (std::holds_alternative<std::monostate>(c))
                    return false;
                key.push_back(std::move(c));
            } catch (const Exception &) {
                // A master value that no detail value can equal selects no line.
                return false;
            }
        }
        return true;
    }

    // Recomputes the link key; unless forced, nothing happens while its validity and value are
    // unchanged. On a change a pending edit is posted or cancelled, the view is rebuilt, the
    // cursor goes to the first line, and the details follow in turn.
    void refreshLink(bool force)
    {
        if (!active)
            return;
        std::vector<DataCell> key;
        const bool valid = linkInForce() && computeLinkKey(key);
        if (!force && valid == linkKeyValid && (!valid || KeyEqual()(key, linkKey)))
            return;
        if (editing())
            q->checkBrowseMode();
        linkKey = std::move(key);
        linkKeyValid = valid;
        rebuildView();
        cursorToFirst();
        emitReset();
        notifyDetails();
        scrolled();
    }

    // Called by the master after its cursor moves or its buffer changes.
    void masterMoved()
    {
        if (linkInForce())
            refreshLink(false);
    }

    // The source's table, or null when it would close a cycle; with strict that case raises
    // instead.
    ClientDataSet *candidateMaster(bool strict) const
    {
        ClientDataSet *m = masterSource ? masterSource->dataSet() : nullptr;
        if (m && createsCycle(m)) {
            if (strict)
                dbError(QStringLiteral("Circular datalinks are not allowed"));
            return nullptr;
        }
        return m;
    }

    // Follows the master source and master fields as they are now.
    void relink()
    {
        // Moves this table from the old master's details to the new one's, then resolves the
        // fields and, when open, re-sorts and refreshes with force.
        ClientDataSet *m = candidateMaster(false);
        if (m != master) {
            detachFromMaster();
            master = m;
            if (master)
                master->d->details.push_back(q);
        }
        resolveLinkFields();
        if (!active)
            return;
        applyKeyFields();
        refreshLink(true);
    }

    // Follows a master change that a signal or a destructor reports: no
    // handler runs and a pending edit stays pending, so nothing can throw
    // through Qt's signal delivery or out of a destructor.
    void relinkQuietly(ClientDataSet *m) noexcept
    {
        if (m != master) {
            detachFromMaster();
            master = m;
            if (master)
                master->d->details.push_back(q);
        }
        resolveLinkFields();
        linkKeyValid = false;
        if (!active)
            return;
        // The cursor row is kept only while editing, since the buffer still belongs to it;
        // otherwise the cursor goes to the first line.
        Row *current = editing() ? curRow : nullptr;
        applyKeyFields();
        // The key is computed straight into linkKey, without refreshLink's step that posts or
        // cancels.
        linkKeyValid = linkInForce() && computeLinkKey(linkKey);
        rebuildView();
        if (current) {
            placeCursor(current);
        } else {
            cursorToFirst();
        }
        emitReset();
    }

    void detachFromMaster()
    {
        if (master) {
            auto &ds = master->d->details;
            ds.erase(std::remove(ds.begin(), ds.end(), q), ds.end());
            master = nullptr;
        }
    }

    // ------------------------------------------------------------ rows
    void takeBuffer(Row *r)
    {
        // Moves the buffer's cells into the row; dropBuffer() then clears the moved-from buffer.
        for (std::size_t i = 0; i < buffer.size(); ++i)
            r->cells[i] = std::move(buffer[i]);
    }

    // A table emptied, closed or given other fields has nothing to put back.
    void clearRows()
    {
        releaseHeld();
        resetRows();
    }

    // Frees the held pool and gives the held vectors' memory back by swapping them with empty
    // ones.
    void releaseHeld()
    {
        HeldRows &h = held;
        h.pool.clear();
        std::vector<Row *>().swap(h.order);
        std::vector<Row *>().swap(h.pending);
        h.curRow = nullptr;
        h.any = false;
    }

    // Empties the table and the view. The pool takes the current field count as its width, so rows
    // made later fit the current fields.
    void resetRows()
    {
        order.clear();
        pending.clear();
        // Bumped so the group index is seen as stale.
        ++orderVersion;
        pool.reset(fields.size());
        nextSeq = SeqStep;
        list.clear();
        lo = hi = 0;
        count = 0;
        curRow = nullptr;
        cur = -1;
        bof = eof = true;
        viewDirty = false;
    }

    // Leaves Edit or Insert for Browse; on a closed table the state is left as it is.
    void dropBuffer()
    {
        buffer.clear();
        editRow = nullptr;
        rowBeforeInsert = nullptr;
        insertBefore = nullptr;
        modified = false;
        if (active)
            state = DataSetState::Browse;
    }

    // Appends and keyed inserts take the next seq, which places the row last in record order. An
    // unkeyed insert before a row takes the midpoint between that row's seq and its predecessor's.
    quint64 seqForInsert()
    {
        if (!keyFields.empty() || !insertBefore) {
            const quint64 s = nextSeq;
            nextSeq += SeqStep;
            return s;
        }
        // Without an index the order is the record order: take a number
        // between the row we insert before and its predecessor.
        settle();
        auto pos = orderPos(insertBefore);
        const std::size_t i = std::size_t(pos - order.begin());
        quint64 low = i > 0 ? order[i - 1]->seq : 0;
        quint64 high = insertBefore->seq;
        // No number is left between the two: every row is renumbered as 1, 2, 3, … times SeqStep
        // in its order, which here is record order, and the neighbours are read again.
        if (high - low < 2) {
            for (std::size_t j = 0; j < order.size(); ++j)
                order[j]->seq = (j + 1) * SeqStep;
            nextSeq = (order.size() + 1) * SeqStep;
            low = i > 0 ? order[i - 1]->seq : 0;
            high = insertBefore->seq;
        }
        // With neighbours at 65536 and 131072 the new row gets 98304. Each further insert before
        // the newest row halves the gap, and the seventeenth finds a gap of 1 and renumbers.
        return low + (high - low) / 2;
    }

    void postInsert()
    {
        // The seq is taken before make(), as seqForInsert() may settle and renumber the rows.
        const quint64 seq = seqForInsert();
        Row *r = pool.make();
        r->seq = seq;
        takeBuffer(r);
        dropBuffer();
        bof = eof = false;

        if (quiet() && !linkInForce() && !(filtered && filterExpr)) {
            // Loading: every row is visible and nobody watches; place it
            // when an order is next needed.
            if (pending.empty() && (order.empty() || rowLess(order.back(), r)))
                order.push_back(r);
            else
                pending.push_back(r);
            // cur is left stale; viewDirty makes the next reader rebuild and place the cursor on
            // r.
            ++orderVersion;
            curRow = r;
            viewDirty = true;
            return;
        }
        // Otherwise the row goes straight to its sorted place and the view is rebuilt at once.
        settle();
        order.insert(orderPos(r), r);
        ++orderVersion;
        rebuildView();
        // The new row may be hidden by the filter or fall outside the link range; then the cursor
        // goes to where it would sort.
        const int vis = locate(r);
        if (vis >= 0) {
            cur = vis;
            curRow = r;
            emitInserted(vis);
        } else {
            placeCursor(r);
        }
        emitCurrent();
    }

    // Writes the buffer back to the edited row. A change of any key field moves the row: it is
    // erased from order while its cells still match its old place, since orderPos searches by
    // them, and it is reinserted after the buffer is taken.
    void postEdit()
    {
        Row *r = editRow;
        bool keyChanged = false;
        for (int f : keyFields)
            keyChanged = keyChanged || compareCells(r->cells[std::size_t(f)], buffer[std::size_t(f)]) != 0;
        const int oldVis = locate(r);
        if (keyChanged) {
            settle();
            order.erase(orderPos(r));
            takeBuffer(r);
            order.insert(orderPos(r), r);
            ++orderVersion;
        } else {
            takeBuffer(r);
        }
        dropBuffer();
        // Without a move or a filter the row keeps its place, so repainting it is enough.
        if (!keyChanged && !listMode) {
            emitRowChanged(oldVis);
            return;
        }
        rebuildView();
        const int vis = locate(r);
        // A row in the same place is repainted. A row now hidden is removed, and the cursor stays
        // at the same position, at most the last row; a moved row resets the views with the cursor
        // on it.
        if (vis == oldVis) {
            emitRowChanged(vis);
        } else if (vis < 0) {
            emitRemoved(oldVis);
            cur = count > 0 ? std::min(oldVis, count - 1) : -1;
            curRow = cur >= 0 ? at(cur) : nullptr;
            emitCurrent();
        } else {
            cur = vis;
            curRow = r;
            emitReset();
        }
    }

    // A pending edit is posted or cancelled first; a beforeInsert handler that raises then stops
    // the insert before the buffer exists.
    void startInsert(bool append)
    {
        requireActive();
        q->checkBrowseMode();
        if (q->beforeInsert)
            q->beforeInsert(*q);
        rowBeforeInsert = curRow;
        insertBefore = append ? nullptr : curRow;
        buffer.assign(fields.size(), DataCell());
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!fields[i]->m_def.defaultValue.isEmpty())
                buffer[i] = variantToCell(fields[i]->m_def, fields[i]->m_def.defaultValue);
        // A new line takes the master's current key, so it belongs to the master's record.
        if (linkInForce() && linkKeyValid)
            for (std::size_t i = 0; i < detailIdx.size(); ++i)
                buffer[std::size_t(detailIdx[i])] = linkKey[i];
        state = DataSetState::Insert;
        // If onNewRecord raises, the buffer is dropped and the table stays in Browse.
        try {
            if (q->onNewRecord)
                q->onNewRecord(*q);
        } catch (...) {
            dropBuffer();
            throw;
        }
        // Values set by defaults or onNewRecord do not count as changes: if no field is written
        // afterwards, checkBrowseMode() cancels this insert rather than posting it.
        modified = false;
        emitCurrent();
        emitState();
        notifyDetails();
        scrolled();
    }

    // currentChanged goes out only when the position or the row changed, details follow only on a
    // change of row, and afterScroll runs on every move.
    void moveTo(int to, bool newBof, bool newEof)
    {
        const Row *old = curRow;
        const int oldCur = cur;
        cur = to;
        curRow = to >= 0 ? at(to) : nullptr;
        bof = newBof;
        eof = newEof;
        if (cur != oldCur || curRow != old)
            emitCurrent();
        if (curRow != old)
            notifyDetails();
        scrolled();
    }

    // Opens with the current fields and rows, cursor on the first row.
    void openView()
    {
        // Shared by open() and setData(). The rows are empty or in packet order, so they are
        // sorted only when a key applies.
        active = true;
        state = DataSetState::Browse;
        resolveLinkFields();
        keyFields = wantedKeyFields();
        if (!keyFields.empty())
            std::sort(order.begin(), order.end(),
                      [this](const Row *a, const Row *b) { return rowLess(a, b); });
        ++orderVersion;
        linkKeyValid = linkInForce() && computeLinkKey(linkKey);
        rebuildView();
        cursorToFirst();
    }
};

// =====================================================================
// Field

Variant Field::value() const
{
    // Reads see the buffer while editing, and null when the table is closed.
    return cellToVariant(m_def, m_ds->d->currentCell(m_index));
}

// Writes need Edit or Insert; the conversion raises before anything is stored.
void Field::setValue(const Variant &v)
{
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, variantToCell(m_def, v));
}

// Stores an empty string, as distinct from the null that setAsString("") stores.
void Field::setEmptyText()
{
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    if (!isTextKind(m_def.kind))
        dbError(QStringLiteral("Field '%1' does not hold text").arg(m_def.name));
    d->storeCell(m_index, DataCell(std::in_place_type<QString>));
}

bool Field::isNull() const
{
    return std::holds_alternative<std::monostate>(m_ds->d->currentCell(m_index));
}

QString Field::asString() const
{
    return cellToText(m_def, m_ds->d->currentCell(m_index));
}

// The typed writes below store as setValue() of the same value would, without
// making a Variant of it first.
void Field::setAsString(const QString &s)
{
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, textToCell(m_def, s));
}

// A null reads as 0. A Float cell is returned as stored; other kinds convert through a Variant.
double Field::asFloat() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return 0.0;
    if (m_def.kind == FieldKind::Float)
        return std::get<double>(c);
    return cellToVariant(m_def, c).toDouble();
}

// A Bcd field goes through Bcd::fromDouble at the field's scale and the range check; other
// non-Float kinds take setValue()'s path.
void Field::setAsFloat(double v)
{
    if (m_def.kind != FieldKind::Bcd && m_def.kind != FieldKind::Float) {
        setValue(Variant(v));
        return;
    }
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, m_def.kind == FieldKind::Float ? DataCell(v) : bcdCell(m_def, Bcd::fromDouble(v, m_def.scale)));
}

// A null reads as 0; a kind other than an integer converts through a Variant and may raise.
int Field::asInteger() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return 0;
    if (m_def.kind == FieldKind::SmallInt || m_def.kind == FieldKind::Integer)
        return int(std::get<qint64>(c));
    return cellToVariant(m_def, c).toInt();
}

void Field::setAsInteger(int i)
{
    setValue(Variant(i));
}

// A null reads as false.
bool Field::asBoolean() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return false;
    if (m_def.kind == FieldKind::Boolean)
        return std::get<qint64>(c) != 0;
    return cellToVariant(m_def, c).toBool();
}

void Field::setAsBoolean(bool b)
{
    setValue(Variant(b));
}

// A Bcd converts from its stored integer straight to Currency; a null reads as zero.
Currency Field::asCurrency() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return Currency();
    if (m_def.kind == FieldKind::Bcd)
        return Bcd(std::get<qint64>(c), m_def.scale).toCurrency();
    return cellToVariant(m_def, c).toCurrency();
}

// A Bcd field takes the Currency as a Bcd, so its range check applies.
void Field::setAsCurrency(Currency c)
{
    if (m_def.kind == FieldKind::Bcd)
        setAsBcd(Bcd::fromCurrency(c));
    else
        setValue(Variant(c));
}

void Field::setAsBcd(const Bcd &b)
{
    if (m_def.kind != FieldKind::Bcd) {
        setValue(Variant(b));
        return;
    }
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, bcdCell(m_def, b));
}

// A null on a Bcd field reads as zero at the field's scale; a null on another kind gives a default
// Bcd.
Bcd Field::asBcd() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (m_def.kind == FieldKind::Bcd)
        return std::holds_alternative<std::monostate>(c) ? Bcd(0, m_def.scale) : Bcd(std::get<qint64>(c), m_def.scale);
    if (std::holds_alternative<std::monostate>(c))
        return Bcd();
    return cellToVariant(m_def, c).toBcd();
}

DateTime Field::asDateTime() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return DateTime();
    if (m_def.kind == FieldKind::Date || m_def.kind == FieldKind::DateTime)
        return DateTime(std::get<double>(c));
    return cellToVariant(m_def, c).toDateTime();
}

// Date and DateTime go through dateCell(), which checks the year range and drops a Date's time.
void Field::setAsDateTime(DateTime v)
{
    if (m_def.kind != FieldKind::Date && m_def.kind != FieldKind::DateTime) {
        setValue(Variant(v));
        return;
    }
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, dateCell(m_def, v.value()));
}

// A blob returns its bytes; any other kind gives its text in Windows-1252.
QByteArray Field::asBytes() const
{
    const DataCell &c = m_ds->d->currentCell(m_index);
    if (std::holds_alternative<std::monostate>(c))
        return {};
    if (m_def.kind == FieldKind::Blob)
        return std::get<QByteArray>(c);
    return EncodeAnsi(cellToText(m_def, c));
}

void Field::setAsBytes(const QByteArray &b)
{
    setValue(Variant(b));
}

// Stores null; needs Edit or Insert.
void Field::clear()
{
    ClientDataSet::Impl *d = m_ds->d.get();
    d->requireEditing();
    d->storeCell(m_index, DataCell());
}

// =====================================================================
// ClientDataSet

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

// Leaves the master's list, then detaches every detail quietly, since nothing may throw out of a
// destructor; a pending edit of a detail stays pending.
ClientDataSet::~ClientDataSet()
{
    d->detachFromMaster();
    const std::vector<ClientDataSet *> details = d->details;
    d->details.clear();
    for (ClientDataSet *detail : details)
        detail->d->relinkQuietly(nullptr);
}

// Only while closed. The name must be non-blank and new regardless of case; a String needs a size
// of at least 1, and a Bcd 1 to 18 digits with a scale from 0 to its size.
void ClientDataSet::addField(const FieldDef &def)
{
    if (d->active)
        dbError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (def.name.trimmed().isEmpty())
        dbError(QStringLiteral("Field name missing"));
    if (d->byName.contains(foldName(def.name)))
        dbError(QStringLiteral("Duplicate field name '%1'").arg(def.name));
    // For example, a Bcd with size 4 and scale 6 is refused, as is any String of size 0.
    const bool badSize = (def.kind == FieldKind::String && def.size < 1)
            || (def.kind == FieldKind::Bcd && (def.size < 1 || def.size > 18 || def.scale < 0 || def.scale > def.size));
    if (badSize)
        dbError(QStringLiteral("Invalid field size"));
    if (!def.defaultValue.isEmpty())
        variantToCell(def, def.defaultValue);   // a default the field cannot hold fails now, not at append
    const int index = int(d->fields.size());
    d->fields.push_back(std::unique_ptr<Field>(new Field(this, def, index)));
    d->byName.insert(foldName(def.name), index);
}

// The Field objects are destroyed, so pointers from fields() or findField() stop being valid.
void ClientDataSet::clearFields()
{
    if (d->active)
        dbError(QStringLiteral("Cannot perform this operation on an open dataset"));
    d->fields.clear();
    d->byName.clear();
}

// close() then open() gives an empty table with the current fields, since open() clears any rows.
void ClientDataSet::createDataSet()
{
    if (d->fields.empty())
        dbError(QStringLiteral("No fields defined"));
    close();
    open();
}

bool ClientDataSet::active() const
{
    return d->active;
}

// Does nothing when open. The index and the filter are resolved against the fields before anything
// changes, so an unknown name raises with the table still closed; rows and held rows are cleared,
// so a table always opens empty.
void ClientDataSet::open()
{
    if (d->active)
        return;
    if (d->fields.empty())
        dbError(QStringLiteral("Missing data provider or data packet"));
    const std::vector<FieldDef> defs = d->defs();
    std::vector<int> index = d->resolveNames(d->indexNames, defs);
    int filterField = -1;
    DataCell literal;
    if (d->filtered)
        d->resolveFilter(d->filterExpr, defs, &filterField, &literal);
    d->indexFields = std::move(index);
    d->filterField = filterField;
    d->filterLiteral = std::move(literal);
    d->clearRows();
    d->openView();
    d->emitReset();
    d->emitState();
    d->notifyDetails();
    d->scrolled();
}

// Details are told last; with no active master they show no rows.
void ClientDataSet::close()
{
    if (!d->active)
        return;
    d->dropBuffer();
    d->clearRows();
    d->active = false;
    d->state = DataSetState::Inactive;
    d->linkKeyValid = false;
    d->emitReset();
    d->emitState();
    d->notifyDetails();
}

int ClientDataSet::fieldCount() const
{
    return int(d->fields.size());
}

// Out of range raises EListError.
Field *ClientDataSet::fields(int i) const
{
    if (i < 0 || i >= int(d->fields.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return d->fields[std::size_t(i)].get();
}

// Ignores case; null when missing, where fieldByName raises.
Field *ClientDataSet::findField(const QString &name) const
{
    const auto it = d->byName.constFind(foldName(name));
    return it == d->byName.cend() ? nullptr : d->fields[std::size_t(it.value())].get();
}

Field *ClientDataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        dbError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

// Without a link or a filter every row is visible, so the count comes from order and pending
// without building the view.
int ClientDataSet::recordCount() const
{
    if (!d->active)
        return 0;
    if (!d->linkInForce() && !(d->filtered && d->filterExpr))
        return int(d->order.size() + d->pending.size());
    d->ensureView();
    return d->count;
}

// 1-based; -1 during Insert and 0 on an empty view, where the cursor is -1.
int ClientDataSet::recNo() const
{
    if (!d->active)
        return 0;
    if (d->state == DataSetState::Insert)
        return -1;
    d->ensureView();
    return d->cur + 1;
}

// Numbers outside 1 to count, and the current one, are ignored without a move.
void ClientDataSet::setRecNo(int n)
{
    d->requireActive();
    checkBrowseMode();
    d->ensureView();
    if (n >= 1 && n <= d->count && n - 1 != d->cur)
        d->moveTo(n - 1, false, false);
}

void ClientDataSet::first()
{
    d->requireActive();
    checkBrowseMode();
    d->ensureView();
    d->moveTo(d->count > 0 ? 0 : -1, true, d->count == 0);
}

// On an empty view the cursor becomes -1 with bof and eof both set.
void ClientDataSet::last()
{
    d->requireActive();
    checkBrowseMode();
    d->ensureView();
    d->moveTo(d->count - 1, d->count == 0, true);
}

// At the last row next() keeps the cursor and only sets eof; a further call returns at once.
void ClientDataSet::next()
{
    d->requireActive();
    checkBrowseMode();
    d->ensureView();
    if (d->eof)
        return;
    if (d->cur + 1 < d->count)
        d->moveTo(d->cur + 1, false, false);
    else
        d->moveTo(d->cur, d->count == 0, true);
}

// At the first row prior() keeps the cursor and only sets bof; a further call returns at once.
void ClientDataSet::prior()
{
    d->requireActive();
    checkBrowseMode();
    d->ensureView();
    if (d->bof)
        return;
    if (d->cur > 0)
        d->moveTo(d->cur - 1, false, false);
    else
        d->moveTo(d->cur, true, d->count == 0);
}

bool ClientDataSet::eof() const
{
    if (!d->active)
        return true;
    d->ensureView();
    return d->eof;
}

bool ClientDataSet::bof() const
{
    if (!d->active)
        return true;
    d->ensureView();
    return d->bof;
}

DataSetState ClientDataSet::state() const
{
    return d->state;
}

void ClientDataSet::append()
{
    d->startInsert(true);
}

void ClientDataSet::insert()
{
    d->startInsert(false);
}

// Does nothing while already editing; on an empty view it inserts instead. The buffer copies the
// current row's cells.
void ClientDataSet::edit()
{
    d->requireActive();
    if (d->editing())
        return;
    d->ensureView();
    if (d->count == 0) {
        insert();
        return;
    }
    d->buffer.assign(d->curRow->cells, d->curRow->cells + d->fields.size());
    d->editRow = d->curRow;
    d->modified = false;
    d->state = DataSetState::Edit;
    d->emitState();
}

// beforePost may itself post or cancel, hence the second check. Required fields are checked before
// the buffer moves; a missing value raises with the table still in Edit or Insert.
void ClientDataSet::post()
{
    d->requireActive();
    if (!d->editing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!d->editing())
        return;
    for (std::size_t i = 0; i < d->fields.size(); ++i) {
        const FieldDef &f = d->fields[i]->m_def;
        if (f.required && std::holds_alternative<std::monostate>(d->buffer[i]))
            dbError(QStringLiteral("Field '%1' must have a value").arg(f.name));
    }
    if (d->state == DataSetState::Insert)
        d->postInsert();
    else
        d->postEdit();
    d->emitState();
    d->notifyDetails();
    if (afterPost)
        afterPost(*this);
}

// After an insert the cursor returns to the row it left; after an edit the row is repainted with
// its stored values.
void ClientDataSet::cancel()
{
    if (!d->active || !d->editing())
        return;
    const bool inserting = d->state == DataSetState::Insert;
    Row *back = d->rowBeforeInsert;
    d->dropBuffer();
    if (inserting) {
        d->ensureView();
        d->placeCursor(back);
        d->emitCurrent();
    } else {
        d->emitRowChanged(d->cur);
    }
    d->emitState();
    d->notifyDetails();
}

// In Insert this is cancel(). An empty view raises, and a pending edit is dropped unposted. The
// cursor keeps its position, at most the last row: deleting the third of three rows leaves it on
// the second.
void ClientDataSet::deleteRecord()
{
    d->requireActive();
    if (d->state == DataSetState::Insert) {
        cancel();
        return;
    }
    const bool wasEditing = d->state == DataSetState::Edit;
    d->ensureView();
    if (d->count == 0)
        dbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (wasEditing)
        d->dropBuffer();
    Row *r = d->curRow;
    const int vis = d->cur;
    d->settle();
    d->order.erase(d->orderPos(r));
    ++d->orderVersion;
    d->pool.destroy(r);
    d->rebuildView();
    d->cur = d->count > 0 ? std::min(vis, d->count - 1) : -1;
    d->curRow = d->cur >= 0 ? d->at(d->cur) : nullptr;
    d->bof = d->count == 0;
    d->eof = d->count == 0;
    d->emitRemoved(vis);
    d->emitCurrent();
    if (wasEditing)
        d->emitState();
    d->notifyDetails();
    d->scrolled();
}

// Clears the held rows as well.
void ClientDataSet::emptyDataSet()
{
    d->requireActive();
    const bool wasEditing = d->editing();
    d->dropBuffer();
    d->clearRows();
    d->emitReset();
    if (wasEditing)
        d->emitState();
    d->notifyDetails();
}

// Moves all rows, with their pool, aside and leaves the table empty and open; rows held earlier
// are freed first. The held set keeps its sort fields, sequence counter and current row.
void ClientDataSet::holdRows()
{
    d->requireActive();
    // Copied before anything moves, so that running out of memory here leaves
    // the table as it was; from the first swap to the held mark nothing throws.
    std::vector<int> keyFields = d->keyFields;
    const bool wasEditing = d->editing();
    d->dropBuffer();
    d->releaseHeld();
    Impl::HeldRows &h = d->held;
    h.pool.swap(d->pool);
    h.order.swap(d->order);
    h.pending.swap(d->pending);
    h.keyFields.swap(keyFields);
    h.nextSeq = d->nextSeq;
    h.curRow = d->curRow;
    h.any = true;
    d->resetRows();
    d->emitReset();
    if (wasEditing)
        d->emitState();
    d->notifyDetails();
}

void ClientDataSet::releaseHeldRows()
{
    d->releaseHeld();
}

// Frees the rows added since the hold and swaps the held ones back; they are re-sorted if the key
// fields changed in between. The view is rebuilt on first use, with the cursor on the row that was
// current when held.
void ClientDataSet::restoreHeldRows()
{
    if (!d->active || !d->held.any)
        return;
    const bool wasEditing = d->editing();
    d->dropBuffer();
    // The rows added since go first, so that their memory is there again
    // for what follows.
    d->resetRows();
    Impl::HeldRows &h = d->held;
    d->pool.swap(h.pool);
    d->order.swap(h.order);
    d->pending.swap(h.pending);
    d->nextSeq = h.nextSeq;
    Row *current = h.curRow;
    const bool sameOrder = h.keyFields == d->keyFields;
    d->releaseHeld();
    ++d->orderVersion;
    if (!sameOrder) {
        d->settle();
        std::sort(d->order.begin(), d->order.end(), [this](const Row *a, const Row *b) { return d->rowLess(a, b); });
    }
    d->curRow = current;
    // Both bof and eof are true on an empty table.
    d->bof = d->eof = d->order.empty() && d->pending.empty();
    d->viewDirty = true;
    d->emitReset();
    if (wasEditing)
        d->emitState();
    d->notifyDetails();
}

// The room reserved in order, not in the pool.
int ClientDataSet::rowCapacity() const
{
    return int(d->order.capacity());
}

// Ends an edit or insert: posts when a field was written, cancels otherwise.
void ClientDataSet::checkBrowseMode()
{
    d->requireActive();
    if (!d->editing())
        return;
    if (d->modified)
        post();
    else
        cancel();
}

// For views: null when closed, for a bad field, or for a row outside the view. In Edit the current
// row shows the buffer, so a row being edited shows its unposted values; an insert is not a row
// and shows nowhere.
Variant ClientDataSet::valueAt(int row, int fieldIndex) const
{
    if (!d->active || fieldIndex < 0 || fieldIndex >= int(d->fields.size()))
        return Variant::null();
    d->ensureView();
    if (row < 0 || row >= d->count)
        return Variant::null();
    const FieldDef &f = d->def(fieldIndex);
    if (d->state == DataSetState::Edit && row == d->cur)
        return cellToVariant(f, d->buffer[std::size_t(fieldIndex)]);
    return cellToVariant(f, d->at(row)->cells[std::size_t(fieldIndex)]);
}

// 0 when closed or when the row is outside the view.
quint64 ClientDataSet::rowIdAt(int row) const
{
    if (!d->active)
        return 0;
    d->ensureView();
    return row >= 0 && row < d->count ? d->at(row)->id : 0;
}

// Writes one cell as edit, set and post on that row. Moving there first posts or cancels another
// pending edit; a failing write or post cancels this edit and raises again.
void ClientDataSet::setValueAt(int row, int fieldIndex, const Variant &v)
{
    d->requireActive();
    Field *f = fields(fieldIndex);
    d->ensureView();
    if (row < 0 || row >= d->count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(row));
    if (!(d->state == DataSetState::Edit && d->cur == row))
        setRecNo(row + 1);
    edit();
    try {
        f->setValue(v);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// Parses first, so a bad expression raises with nothing changed. While closed or unfiltered the
// text is only kept; otherwise the field is resolved before a pending edit is ended, and the
// cursor goes to the first visible row.
void ClientDataSet::setFilter(const QString &expression)
{
    std::optional<FilterExpr> expr = parseFilter(expression);
    if (!d->active || !d->filtered) {
        d->filterText = expression;
        d->filterExpr = std::move(expr);
        return;
    }
    int field = -1;
    DataCell literal;
    d->resolveFilter(expr, d->defs(), &field, &literal);
    checkBrowseMode();
    d->filterText = expression;
    d->filterExpr = std::move(expr);
    d->filterField = field;
    d->filterLiteral = std::move(literal);
    d->rebuildView();
    d->cursorToFirst();
    d->emitReset();
    d->notifyDetails();
    d->scrolled();
}

QString ClientDataSet::filter() const
{
    return d->filterText;
}

// Switching on resolves the stored filter first, so an unknown field raises with the table as it
// was.
void ClientDataSet::setFiltered(bool on)
{
    if (on == d->filtered)
        return;
    if (!d->active) {
        d->filtered = on;
        return;
    }
    int field = -1;
    DataCell literal;
    if (on)
        d->resolveFilter(d->filterExpr, d->defs(), &field, &literal);
    checkBrowseMode();
    d->filtered = on;
    d->filterField = field;
    d->filterLiteral = std::move(literal);
    d->rebuildView();
    d->cursorToFirst();
    d->emitReset();
    d->notifyDetails();
    d->scrolled();
}

bool ClientDataSet::filtered() const
{
    return d->filtered;
}

// While closed the names are only kept. While open they are resolved first; then the rows are
// re-sorted and the cursor stays on its row if that row is still visible. Details hear only if the
// row changed.
void ClientDataSet::setIndexFieldNames(const QString &names)
{
    if (!d->active) {
        d->indexNames = names;
        return;
    }
    std::vector<int> index = d->resolveNames(names, d->defs());
    checkBrowseMode();
    d->ensureView();
    Row *current = d->curRow;
    d->indexNames = names;
    d->indexFields = std::move(index);
    d->resolveLinkFields();
    d->applyKeyFields();
    d->linkKeyValid = d->linkInForce() && d->computeLinkKey(d->linkKey);
    d->rebuildView();
    d->placeCursor(current);
    d->emitReset();
    if (d->curRow != current)
        d->notifyDetails();
}

QString ClientDataSet::indexFieldNames() const
{
    return d->indexNames;
}

// Cycles, and link names missing from the new master, are refused before anything changes. The
// source's change and destruction signals relink quietly, so nothing throws into signal delivery.
void ClientDataSet::setMasterSource(DataSource *source)
{
    if (source == d->masterSource)
        return;
    ClientDataSet *m = source ? source->dataSet() : nullptr;
    if (m && d->createsCycle(m))
        dbError(QStringLiteral("Circular datalinks are not allowed"));
    d->linkFieldsFor(m, d->masterNames, true);
    QObject::disconnect(d->sourceChanged);
    QObject::disconnect(d->sourceGone);
    d->masterSource = source;
    if (source) {
        d->sourceChanged = connect(source, &DataSource::dataSetChanged, this,
                                   [this] { d->relinkQuietly(d->candidateMaster(false)); });
        d->sourceGone = connect(source, &QObject::destroyed, this, [this] { d->relinkQuietly(nullptr); });
    }
    d->relink();
}

DataSource *ClientDataSet::masterSource() const
{
    return d->masterSource;
}

// The names are checked against the master, and here when the index is too short, before they are
// kept.
void ClientDataSet::setMasterFields(const QString &names)
{
    d->linkFieldsFor(d->candidateMaster(true), names, true);
    d->masterNames = names;
    d->relink();
}

QString ClientDataSet::masterFields() const
{
    return d->masterNames;
}

// Makes room in order and sizes pool slabs for the rows about to come; zero or less does nothing.
void ClientDataSet::reserve(int rows)
{
    if (rows <= 0)
        return;
    d->order.reserve(d->order.size() + d->pending.size() + std::size_t(rows));
    d->pool.reserve(std::size_t(rows));
}

// Nests; change signals stop until the matching enableControls().
void ClientDataSet::disableControls()
{
    ++d->disableCount;
}

// Extra calls are ignored; the last one sends one dataReset for everything that changed meanwhile.
void ClientDataSet::enableControls()
{
    if (d->disableCount == 0)
        return;
    if (--d->disableCount == 0)
        emit dataReset();
}

bool ClientDataSet::controlsDisabled() const
{
    return d->disableCount > 0;
}

// Writes the rows in record order. When the table is unkeyed with nothing pending, order is
// already sorted by seq; otherwise a copy of all rows, pending included, is sorted by seq.
QByteArray ClientDataSet::dataPacket() const
{
    d->requireActive();
    const std::vector<FieldDef> defs = d->defs();
    DataPacketWriter writer(defs);
    if (d->keyFields.empty() && d->pending.empty()) {
        for (const Row *r : d->order)
            writer.addRow(r->cells);
    } else {
        std::vector<const Row *> rows;
        rows.reserve(d->order.size() + d->pending.size());
        rows.insert(rows.end(), d->order.begin(), d->order.end());
        rows.insert(rows.end(), d->pending.begin(), d->pending.end());
        std::sort(rows.begin(), rows.end(), [](const Row *a, const Row *b) { return a->seq < b->seq; });
        for (const Row *r : rows)
            writer.addRow(r->cells);
    }
    return writer.finish();
}

// Reads the packet and resolves the index and the filter against its fields before any change, so
// a bad packet or name leaves the table as it was. Afterwards the table is open, whatever its
// state before.
void ClientDataSet::setData(const QByteArray &packet)
{
    DataPacketContent content = ReadDataPacket(packet);
    std::vector<int> index = d->resolveNames(d->indexNames, content.fields);
    int filterField = -1;
    DataCell literal;
    if (d->filtered)
        d->resolveFilter(d->filterExpr, content.fields, &filterField, &literal);

    const bool wasEditing = d->editing();
    const DataSetState oldState = d->state;
    d->dropBuffer();
    d->clearRows();

    // Field objects survive a packet of the same structure, so that holders
    // of Field pointers stay valid.
    bool sameShape = content.fields.size() == d->fields.size();
    for (std::size_t i = 0; sameShape && i < content.fields.size(); ++i) {
        const FieldDef &a = content.fields[i], &b = d->fields[i]->m_def;
        sameShape = a.name == b.name && a.kind == b.kind && a.size == b.size && a.scale == b.scale;
    }
    // The same structure keeps the Field objects and takes only the required flag from the packet;
    // otherwise the fields are rebuilt, and old pointers stop being valid.
    if (sameShape) {
        for (std::size_t i = 0; i < content.fields.size(); ++i)
            d->fields[i]->m_def.required = content.fields[i].required;
    } else {
        d->fields.clear();
        d->byName.clear();
        for (std::size_t i = 0; i < content.fields.size(); ++i) {
            d->fields.push_back(std::unique_ptr<Field>(new Field(this, content.fields[i], int(i))));
            d->byName.insert(foldName(content.fields[i].name), int(i));
        }
    }
    // The pool gets the new field count before any row is made.
    d->pool.reset(d->fields.size());
    d->order.reserve(content.rows.size());
    // Rows take increasing seq in packet order, which becomes their record order.
    for (auto &cells : content.rows) {
        Row *row = d->pool.make();
        row->seq = d->nextSeq;
        d->nextSeq += SeqStep;
        for (std::size_t i = 0; i < cells.size(); ++i)
            row->cells[i] = std::move(cells[i]);
        d->order.push_back(row);
    }
    d->indexFields = std::move(index);
    d->filterField = filterField;
    d->filterLiteral = std::move(literal);
    d->openView();
    d->emitReset();
    if (wasEditing || oldState != d->state)
        d->emitState();
    // Details relink rather than merely follow, since the fields they name may have changed.
    d->notifyDetailsStructure();
    d->scrolled();
}

// Errors name the absolute path in native separators: an open failure raises EFOpenError and a
// read failure EStreamError.
void ClientDataSet::loadFromFile(const QString &fileName)
{
    auto shown = [&] { return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()); };
    // Small files read often (the options store): one read, no buffer of
    // the device's own in between.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(shown(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(shown(), file.errorString()));
    setData(bytes);
}

// WriteFileWhole replaces the file through a temporary file beside it, so a failed save leaves the
// old file as it was.
void ClientDataSet::saveToFile(const QString &fileName) const
{
    WriteFileWhole(fileName, dataPacket());
}

void ClientDataSet::mergeChangeLog() {}

// =====================================================================
// DataSource

void DataSource::setDataSet(ClientDataSet *ds)
{
    // Follows the table's destruction so that a source never points at a deleted table, and tells
    // listeners of each change, nullptr included.
    if (ds == m_dataSet)
        return;
    QObject::disconnect(m_dataSetGone);
    m_dataSet = ds;
    if (ds)
        m_dataSetGone = connect(ds, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            emit dataSetChanged(nullptr);
        });
    emit dataSetChanged(ds);
}

} // namespace plat
