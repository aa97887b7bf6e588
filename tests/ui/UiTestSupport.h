#pragma once
// Shared pieces of the widget tests: small tables and a scripted dialogs seam
// that is put back when the test ends.
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace uitest {

// A table of text fields filled row by row.
inline std::unique_ptr<plat::ClientDataSet> MakeTable(const QStringList &fields,
                                                      const std::vector<QStringList> &rows)
{
    auto ds = std::make_unique<plat::ClientDataSet>();
    for (const QString &f : fields) {
        plat::FieldDef def;
        def.name = f;
        def.kind = plat::FieldKind::String;
        def.size = 60;
        ds->addField(def);
    }
    ds->createDataSet();
    for (const QStringList &r : rows) {
        ds->append();
        for (int i = 0; i < r.size(); ++i)
            if (!r[i].isNull())
                ds->fields(i)->setAsString(r[i]);
        ds->post();
    }
    ds->first();
    return ds;
}

// Installs a ScriptedDialogs for the lifetime of the object.
class ScopedDialogs {
public:
    ScopedDialogs()
    {
        auto d = std::make_unique<plat::ScriptedDialogs>();
        m_dialogs = d.get();
        plat::Dialogs::install(std::move(d));
    }
    ~ScopedDialogs() { plat::Dialogs::install(nullptr); }
    plat::ScriptedDialogs *operator->() { return m_dialogs; }
    plat::ScriptedDialogs &get() { return *m_dialogs; }

private:
    plat::ScriptedDialogs *m_dialogs;
};

inline void Flush()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace uitest
