/*
 * Tests the late-bound automation layer against an in-process server class registered by program
 * id. Covered: creation and unknown ids, case-insensitive names, properties and methods read
 * either way, by-reference write-back, and how errors travel. A failure raised inside a server
 * member must arrive as EOleException with the server's own text, while a refusal by the dispatch
 * layer stays a plain EOleError. The fixture registers the class before each test and removes it
 * after, keeping the latest created instance in m_last so a test can read its lookup counter.
 */
#include "platform/automation/Automation.h"
#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using plat::Variant;
using testsupport::messageOf;

namespace {

// A small server: a settable number, a method, members that fail in the
// ways a server can, and a method that writes its by-reference argument back.
class Counter : public plat::AutoObject {
public:
    // Counts getIdOfName calls, so a test can tell whether names are resolved on every call.
    int lookups = 0;

    Counter()
    {
        addProperty(QStringLiteral("Value"), [this](std::vector<Variant> &) { return Variant(m_value); },
                    [this](const Variant &v) { m_value = v.toInt(); });
        // Name has a getter and no setter, which is what makes putting Name a dispatch refusal in
        // DispatchErrorsAreNotServerFailures.
        addProperty(QStringLiteral("Name"), [](std::vector<Variant> &) { return Variant("counter"); });
        addMethod(QStringLiteral("Add"), [this](std::vector<Variant> &a) { return Variant(m_value + a.at(0).toInt()); });
        // Writes back only when the argument came by reference, and marks the new value
        // by-reference again so the caller still sees a reference.
        addMethod(QStringLiteral("Upper"), [](std::vector<Variant> &a) {
            if (a.at(0).isByRef())
                a[0] = Variant(a[0].toString().toUpper()).byRef();
            return Variant();
        });
        addMethod(QStringLiteral("FailPlat"), [](std::vector<Variant> &) -> Variant { throw plat::EConvertError("'x' is not a valid integer value"); });
        addMethod(QStringLiteral("FailStd"), [](std::vector<Variant> &) -> Variant { throw std::runtime_error("disk full"); });
        addMethod(QStringLiteral("FailOle"), [](std::vector<Variant> &) -> Variant { throw plat::EOleException("already described"); });
        // The inner object has no Colour member, so the lookup error arises inside this method and
        // must surface as this method's server failure.
        addMethod(QStringLiteral("FailMember"), [](std::vector<Variant> &) -> Variant {
            // a nested late-bound call that the inner object does not answer
            return Variant(plat::DispatchPtr(std::make_shared<Counter>())).get(QStringLiteral("Colour"));
        });
    }

    // Counts each lookup, then resolves the name as the base class does.
    int getIdOfName(const QString &name) override
    {
        ++lookups;
        return AutoObject::getIdOfName(name);
    }

private:
    int m_value = 0;
};

class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each creation makes a fresh Counter and stores it in m_last, so right after
        // CreateOleObject m_last is the instance just made.
        plat::RegisterOleClass(QStringLiteral("Test.Counter"), [this] {
            m_last = std::make_shared<Counter>();
            return plat::DispatchPtr(m_last);
        });
    }
    void TearDown() override { plat::UnregisterOleClass(QStringLiteral("Test.Counter")); }

    std::shared_ptr<Counter> m_last;
};

TEST_F(AutomationTest, UnknownProgIdFailsNamingIt)
{
    const QString msg = messageOf<plat::EOleError>([] { plat::CreateOleObject(QStringLiteral("Nowhere.Server")); });
    EXPECT_TRUE(msg.contains(QLatin1String("Invalid class string"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("Nowhere.Server"))) << msg.toStdString();
}

TEST_F(AutomationTest, ProgIdAndMemberNamesIgnoreCase)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("test.COUNTER"));
    ASSERT_EQ(obj.type(), plat::VarType::Dispatch);
    obj.put(QStringLiteral("value"), Variant(5));
    EXPECT_EQ(obj.get(QStringLiteral("VALUE")).toInt(), 5);
    EXPECT_EQ(obj.call(QStringLiteral("add"), 2).toInt(), 7);
}

