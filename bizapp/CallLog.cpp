/*
 * Keeps one process-wide log of calls to server objects, which tests switch on, read and switch
 * off. All state lives in a function-local static, built on first use. The enabled flag is atomic
 * and read without the lock, so record returns early while logging is off. The record list is
 * guarded by the mutex, and readers get a copy of it. Recording clears and enables the log, and
 * its destructor disables it but keeps the records for reading afterwards.
 */
#include "bizapp/CallLog.h"

#include <atomic>
#include <mutex>

namespace bizapp {

namespace {

struct LogState {
    std::mutex mutex;
    std::atomic<bool> enabled{false};
    std::vector<CallRecord> records;
};

LogState &state()
{
    static LogState s;
    return s;
}

} // namespace

QString varTypeText(const plat::Variant &v)
{
    QString t;
    switch (v.type()) {
    case plat::VarType::Empty: t = QStringLiteral("VT_EMPTY"); break;
    case plat::VarType::Null: t = QStringLiteral("VT_NULL"); break;
    case plat::VarType::I1: t = QStringLiteral("VT_I1"); break;
    case plat::VarType::I2: t = QStringLiteral("VT_I2"); break;
    case plat::VarType::I4: t = QStringLiteral("VT_I4"); break;
    case plat::VarType::I8: t = QStringLiteral("VT_I8"); break;
    case plat::VarType::R8: t = QStringLiteral("VT_R8"); break;
    case plat::VarType::Cy: t = QStringLiteral("VT_CY"); break;
    case plat::VarType::Date: t = QStringLiteral("VT_DATE"); break;
    case plat::VarType::Bool: t = QStringLiteral("VT_BOOL"); break;
    case plat::VarType::BStr: t = QStringLiteral("VT_BSTR"); break;
    case plat::VarType::Bcd: t = QStringLiteral("VT_BCD"); break;
    case plat::VarType::Bytes: t = QStringLiteral("VT_ARRAY|VT_UI1"); break;
    case plat::VarType::Dispatch: t = QStringLiteral("VT_DISPATCH"); break;
    }
    if (v.isByRef())
        t += QStringLiteral("|VT_BYREF");
    return t;
}

QString CallRecord::describe() const
{
    QStringList kinds;
    for (const plat::Variant &a : args)
        kinds << varTypeText(a);
    // Method maps to "call" and PropertyGet to "get". Any other invoke kind prints as "put".
    const char *verb = kind == plat::InvokeKind::Method ? "call" : kind == plat::InvokeKind::PropertyGet ? "get" : "put";
    return QStringLiteral("%1 %2 %3(%4)").arg(object, QLatin1String(verb), member, kinds.join(QStringLiteral(", ")));
}

void CallLog::setEnabled(bool on) { state().enabled = on; }
bool CallLog::enabled() { return state().enabled; }

void CallLog::clear()
{
    std::lock_guard lock(state().mutex);
    state().records.clear();
}

void CallLog::record(CallRecord r)
{
    if (!state().enabled)
        return;
    std::lock_guard lock(state().mutex);
    state().records.push_back(std::move(r));
}

std::vector<CallRecord> CallLog::records()
{
    std::lock_guard lock(state().mutex);
    return state().records;
}

QStringList CallLog::described()
{
    QStringList out;
    for (const CallRecord &r : records())
        out << r.describe();
    return out;
}

QStringList CallLog::statements()
{
    QStringList out;
    for (const CallRecord &r : records()) {
        // Only DBManager Execute calls that have an argument count. A first argument that is not a
        // plain string shows as its type in angle brackets, such as "<VT_BSTR|VT_BYREF>", since a
        // by-reference value is not plain BStr.
        if (r.object != QLatin1String("BizApp.DBManager") || r.member != QLatin1String("Execute") || r.args.empty())
            continue;
        const plat::Variant &sql = r.args.front();
        out << (sql.type() == plat::VarType::BStr ? sql.toString() : QStringLiteral("<%1>").arg(varTypeText(sql)));
    }
    return out;
}

CallLog::Recording::Recording()
{
    // Clears before enabling, so the log holds only calls made while this Recording lives.
    CallLog::clear();
    CallLog::setEnabled(true);
}

CallLog::Recording::~Recording()
{
    CallLog::setEnabled(false);
}

} // namespace bizapp
