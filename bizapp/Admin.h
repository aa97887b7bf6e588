#pragma once
// The admin tool kestrova-bizapp, as a function so that tests run it in-process.
//   status | login USER | logout | build N | init | documents | sql "STATEMENT"
// Returns the exit code: 0 done, 1 the server refused or failed, 2 bad arguments.
#include <QStringList>
#include <QTextStream>

namespace bizapp {

int runAdmin(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bizapp
