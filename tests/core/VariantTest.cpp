/*
 * Tests plat::Variant conversions and late-bound calls. Conversions follow the current
 * FormatSettings. Failures throw EVariantError naming both types, or EConvertError when text
 * cannot be read as a number. Each get, put or call looks up a member's id by name through
 * IDispatch, then invokes it with a kind and an argument vector.
 */
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/Variant.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(Variant, NullConvertsToNothing)
{
    // Null converts to nothing, and each message names the target type as listed.
    const Variant null = Variant::null();
    const struct { const char *target; std::function<void()> convert; } cases[] = {
        {"String", [&] { null.toString(); }},
        {"Double", [&] { null.toDouble(); }},
        {"Integer", [&] { null.toInt(); }},
        {"Int64", [&] { null.toInt64(); }},
        {"Date", [&] { null.toDateTime(); }},
        {"Boolean", [&] { null.toBool(); }},
        {"Currency", [&] { null.toCurrency(); }},
        {"FMTBcd", [&] { null.toBcd(); }},
        {"Dispatch", [&] { null.toDispatch(); }},
    };
    for (const auto &c : cases) {
        try {
            c.convert();
            ADD_FAILURE() << c.target;
        } catch (const EVariantError &e) {
            EXPECT_EQ(e.message(), QString("Could not convert variant of type (Null) into type (%1)").arg(c.target));
        }
    }
}

TEST(Variant, Conversions)
{
    ScopedFormatSettings scope(testsupport::fullStopSettings());
    // A default Variant, unlike Null, reads as empty text, zero and false.
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_FALSE(Variant().toBool());
    const struct { const char *name; Variant v; QString text; } texts[] = {
        {"integer", Variant(42), "42"},
        {"double", Variant(1.0 / 3), "0.333333333333333"},
        {"currency", Variant(Currency::fromRaw(25000)), "2.5"},
        {"boolean", Variant(true), "True"},
        {"bcd", Variant(Bcd(1050, 2)), "10.5"},
        {"date", Variant(DateTime(45351)), "29/02/2024"},
        {"date and time", Variant(DateTime(45351.5)), "29/02/2024 12:00:00"},
        {"one-byte integer", Variant::fromI1(-1), "-1"},
    };
    for (const auto &c : texts)
        EXPECT_EQ(c.v.toString(), c.text) << c.name;
    // Conversion to integer rounds half to even, so 2.5 gives 2 and currency -1.5 gives -2. true
    // gives -1, and the text "2.5" gives 2.
    const struct { const char *name; Variant v; int i; } ints[] = {
        {"2.5 to even", Variant(2.5), 2}, {"3.5 to even", Variant(3.5), 4}, {"true", Variant(true), -1},
        {"text", Variant("17"), 17}, {"text with fraction", Variant("2.5"), 2}, {"currency", Variant(Currency::fromRaw(-15000)), -2},
    };
    for (const auto &c : ints)
        EXPECT_EQ(c.v.toInt(), c.i) << c.name;
    // From text and from a double alike, 8764.5 raw rounds to even, 8764, while Bcd keeps every
    // digit.
    EXPECT_EQ(Variant("0.87645").toCurrency().raw(), 8764);
    EXPECT_EQ(Variant(0.87645).toCurrency().raw(), 8764);
    EXPECT_EQ(Variant(0.87645).toBcd().toPlainString(), "0.87645");
    EXPECT_TRUE(Variant("TRUE").toBool());
    EXPECT_FALSE(Variant("false").toBool());
    EXPECT_EQ(Variant("05/03/2024").toDateTime(), EncodeDate(2024, 3, 5));
    // Unreadable text throws EConvertError, but an int overflow throws EVariantError.
    EXPECT_THROW(Variant("1,5").toDouble(), EConvertError);
    EXPECT_THROW(Variant(1e12).toInt(), EVariantError);
    EXPECT_EQ(Variant(QString::fromUtf8("\xE2\x82\xAC")).toBytes(), QByteArray("\x80"));
    EXPECT_EQ(Variant(QByteArray("\x80")).toString(), QString::fromUtf8("\xE2\x82\xAC"));
    // A null dispatch pointer gives an empty Variant. A by-ref copy equals its value, but equality
    // compares types too.
    EXPECT_EQ(Variant(DispatchPtr()).type(), VarType::Empty);
    EXPECT_TRUE(Variant(1).byRef().isByRef());
    EXPECT_EQ(Variant(1), Variant(1).byRef());
    EXPECT_FALSE(Variant(1) == Variant(1.0));
}

// Records every name lookup and invocation; knows the members "Name" and "Add".
class Recorder : public IDispatch {
public:
    // Every lookup and invoke appends here, in call order.
    QStringList log;
    Variant name = "first";

    // Names match case-insensitively: Name is 1, Add is 2, and any other name is -1.
    int getIdOfName(const QString &n) override
    {
        log << "resolve " + n;
        if (n.compare("Name", Qt::CaseInsensitive) == 0)
            return 1;
        if (n.compare("Add", Qt::CaseInsensitive) == 0)
            return 2;
        return -1;
    }
    // A put on id 1 stores its first argument, and any other invoke on id 1 returns it. Every
    // other id sums its arguments as ints, giving 0 with none.
    Variant invoke(int id, InvokeKind kind, std::vector<Variant> &args) override
    {
        log << QString("invoke %1 kind %2 args %3").arg(id).arg(int(kind)).arg(args.size());
        if (id == 1 && kind == InvokeKind::PropertyPut) {
            name = args.at(0);
            return {};
        }
        if (id == 1)
            return name;
        int sum = 0;
        for (const Variant &a : args)
            sum += a.toInt();
        return sum;
    }
};

TEST(Variant, LateBoundCallsResolveEveryTime)
{
    auto object = std::make_shared<Recorder>();
    const Variant v{DispatchPtr(object)};
    EXPECT_EQ(v.get("name").toString(), "first");
    v.put("NAME", "second");
    EXPECT_EQ(v.get("Name").toString(), "second");
    EXPECT_EQ(v.call("Add", 2, 3, 4).toInt(), 9);
    EXPECT_EQ(v.call("Add").toInt(), 0);
    // Every access resolves its name again, passed as written. The log records kind 1 for a get, 2
    // for a put and 0 for a call.
    EXPECT_EQ(object->log, QStringList({"resolve name", "invoke 1 kind 1 args 0", "resolve NAME", "invoke 1 kind 2 args 1",
                                        "resolve Name", "invoke 1 kind 1 args 0", "resolve Add", "invoke 2 kind 0 args 3",
                                        "resolve Add", "invoke 2 kind 0 args 0"}));
    try {
        // An unknown name, which the lookup answers with -1, surfaces as EOleError naming the
        // member.
        v.call("Foo");
        ADD_FAILURE() << "unknown member called";
    } catch (const EOleError &e) {
        EXPECT_EQ(e.message(), "Member \"Foo\" not found");
    }
    try {
        // A Variant holding no dispatch object fails as a conversion to Dispatch.
        Variant(5).get("Name");
        ADD_FAILURE() << "call on a number";
    } catch (const EVariantError &e) {
        EXPECT_EQ(e.message(), "Could not convert variant of type (Integer) into type (Dispatch)");
    }
}

} // namespace
