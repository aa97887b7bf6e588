#pragma once
// Small helpers shared by the in-memory table tests.
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

namespace testutil {

inline plat::FieldDef text(const char *name, int size, bool required = false)
{
    plat::FieldDef f;
    f.name = QString::fromUtf8(name);
    f.kind = plat::FieldKind::String;
    f.size = size;
    f.required = required;
    return f;
}

inline plat::FieldDef field(const char *name, plat::FieldKind kind, int size = 0, int scale = 0)
{
    plat::FieldDef f;
    f.name = QString::fromUtf8(name);
    f.kind = kind;
    f.size = size;
    f.scale = scale;
    return f;
}

inline void declare(plat::ClientDataSet &ds, std::initializer_list<plat::FieldDef> defs)
{
    for (const plat::FieldDef &f : defs)
        ds.addField(f);
    ds.createDataSet();
}

// Appends one row; values are given as text in field order, "" leaves a field empty.
inline void addRow(plat::ClientDataSet &ds, std::initializer_list<const char *> values)
{
    ds.append();
    int i = 0;
    for (const char *v : values) {
        if (*v)
            ds.fields(i)->setAsString(QString::fromUtf8(v));
        ++i;
    }
    ds.post();
}

// The named field of every visible row, in view order, read without moving the cursor.
inline QStringList column(const plat::ClientDataSet &ds, const char *name)
{
    QStringList out;
    const int f = ds.fieldByName(QString::fromUtf8(name))->index();
    for (int r = 0; r < ds.recordCount(); ++r) {
        const plat::Variant v = ds.valueAt(r, f);
        out << (v.isNull() ? QString() : v.toString());
    }
    return out;
}

// The same, walking the cursor from first to eof as the program's loops do.
inline QStringList walk(plat::ClientDataSet &ds, const char *name)
{
    QStringList out;
    plat::Field *f = ds.fieldByName(QString::fromUtf8(name));
    for (ds.first(); !ds.eof(); ds.next())
        out << f->asString();
    return out;
}

// Records the change signals as text, e.g. "inserted 2-2", "current 2".
class SignalLog {
public:
    explicit SignalLog(plat::ClientDataSet &ds)
    {
        QObject::connect(&ds, &plat::ClientDataSet::dataReset, &ctx, [this] { log << "reset"; });
        QObject::connect(&ds, &plat::ClientDataSet::rowsInserted, &ctx,
                         [this](int a, int b) { log << QStringLiteral("inserted %1-%2").arg(a).arg(b); });
        QObject::connect(&ds, &plat::ClientDataSet::rowsRemoved, &ctx,
                         [this](int a, int b) { log << QStringLiteral("removed %1-%2").arg(a).arg(b); });
        QObject::connect(&ds, &plat::ClientDataSet::rowChanged, &ctx,
                         [this](int r) { log << QStringLiteral("changed %1").arg(r); });
        QObject::connect(&ds, &plat::ClientDataSet::currentChanged, &ctx,
                         [this](int r) { log << QStringLiteral("current %1").arg(r); });
        QObject::connect(&ds, &plat::ClientDataSet::stateChanged, &ctx, [this](plat::DataSetState s) {
            static const char *names[] = {"inactive", "browse", "edit", "insert"};
            log << QStringLiteral("state %1").arg(QLatin1String(names[int(s)]));
        });
    }
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }

private:
    QObject ctx;   // ends the connections with the log
    QStringList log;
};

// Fixed regional settings: '.' decimals, dd/MM/yyyy dates.
class TableTest : public ::testing::Test {
protected:
    plat::ScopedFormatSettings settings{testsupport::fullStopSettings()};
};

using testsupport::messageOf;

} // namespace testutil
