#pragma once
// Late-bound automation in place of COM: a registry of class factories keyed by
// programmatic identifier, and a base class that servers use to publish members.
#include "platform/core/Variant.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace plat {

using ClassFactory = std::function<DispatchPtr()>;

// Identifiers are matched without regard to case, as the system registry does.
// Registers (or replaces) a factory. EOleError when progId is empty.
void RegisterOleClass(const QString &progId, ClassFactory factory);
void UnregisterOleClass(const QString &progId);
// A new object of the registered class, held in a Variant of kind Dispatch.
// EOleError "Invalid class string" naming the identifier when it is unknown;
// a factory that fails raises EOleException with its description.
Variant CreateOleObject(const QString &progId);

// Convenience base for servers: members are registered by name (case-insensitive)
// with a handler per invoke kind. Ids are positions in the member table, so a
// resolve followed by an invoke is the same path a COM client takes.
// A property get and a method call reach the same member (late binding asks
// for either), a put needs a setter. Arguments arrive in call order. Anything
// a handler throws leaves invoke() as EOleException with the handler's message;
// a bad id, a put on a read-only member or a wrong argument count is EOleError.
class AutoObject : public IDispatch {
public:
    using Getter = std::function<Variant(std::vector<Variant> &args)>;
    using Setter = std::function<void(const Variant &value)>;
    using Method = std::function<Variant(std::vector<Variant> &args)>;

    int getIdOfName(const QString &name) override;
    Variant invoke(int dispId, InvokeKind kind, std::vector<Variant> &args) override;

protected:
    // The registered spelling of a member; empty for an unknown id.
    QString memberName(int dispId) const;
    void addProperty(const QString &name, Getter get, Setter put = {});
    void addMethod(const QString &name, Method m);

private:
    struct Member {
        QString name;
        Getter get;
        Setter put;
        Method method;
    };
    std::vector<Member> m_members;
};

} // namespace plat
