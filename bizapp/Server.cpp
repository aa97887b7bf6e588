// The automation objects of the stand-in server. Each object records what it
// receives (CallLog) and leaves the work to Company.
#include "bizapp/BizApp.h"
#include "bizapp/CallLog.h"
#include "bizapp/Company.h"
#include "bizapp/Home.h"
#include "bizapp/ServerError.h"
#include "platform/automation/Automation.h"

#include <optional>

namespace bizapp {

namespace {

using plat::Variant;
using Args = std::vector<Variant>;

// The base of every automation object here. Each one carries a dotted path, such as
// SL_IV.MainDataSet.DocNo, under which its calls are logged.
class LoggedObject : public plat::AutoObject {
public:
    explicit LoggedObject(QString path) : m_path(std::move(path)) {}

    Variant invoke(int dispId, plat::InvokeKind kind, Args &args) override
    {
        // The call is recorded before it is dispatched, so a call that then raises is still in the
        // log.
        if (CallLog::enabled())
            CallLog::record(CallRecord{m_path, memberName(dispId), kind, args});
        return AutoObject::invoke(dispId, kind, args);
    }

protected:
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// For example, FindField with two arguments raises "FindField takes one argument, not 2".
const Variant &onlyArg(const Args &args, const QString &member)
{
    if (args.size() != 1)
        throw ServerError(QStringLiteral("%1 takes one argument, not %2").arg(member).arg(args.size()));
    return args.front();
}

// The company connection of one server object, opened on first need and
// shared by every object that server hands out.
class Session {
public:
    // The Company is opened from the configured database on the first call, not when the object is
    // made. Later calls return the same Company.
    Company &company()
    {
        if (!m_company)
            m_company = std::make_unique<Company>(Home::settings().database);
        return *m_company;
    }

private:
    std::unique_ptr<Company> m_company;
};

// One document being built: the master's values from New on, the posted
// lines, and the line appended last while it is not posted yet.
struct Document {
    // Set by New and cleared by Save or Close. Every put, Append and Post needs it to be set.
    bool open = false;
    FieldValues master;
    std::vector<FieldValues> lines;
    // Holds the line being filled. Append or Post moves it into lines, and Save adds it to the
    // draft without posting it.
    std::optional<FieldValues> pending;
};

// Names are compared with case, and a repeated put overwrites in place, keeping the field's first
// position. For example, putting Qty twice leaves one Qty holding the last value.
void setValue(FieldValues &record, const QString &name, Variant v)
{
    for (auto &[n, value] : record) {
        if (n == name) {
            value = std::move(v);
            return;
        }
    }
    record.emplace_back(name, std::move(v));
}

// A value given to a field, as a value of the field's kind. Refuses (naming
// field and value) what the field cannot hold instead of cutting it.
Variant toFieldKind(const Variant &given, const plat::FieldDef &f, const QString &dataset)
{
    Variant v = given;
    // An empty or null value becomes Null for every kind before any check runs.
    if (v.isEmptyOrNull())
        return Variant::null();
    try {
        switch (f.kind) {
        case plat::FieldKind::String: {
            const QString s = v.toString();
            // The length is counted in QString characters. For a field of size 10, an 11-character
            // text is refused.
            if (s.size() > f.size)
                throw ServerError(QStringLiteral("%1: \"%2\" is too long for field %3 (%4 characters at most)")
                                      .arg(dataset, s, f.name)
                                      .arg(f.size));
            return Variant(s);
        }
        case plat::FieldKind::Memo:
            return Variant(v.toString());
        case plat::FieldKind::Bcd: {
            // A floating-point number is approximate anyway: it is rounded to
            // the field's places. An exact decimal must fit them.
            if (v.type() == plat::VarType::R8)
                v = Variant(plat::Bcd::fromDouble(v.toDouble(), f.scale));
            const plat::Bcd b = v.toBcd();
            const plat::Bcd r = b.rescaled(f.scale);
            // The value survives rescaling only when its dropped digits are all zero, so 1.20
            // passes for scale 1 but 1.25 does not.
            if (r.compare(b) != 0)
                throw ServerError(QStringLiteral("%1: %2 has more than %3 decimal places for field %4")
                                      .arg(dataset, b.toPlainString())
                                      .arg(f.scale)
                                      .arg(f.name));
            // f.size is treated as the most digits a value may have, counted after rescaling.
            if (r.precision() > f.size)
                throw ServerError(QStringLiteral("%1: %2 is too large for field %3").arg(dataset, b.toPlainString(), f.name));
            return Variant(r);
        }
        case plat::FieldKind::SmallInt:
        case plat::FieldKind::Integer: {
            const int64_t n = v.toInt64();
            // SmallInt and Integer are checked against the same 32-bit range.
            if (n < INT32_MIN || n > INT32_MAX)
                throw ServerError(QStringLiteral("%1: %2 is too large for field %3").arg(dataset).arg(n).arg(f.name));
            return Variant(int(n));
        }
        case plat::FieldKind::Boolean:
            return Variant(v.toBool());
        case plat::FieldKind::Float:
            return Variant(v.toDouble());
        case plat::FieldKind::Date:
            // Only the date part is kept, so any time of day is dropped.
            return Variant(plat::DateTime::fromQDate(v.toDateTime().date()));
        case plat::FieldKind::DateTime:
            return Variant(v.toDateTime());
        case plat::FieldKind::Blob:
            return Variant(v.toBytes());
        }
    } catch (const ServerError &) {
        throw;
    } catch (const plat::Exception &e) {
        throw ServerError(QStringLiteral("%1: field %2 cannot take the value: %3").arg(dataset, f.name, e.message()));
    }
    // Reached only for a kind that none of the cases handle.
    throw ServerError(QStringLiteral("%1: field %2 has a kind the server does not handle").arg(dataset, f.name));
}

class DataSetObject;

class FieldObject : public LoggedObject {
public:
    FieldObject(std::shared_ptr<DataSetObject> ds, plat::FieldDef def, const QString &dsPath);

private:
    void put(const Variant &v);

