#pragma once
// The options window's table of the store, held against the file: what the
// table held when it last matched the file, so that a save carries over only
// the window's own changes since then (records posted, matched by SEQ, and
// records inserted and deleted) onto the store as it is on disk, and every
// record that another writer (WriteOption in any process) wrote meanwhile
// stays.
//
// Call order: create() makes a missing store from the empty table, or
// taken() once the table holds the file as loaded; save() for every save;
// after a save that wrote, show() lets the table hold the store as saved.
// Invariants: changed() is false right after taken(), create() and a save.
// Every row of the table that the file has stands for the file's record with
// its SEQ, but for a new record that found its number taken at a save: it
// stands for the number it got there, until show() puts the file's numbers
// in the table.
// Every step that writes holds the store's lock (LockStore, as WriteOption).
#include "platform/core/Variant.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace plat {
class ClientDataSet;
}

namespace fw {

class OptionsCopy {
public:
    // Why a table loaded from fileName is not an options store: empty when it
    // has the fields SEQ, TYPE, DESCRIPTION and CONTENT in this order.
    static QString fieldsProblem(const plat::ClientDataSet &table, const QString &fileName);

    // Under the lock: saves the table (just created, empty) as the store
    // when there still is none; false, with nothing written, when another
    // program made it meanwhile, which the caller then loads.
    bool create(plat::ClientDataSet &table, const QString &fileName);
    // The table holds the file as it is now.
    void taken(const plat::ClientDataSet &table);
    // Whether the table differs from what it held when it last matched the
    // file. The table is in browse state.
    bool changed(const plat::ClientDataSet &table) const;

    // Nothing when the table has not changed. Otherwise, under the lock: the
    // store is read from the file and takes the table's changed records in
    // their places, loses its deleted ones and gets its new ones last; a new
    // record whose SEQ the file has meanwhile gets NextFreeNumber of the
    // store as read (0 when none is free); the rest stays as the file has it.
    // The result is saved with SaveDataSetXml. A store file that is missing
    // gets the whole table, as the window makes a missing store; one that
    // cannot be read, or holds other fields, raises its error. On any error
    // nothing was written and the changes stay for the next save. True when
    // a store that the table does not show yet was saved (see show()).
    bool save(plat::ClientDataSet &table, const QString &fileName);

    // Puts the store as last saved into the table, the cursor on the record
    // it was on, while the table is in browse state and unchanged since that
    // save; false, with nothing done, otherwise.
    bool show(plat::ClientDataSet &table);

private:
    // A row of the table: its identity (ClientDataSet::rowIdAt), its values
    // in field order, and the SEQ of its record in the file.
    struct Kept {
        quint64 id = 0;
        std::vector<plat::Variant> values;
        std::optional<int> fileSeq;
    };
    static std::vector<Kept> rowsOf(const plat::ClientDataSet &table);
    static bool sameRows(const std::vector<Kept> &a, const std::vector<Kept> &b);

    std::vector<Kept> m_base;   // the table as it last matched the file
    QByteArray m_saved;         // the store as saved, until the table shows it
};

} // namespace fw
