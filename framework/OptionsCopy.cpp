/*
 * Merges the options window's table into the store file on disk. Whenever the table matches the
 * file, it is recorded as Kept rows: each row's identity, its values and its SEQ in the file.
 * save() compares the current rows with that record and replays only deletions, edits and
 * insertions onto a freshly loaded copy of the store, which it writes back under the store's lock.
 * Records are found in the file by SEQ, preferring the one whose other fields still match. After a
 * save, m_saved holds the written packet until show() loads it into the table and records the
 * table again.
 */
#include "framework/OptionsCopy.h"

#include "framework/KestrovaRoutines.h"
#include "framework/OptionsStoreLock.h"

#include "platform/core/Errors.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <set>

namespace fw {
namespace {

using Seq = std::optional<int>;   // no value: a record without a number

const QString kSeq = QStringLiteral("SEQ");

int seqIndex(const plat::ClientDataSet &table)
{
    return table.fieldByName(kSeq)->index();
}

Seq seqOf(const plat::Variant &value)
{
    // An empty SEQ becomes "no number", which differs from 0: records without a number match each
    // other but never a record numbered 0.
    return value.isEmptyOrNull() ? Seq() : Seq(value.toInt());
}

// The row of the store read from the file that holds a record the table
// had: of those with its number, the one still as the table had it, else the
// first; -1 when the file has none.
int rowOf(const plat::ClientDataSet &store, const Seq &seq, const std::vector<plat::Variant> &values)
{
    const int seqField = seqIndex(store);
    int first = -1;
    // Example: the file has SEQ 4 at rows 2 and 5, and only row 5 still equals the kept values.
    // Row 2 becomes first and row 5 is returned; had neither matched, row 2 would be.
    for (int row = 0; row < store.recordCount(); ++row) {
        if (seqOf(store.valueAt(row, seqField)) != seq)
            continue;
        bool same = true;
        for (int f = 0; same && f < store.fieldCount(); ++f)
            same = f == seqField || store.valueAt(row, f) == values[std::size_t(f)];
        if (same)
            return row;
        if (first < 0)
            first = row;
    }
    return first;
}

bool numberTaken(const plat::ClientDataSet &store, const Seq &seq)
{
    const int seqField = seqIndex(store);
    for (int row = 0; row < store.recordCount(); ++row)
        if (seqOf(store.valueAt(row, seqField)) == seq)
            return true;
    return false;
}

// Writes the values into a row of the store (-1: a new row, last), with the
// number given.
void put(plat::ClientDataSet &store, int row, const std::vector<plat::Variant> &values, const Seq &seq)
{
    if (row < 0) {
        store.append();
    } else {
        // setRecNo counts from 1, rows here from 0.
        store.setRecNo(row + 1);
        store.edit();
    }
    const int seqField = seqIndex(store);
    for (int f = 0; f < store.fieldCount(); ++f) {
        plat::Field *field = store.fields(f);
        // SEQ comes from seq rather than from the values, so a renumbered record keeps the file's
        // number; no number clears the field.
        if (f != seqField)
            field->setValue(values[std::size_t(f)]);
        else if (seq)
            field->setAsInteger(*seq);
        else
            field->clear();
    }
    store.post();
}

} // namespace

QString OptionsCopy::fieldsProblem(const plat::ClientDataSet &table, const QString &fileName)
{
    const QString names[] = {kSeq, QStringLiteral("TYPE"), QStringLiteral("DESCRIPTION"), QStringLiteral("CONTENT")};
    bool fourFields = table.fieldCount() == 4;
    // Names are compared case-sensitively, in this order, and a fifth field fails as well.
    for (int i = 0; fourFields && i < 4; ++i)
        fourFields = table.fields(i)->fieldName() == names[i];
    if (fourFields)
        return {};
    return QStringLiteral("The file \"%1\" does not hold the option fields SEQ, TYPE, DESCRIPTION and CONTENT.")
        .arg(QDir::toNativeSeparators(fileName));
}

bool OptionsCopy::create(plat::ClientDataSet &table, const QString &fileName)
{
    const QString target = SaveTarget(fileName);
    const plat::FileLock lock = LockStore(target);
    // The existence check happens under the lock, so of two programs creating the store at once
    // only one writes it.
    if (QFileInfo::exists(target))
        return false;
    SaveDataSetXml(table, target);
    taken(table);
    return true;
}

std::vector<OptionsCopy::Kept> OptionsCopy::rowsOf(const plat::ClientDataSet &table)
{
    const int seqField = seqIndex(table);
    std::vector<Kept> rows(std::size_t(table.recordCount()));
    for (int row = 0; row < int(rows.size()); ++row) {
        Kept &kept = rows[std::size_t(row)];
        kept.id = table.rowIdAt(row);
        for (int f = 0; f < table.fieldCount(); ++f)
            kept.values.push_back(table.valueAt(row, f));
        kept.fileSeq = seqOf(kept.values[std::size_t(seqField)]);
    }
    return rows;
}

bool OptionsCopy::sameRows(const std::vector<Kept> &a, const std::vector<Kept> &b)
{
    // Rows are compared in order with their lengths, so an inserted, deleted or moved row counts
    // as a change; fileSeq is ignored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Kept &x, const Kept &y) { return x.id == y.id && x.values == y.values; });
}

void OptionsCopy::taken(const plat::ClientDataSet &table)
{
    m_base = rowsOf(table);
    // m_saved is dropped so that show() cannot replace a table that was recorded afresh.
    m_saved.clear();
}

bool OptionsCopy::changed(const plat::ClientDataSet &table) const
{
    return !sameRows(rowsOf(table), m_base);
}

bool OptionsCopy::save(plat::ClientDataSet &table, const QString &fileName)
{
    std::vector<Kept> rows = rowsOf(table);
    if (sameRows(rows, m_base))
        return false;
    const QString target = SaveTarget(fileName);
    const plat::FileLock lock = LockStore(target);
    // A store removed meanwhile is remade from the whole table; false, because the table already
    // shows what was written.
    if (!QFileInfo::exists(target)) {
        SaveDataSetXml(table, target);
        taken(table);
        return false;
    }
    plat::ClientDataSet store;
    store.loadFromFile(target);
    if (const QString problem = fieldsProblem(store, target); !problem.isEmpty())
        throw plat::EDatabaseError(problem);

    const int seqField = seqIndex(table);
    std::map<quint64, const Kept *> before;
    for (const Kept &kept : m_base)
        before.emplace(kept.id, &kept);
    std::set<quint64> still;
    for (const Kept &row : rows)
        still.insert(row.id);
    // Deleted first, so that the numbers they free are there for new records.
    for (const Kept &kept : m_base) {
        if (still.count(kept.id))
            continue;
        // A record that another writer has already deleted is skipped.
        if (const int row = rowOf(store, kept.fileSeq, kept.values); row >= 0) {
            store.setRecNo(row + 1);
            store.deleteRecord();
        }
    }
    for (Kept &row : rows) {
        const auto old = before.find(row.id);
        if (old == before.end())
            continue;
        const Kept &kept = *old->second;
        // A number the user did not change stays the one the file has.
        if (row.fileSeq == seqOf(kept.values[std::size_t(seqField)]))
            row.fileSeq = kept.fileSeq;
        // Unchanged rows are not written, so another writer's edit of the same record stays. When
        // rowOf finds nothing, put appends the record anew.
        if (row.values != kept.values)
            put(store, rowOf(store, kept.fileSeq, kept.values), row.values, row.fileSeq);
    }
    for (Kept &row : rows) {
        if (before.count(row.id))
            continue;
        // Example: a new record with SEQ 7, when the file holds 1, 2 and 7, gets 3. Numbers given
        // to new records earlier in this loop are already in the store, so two new records never
        // share a number.
        if (row.fileSeq && numberTaken(store, row.fileSeq))
            row.fileSeq = NextFreeNumber(store, kSeq).value_or(0);
        put(store, -1, row.values, row.fileSeq);
    }
    SaveDataSetXml(store, target);

    // The rows become the record of the table with their file numbers settled; changed() stays
    // false because the table's values are untouched.
    m_base = std::move(rows);
    m_saved = store.dataPacket();
    return true;
}

bool OptionsCopy::show(plat::ClientDataSet &table)
{
    if (m_saved.isEmpty() || table.state() != plat::DataSetState::Browse || changed(table))
        return false;
    const std::optional<Kept> current =
        table.isEmpty() ? std::nullopt : std::optional<Kept>(m_base[std::size_t(table.currentRow())]);
    table.setData(m_saved);
    if (current)
        if (const int row = rowOf(table, current->fileSeq, current->values); row >= 0)
            table.setRecNo(row + 1);
    taken(table);
    return true;
}

} // namespace fw