    // Keeps its dataset alive for as long as a client holds the field object.
    std::shared_ptr<DataSetObject> m_ds;
    plat::FieldDef m_def;
};

// "MainDataSet" (the master row of the current document) or "cdsDocDetail"
// (its lines). The master takes puts from New to Save; a line from Append to
// Post, or to the next Append or Save, which post it.
class DataSetObject : public LoggedObject, public std::enable_shared_from_this<DataSetObject> {
public:
    DataSetObject(std::shared_ptr<Document> doc, QString name, bool lines, std::vector<plat::FieldDef> fields,
                  const QString &ownerPath)
        : LoggedObject(ownerPath + QLatin1Char('.') + name), m_doc(std::move(doc)), m_name(std::move(name)),
          m_lines(lines), m_fields(std::move(fields))
    {
        // The field name is matched without case. Each call returns a new FieldObject, and
        // shared_from_this requires the dataset to be owned by a shared_ptr, as BizObject does
        // with make_shared.
        addMethod(QStringLiteral("FindField"), [this](Args &a) {
            const QString wanted = onlyArg(a, QStringLiteral("FindField")).toString();
            for (const plat::FieldDef &f : m_fields) {
                if (f.name.compare(wanted, Qt::CaseInsensitive) == 0)
                    return Variant(plat::DispatchPtr(std::make_shared<FieldObject>(shared_from_this(), f, path())));
            }
            throw ServerError(QStringLiteral("%1: Field '%2' not found").arg(m_name, wanted));
        });
        // On the lines dataset, a line still pending is posted first and a new empty line becomes
        // the target of later puts.
        addMethod(QStringLiteral("Append"), [this](Args &) {
            requireDocument();
            if (!m_lines)
                throw ServerError(QStringLiteral("%1 holds the one master row of the document: call New for another").arg(m_name));
            if (m_doc->pending)
                m_doc->lines.push_back(std::move(*m_doc->pending));
            m_doc->pending = FieldValues{};
            return Variant();
        });
        // On the master, Post only checks that a document is open. On the lines, there must be a
        // pending line, which is then moved to the posted lines.
        addMethod(QStringLiteral("Post"), [this](Args &) {
            requireDocument();
            if (m_lines) {
                if (!m_doc->pending)
                    throw ServerError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
                m_doc->lines.push_back(std::move(*m_doc->pending));
                m_doc->pending.reset();
            }
            return Variant();
        });
    }

