/*
 * A process-wide registry, guarded by a mutex, maps trimmed, lower-cased identifiers to class
 * factories. CreateOleObject copies the matching factory out under the lock, runs it after the
 * lock is released, and wraps the object in a Variant. AutoObject keeps its members in a vector in
 * the order they were added. getIdOfName returns a member's index, and invoke uses that index to
 * pick a handler and run it. Failures of the dispatcher itself raise EOleError, and failures
 * inside a handler are rethrown as EOleException.
 */
#include "platform/automation/Automation.h"

#include "platform/core/Errors.h"

#include <mutex>

namespace plat {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, ClassFactory> factories;   // keyed by the lower-cased identifier
};

Registry &registry()
{
    // A function-local static is built on first use, and that first initialisation is thread-safe.
    static Registry r;
    return r;
}

// " Foo.Bar " and "foo.bar" share one entry.
QString registryKey(const QString &progId) { return progId.trimmed().toLower(); }

} // namespace

void RegisterOleClass(const QString &progId, ClassFactory factory)
{
    if (progId.trimmed().isEmpty())
        throw EOleError(QStringLiteral("Invalid class string: an empty programmatic identifier"));
    if (!factory)
        throw EOleError(QStringLiteral("No class factory given for \"%1\"").arg(progId));
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // operator[] replaces any factory already stored under the same key.
    r.factories[registryKey(progId)] = std::move(factory);
}

void UnregisterOleClass(const QString &progId)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // Erasing a key that is not present does nothing.
    r.factories.erase(registryKey(progId));
}

Variant CreateOleObject(const QString &progId)
{
    ClassFactory factory;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(registryKey(progId));
        if (it == r.factories.end())
            throw EOleError(QStringLiteral("Invalid class string \"%1\": no server is registered under that name").arg(progId));
        // The factory is copied so that it runs without the lock. A factory that registers a class
        // or creates an object itself would otherwise block on this non-recursive mutex.
        factory = it->second;
    }
    DispatchPtr object;
    try {
        object = factory();
    } catch (const EOleError &) {
        throw;
    } catch (const Exception &e) {
        throw EOleException(e.message());
    } catch (const std::exception &e) {
        throw EOleException(QString::fromLocal8Bit(e.what()));
    }
    if (!object)
        throw EOleError(QStringLiteral("The server \"%1\" created no object").arg(progId));
    return Variant(object);
}

int AutoObject::getIdOfName(const QString &name)
{
    // A linear scan in which the first match wins, so a member added later under a name that is
    // already taken cannot be reached by name.
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString AutoObject::memberName(int dispId) const
{
    if (dispId < 0 || size_t(dispId) >= m_members.size())
        return {};
    return m_members[size_t(dispId)].name;
}

Variant AutoObject::invoke(int dispId, InvokeKind kind, std::vector<Variant> &args)
{
    if (dispId < 0 || size_t(dispId) >= m_members.size())
        throw EOleError(QStringLiteral("Member not found (id %1)").arg(dispId));
    const Member &m = m_members[size_t(dispId)];

    // Choose the handler before running anything, so that a kind error is the
    // dispatcher's own (EOleError) and never mistaken for a server failure.
    const Method *reader = nullptr;
    if (kind == InvokeKind::PropertyPut) {
        if (!m.put)
            throw EOleError(QStringLiteral("Member \"%1\" is read-only").arg(m.name));
        if (args.size() != 1)
            throw EOleError(QStringLiteral("Invalid number of parameters for a put of \"%1\"").arg(m.name));
    } else if (kind == InvokeKind::Method) {
        // A method call prefers the method handler and falls back to the getter. For example, a
        // member added with addProperty runs its getter when it is invoked as a method.
        reader = m.method ? &m.method : (m.get ? &m.get : nullptr);
    } else {
        reader = m.get ? &m.get : (m.method ? &m.method : nullptr);
    }
    // Only a member that has just a setter reaches this error for a get or a call.
    if (kind != InvokeKind::PropertyPut && !reader)
        throw EOleError(QStringLiteral("Member \"%1\" is write-only").arg(m.name));

    try {
        if (kind == InvokeKind::PropertyPut) {
            m.put(args.front());
            return {};
        }
        return (*reader)(args);
    } catch (const EOleException &) {
        throw;
    } catch (const Exception &e) {
        throw EOleException(e.message());
    } catch (const std::exception &e) {
        throw EOleException(QString::fromLocal8Bit(e.what()));
    }
}

void AutoObject::addProperty(const QString &name, Getter get, Setter put)
{
    // Ids are vector positions and members are only ever appended, so every id handed out earlier
    // stays valid.
    m_members.push_back(Member{name, std::move(get), std::move(put), {}});
}

void AutoObject::addMethod(const QString &name, Method m)
{
    m_members.push_back(Member{name, {}, {}, std::move(m)});
}

} // namespace plat
