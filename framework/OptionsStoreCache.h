#pragma once
// The parsed rows of options store files, so that a read of an option parses
// the file again only when the file changed.
//
// Each file's table is kept with the file's identity as it was read: device,
// inode, size, and modification and status-change times in nanoseconds. A
// lookup loads the file anew whenever any of them differs, when there is no
// such file (the load then fails with the loading error), and while the file
// is so recent that a change within the same timestamp tick would keep its
// identity. So a read sees every change to the file, as a read of the whole
// file would, and a file made unreadable fails at the same read.
//
// Beside the table, a store keeps the values read from it by key, which
// hold as long as the file is the same.
//
// Invariant: the store handed out has its table in browse state, unfiltered;
// it stays valid until the next lookup of any file. UI thread only.
#include "platform/dataset/ClientDataSet.h"

#include <QHash>
#include <QString>

namespace fw {

struct KeptStore {
    plat::ClientDataSet table;
    QHash<QString, QString> values;   // by key as the caller spelled it
};

KeptStore &StoreOf(const QString &fileName);

} // namespace fw