    // The record that puts go to now.
    FieldValues &current()
    {
        // The master row exists as soon as New has run. A line exists only between Append and its
        // posting.
        requireDocument();
        if (!m_lines)
            return m_doc->master;
        if (!m_doc->pending)
            throw ServerError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
        return *m_doc->pending;
    }
    const QString &name() const { return m_name; }

private:
    void requireDocument() const
    {
        if (!m_doc->open)
            throw ServerError(QStringLiteral("%1: no document is open; call New first").arg(m_name));
    }

    std::shared_ptr<Document> m_doc;
    QString m_name;
    bool m_lines;
    std::vector<plat::FieldDef> m_fields;
};

FieldObject::FieldObject(std::shared_ptr<DataSetObject> ds, plat::FieldDef def, const QString &dsPath)
    : LoggedObject(dsPath + QLatin1Char('.') + def.name), m_ds(std::move(ds)), m_def(std::move(def))
{
    addProperty(QStringLiteral("Value"), {}, [this](const Variant &v) { put(v); });
    // A null or empty value becomes an empty string. Each property converts the value first and
    // then stores it through put with the field's checks; only setters are given here.
    addProperty(QStringLiteral("AsString"), {},
                [this](const Variant &v) { put(Variant(v.isEmptyOrNull() ? QString() : v.toString())); });
    addProperty(QStringLiteral("AsFloat"), {}, [this](const Variant &v) { put(Variant(v.toDouble())); });
    addProperty(QStringLiteral("AsBoolean"), {}, [this](const Variant &v) { put(Variant(v.toBool())); });
}

// The value is stored under the field's own spelling of its name, so puts through
// FindField("docno") and FindField("DocNo") reach the same entry.
void FieldObject::put(const Variant &v)
{
    setValue(m_ds->current(), m_def.name, toFieldKind(v, m_def, m_ds->name()));
}

class DataSetsObject : public LoggedObject {
public:
    DataSetsObject(plat::DispatchPtr master, plat::DispatchPtr detail, const QString &ownerPath)
        : LoggedObject(ownerPath + QStringLiteral(".DataSets"))
    {
        // The two names are matched without case. Each call returns the same dataset object, which
        // the captured pointers keep alive.
        addMethod(QStringLiteral("Find"), [master, detail](Args &a) {
            const QString name = onlyArg(a, QStringLiteral("Find")).toString();
            if (name.compare(QLatin1String("MainDataSet"), Qt::CaseInsensitive) == 0)
                return Variant(master);
            if (name.compare(QLatin1String("cdsDocDetail"), Qt::CaseInsensitive) == 0)
                return Variant(detail);
            throw ServerError(QStringLiteral("Dataset '%1' not found").arg(name));
        });
    }
};

// The business object of one document type: New starts a document, Save
// stores it (or raises, keeping it for another try), Close drops what is
// not saved.
class BizObject : public LoggedObject {
public:
    // Building a business object asks the Session for its Company, so the first Find opens the
    // database. Both datasets share m_doc, so a line put through the lines dataset and the master
    // put through MainDataSet end up in one document.
    BizObject(std::shared_ptr<Session> session, const QString &type)
        : LoggedObject(type), m_session(std::move(session)), m_type(type), m_doc(std::make_shared<Document>())
    {
        Company &c = m_session->company();
        auto master = std::make_shared<DataSetObject>(m_doc, QStringLiteral("MainDataSet"), false,
                                                      c.documentFields(type, false), type);
        auto detail = std::make_shared<DataSetObject>(m_doc, QStringLiteral("cdsDocDetail"), true,
                                                      c.documentFields(type, true), type);
        m_dataSets = std::make_shared<DataSetsObject>(master, detail, type);

        addProperty(QStringLiteral("DataSets"), [this](Args &) { return Variant(m_dataSets); });
        // Any unsaved document is discarded and a new, empty one is opened.
        addMethod(QStringLiteral("New"), [this](Args &) {
            *m_doc = Document{};
            m_doc->open = true;
            return Variant();
        });
        addMethod(QStringLiteral("Save"), [this](Args &) {
            if (!m_doc->open)
                throw ServerError(QStringLiteral("%1: no document to save; call New first").arg(m_type));
            // The draft is a copy, and a pending line is included without being posted. If
            // saveDocument raises, the document stays as it was and Save can be called again.
            DocumentDraft draft{m_type, m_doc->master, m_doc->lines};
            if (m_doc->pending)
                draft.lines.push_back(*m_doc->pending);
            m_session->company().saveDocument(draft);
            *m_doc = Document{};
            return Variant();
        });
        // Close also works when no document is open, and it leaves none open.
        addMethod(QStringLiteral("Close"), [this](Args &) {
            *m_doc = Document{};
            return Variant();
        });
    }

private:
    std::shared_ptr<Session> m_session;
    QString m_type;
    std::shared_ptr<Document> m_doc;
    plat::DispatchPtr m_dataSets;
};

class BizObjectsObject : public LoggedObject {
public:
    explicit BizObjectsObject(std::shared_ptr<Session> session) : LoggedObject(QStringLiteral("BizApp.BizObjects"))
    {
        // Each Find creates a new business object with its own document. Two Finds of SL_IV
        // therefore build separate documents over the same Session and connection.
        addMethod(QStringLiteral("Find"), [session](Args &a) {
            const QString wanted = onlyArg(a, QStringLiteral("Find")).toString();
            const QString type = canonicalDocumentType(wanted);
            if (type.isEmpty())
                throw ServerError(QStringLiteral("Business object '%1' not found").arg(wanted));
            return Variant(plat::DispatchPtr(std::make_shared<BizObject>(session, type)));
        });
    }
};

class DBManagerObject : public LoggedObject {
public:
    explicit DBManagerObject(std::shared_ptr<Session> session) : LoggedObject(QStringLiteral("BizApp.DBManager"))
    {
        // Takes exactly one argument, the SQL text, and returns whatever executeToPacket makes of
        // it.
        addMethod(QStringLiteral("Execute"), [session](Args &a) {
            return session->company().executeToPacket(onlyArg(a, QStringLiteral("Execute")).toString());
        });
    }
};

class BizAppObject : public LoggedObject {
public:
    // One Session is shared by DBManager, BizObjects and every business object they create, so all
    // of them use the same Company.
    BizAppObject() : LoggedObject(QStringLiteral("BizApp")), m_session(std::make_shared<Session>())
    {
        m_dbManager = std::make_shared<DBManagerObject>(m_session);
        m_bizObjects = std::make_shared<BizObjectsObject>(m_session);
        // IsLogin and BuildNo are read from the settings on each call, not stored when the object
        // is made.
        addProperty(QStringLiteral("IsLogin"), [](Args &) { return Variant(Home::settings().loggedIn()); });
        addProperty(QStringLiteral("BuildNo"), [](Args &) { return Variant(Home::settings().buildNo); });
        addProperty(QStringLiteral("DBManager"), [this](Args &) { return Variant(m_dbManager); });
        addProperty(QStringLiteral("BizObjects"), [this](Args &) { return Variant(m_bizObjects); });
    }

private:
    std::shared_ptr<Session> m_session;
    plat::DispatchPtr m_dbManager;
    plat::DispatchPtr m_bizObjects;
};

} // namespace

void RegisterServer()
{
    // Each creation of the class calls this factory, which returns a new BizAppObject with its own
    // Session.
    plat::RegisterOleClass(QString::fromLatin1(ProgId), [] {
        Home::settings();   // the first use creates the demo company
        return plat::DispatchPtr(std::make_shared<BizAppObject>());
    });
}

} // namespace bizapp
