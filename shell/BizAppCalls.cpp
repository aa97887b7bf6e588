/*
 * Runs a statement through the server's DBManager and loads the packet it answers into a table.
 */
#include "shell/BizAppCalls.h"

#include "platform/dataset/ClientDataSet.h"

namespace shell {

plat::Variant ExecuteSQL(const plat::Variant &server, const QString &sql)
{
    const plat::Variant dbManager = server.get(QStringLiteral("DBManager"));
    // The statement is wrapped in a Variant passed by reference, and the call's result is the data
    // packet.
    return dbManager.call(QStringLiteral("Execute"), plat::Variant(sql).byRef());
}

void LoadDataPacket(plat::ClientDataSet &table, const plat::Variant &packet)
{
    table.setData(packet.toBytes());
}

void OpenSQL(plat::ClientDataSet &table, const plat::Variant &server, const QString &sql)
{
    LoadDataPacket(table, ExecuteSQL(server, sql));
}

} // namespace shell
