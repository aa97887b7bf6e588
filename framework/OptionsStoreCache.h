#pragma once
// The parsed rows of options store files, so that a read of an option parses
// the file again only when the file changed.
//
// Each file's table is kept with the file's identity as it was read: device,
// inode, size and modification time in nanoseconds. A lookup loads the file
// anew whenever any of them differs, when the file cannot be opened (the load
// then fails with the loading error), and while the file is so recent that a
// change within the same timestamp tick would keep its identity. So a read
// sees every change to the file, as a read of the whole file would.
//
// Invariant: the table handed out is in browse state, unfiltered, and stays
// valid until the next lookup of any file. UI thread only.
#include <QString>

namespace plat {
class ClientDataSet;
}

namespace fw {

plat::ClientDataSet &StoreTable(const QString &fileName);

} // namespace fw
