#pragma once
// A record of what the server received, for tests: every member invoked on a
// server object, with its arguments as they arrived (kind, by-reference flag,
// value). Off by default, since a long posting run would grow it without end;
// a Recording switches it on for its lifetime. Thread-safe.
//
// Object paths: "BizApp", "BizApp.DBManager", "BizApp.BizObjects", then per
// business object its type "SL_IV", "SL_IV.DataSets", "SL_IV.MainDataSet",
// "SL_IV.cdsDocDetail", and a field "SL_IV.cdsDocDetail.ItemCode".
#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bizapp {

struct CallRecord {
    QString object;
    QString member;                   // as the server spells it
    plat::InvokeKind kind = plat::InvokeKind::Method;
    std::vector<plat::Variant> args;  // in call order; a put's value is its one argument
    // "SL_IV.cdsDocDetail.Qty put Value(VT_CY)", "BizApp.BizObjects call Find(VT_BSTR|VT_BYREF)"
    QString describe() const;
};

// "VT_BSTR", "VT_I1", "VT_CY", ... with "|VT_BYREF" for a by-reference value.
QString varTypeText(const plat::Variant &v);

class CallLog {
public:
    static void setEnabled(bool on);
    static bool enabled();
    static void clear();
    static void record(CallRecord r);          // ignored while disabled
    static std::vector<CallRecord> records();
    static QStringList described();            // describe() of every record
    static QStringList statements();           // the SQL texts given to Execute, in order

    // Clears the log and records until destroyed.
    class Recording {
    public:
        Recording();
        ~Recording();
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;
    };
};

} // namespace bizapp