TEST_F(AutomationTest, PropertyReadsAsMethodAndMethodAsProperty)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("Test.Counter"));
    EXPECT_EQ(obj.call(QStringLiteral("Name")).toString(), QStringLiteral("counter"));
    EXPECT_EQ(obj.get(QStringLiteral("Add"), {Variant(3)}).toInt(), 3);
}

TEST_F(AutomationTest, UnregisteredProgIdIsUnknownAgain)
{
    // Once the registration is removed, the same id is unknown and creation fails with EOleError.
    plat::UnregisterOleClass(QStringLiteral("Test.Counter"));
    EXPECT_THROW(plat::CreateOleObject(QStringLiteral("Test.Counter")), plat::EOleError);
}

TEST_F(AutomationTest, UnknownMemberFailsNamingIt)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("Test.Counter"));
    const QString msg = messageOf<plat::EOleError>([&] { obj.get(QStringLiteral("Colour")); });
    EXPECT_TRUE(msg.contains(QLatin1String("Colour"))) << msg.toStdString();
}

TEST_F(AutomationTest, EveryCallResolvesTheNameAnew)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("Test.Counter"));
    obj.get(QStringLiteral("Value"));
    obj.get(QStringLiteral("Value"));
    obj.put(QStringLiteral("Value"), Variant(1));
    // Two gets and one put give three lookups, so no name is cached between calls.
    EXPECT_EQ(m_last->lookups, 3);
}

TEST_F(AutomationTest, ByReferenceArgumentIsWrittenBack)
{
    plat::DispatchPtr d = plat::CreateOleObject(QStringLiteral("Test.Counter")).toDispatch();
    std::vector<Variant> args{Variant("abc").byRef()};
    d->invoke(d->getIdOfName(QStringLiteral("Upper")), plat::InvokeKind::Method, args);
    EXPECT_EQ(args[0].toString(), QStringLiteral("ABC"));
    EXPECT_TRUE(args[0].isByRef());
}

TEST_F(AutomationTest, ServerFailuresArriveAsEOleExceptionWithTheServersDescription)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("Test.Counter"));
    struct Case {
        const char *member;
        const char *message;
    };
    // Errors from the platform, from the standard library, ones that are already OLE errors, and a
    // nested failed lookup must all reach the caller as EOleException whose message is exactly the
    // original text.
    const Case cases[] = {
        {"FailPlat", "'x' is not a valid integer value"},
        {"FailStd", "disk full"},
        {"FailOle", "already described"},
        {"FailMember", "Member \"Colour\" not found"},
    };
    for (const Case &c : cases) {
        const QString msg = messageOf<plat::EOleException>([&] { obj.call(QString::fromLatin1(c.member)); });
        EXPECT_EQ(msg, QString::fromLatin1(c.message)) << c.member;
    }
}

TEST_F(AutomationTest, DispatchErrorsAreNotServerFailures)
{
    const Variant obj = plat::CreateOleObject(QStringLiteral("Test.Counter"));
    bool serverFailure = true;
    QString msg;
    try {
        obj.put(QStringLiteral("Name"), Variant("x"));
    } catch (const plat::EOleError &e) {
        // The error is caught as the base EOleError and its dynamic type is checked, which tells a
        // dispatch refusal apart from a server failure.
        serverFailure = dynamic_cast<const plat::EOleException *>(&e) != nullptr;
        msg = e.message();
    }
    EXPECT_FALSE(serverFailure);
    EXPECT_TRUE(msg.contains(QLatin1String("Name"))) << msg.toStdString();
}

TEST_F(AutomationTest, FailingFactoryRaisesItsDescription)
{
    // A factory that throws is treated like a failing server member, so its message arrives
    // unchanged as an EOleException.
    plat::RegisterOleClass(QStringLiteral("Test.Broken"), []() -> plat::DispatchPtr {
        throw plat::EFOpenError("Cannot open file \"company.db\"");
    });
    const QString msg = messageOf<plat::EOleException>([] { plat::CreateOleObject(QStringLiteral("Test.Broken")); });
    // Unregistered inside the test, because TearDown removes only Test.Counter.
    plat::UnregisterOleClass(QStringLiteral("Test.Broken"));
    EXPECT_EQ(msg, QStringLiteral("Cannot open file \"company.db\""));
}

} // namespace
