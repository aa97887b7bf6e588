#pragma once
// The two steps of every read of accounting data: the server's
// DBManager.Execute with the statement passed by reference, and loading the
// data packet it answers into an in-memory table (which replaces the table's
// fields and rows).
#include "platform/core/Regional.h"
#include "platform/core/Variant.h"

#include <QString>

namespace plat {
class ClientDataSet;
}

namespace shell {

plat::Variant ExecuteSQL(const plat::Variant &server, const QString &sql);
void LoadDataPacket(plat::ClientDataSet &table, const plat::Variant &packet);
// Both steps: table := the packet of the statement.
void OpenSQL(plat::ClientDataSet &table, const plat::Variant &server, const QString &sql);

using plat::QuotedStr;

} // namespace shell
