#pragma once
// The automation value: the kinds the program passes to and gets from the
// accounting server and keeps in its tables, with Delphi's conversions.
// Converting Null (or an object) to a text, number or date raises EVariantError.
#include "Bcd.h"
#include "Currency.h"
#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

namespace plat {

class IDispatch;
using DispatchPtr = std::shared_ptr<IDispatch>;

enum class VarType {
    Empty,    // VT_EMPTY: unassigned
    Null,     // VT_NULL
    I1,       // VT_I1
    I2,       // VT_I2
    I4,       // VT_I4
    I8,       // VT_I8
    R8,       // VT_R8
    Cy,       // VT_CY
    Date,     // VT_DATE (OLE date)
    Bool,     // VT_BOOL
    BStr,     // VT_BSTR
    Bcd,      // a decimal of its own scale (FMTBcd)
    Bytes,    // an array of bytes (blob)
    Dispatch  // an automation object
};

QString VarTypeName(VarType t);   // "Null", "String", "Currency", ... as Delphi names them

class Variant {
public:
    Variant() = default;                       // Empty
    static Variant null();
    static Variant fromI1(int8_t v);
    static Variant fromI2(int16_t v);
    static Variant fromI8(int64_t v);
    Variant(bool v);
    Variant(int v);                            // VT_I4
    Variant(double v);                         // VT_R8
    Variant(Currency v);                       // VT_CY
    Variant(DateTime v);                       // VT_DATE
    Variant(const QString &v);                 // VT_BSTR
    Variant(const char *v);                    // VT_BSTR (UTF-8)
    Variant(const Bcd &v);
    Variant(const QByteArray &v);              // Bytes
    Variant(DispatchPtr v);                    // Dispatch (a null pointer gives Empty)

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const;                    // I1..R8, Cy, Bcd

    // By-reference flag (VT_BYREF): the callee may write the argument back.
    bool isByRef() const { return m_byRef; }
    Variant byRef() const { Variant v = *this; v.m_byRef = true; return v; }

    // Conversions. Empty converts to "" / 0 / false; Null and objects raise
    // EVariantError; a text converts with the regional settings (EConvertError).
    QString toString() const;
    double toDouble() const;
    int toInt() const;
    int64_t toInt64() const;
    bool toBool() const;                       // "True"/"False" (any case) or a number
    Currency toCurrency() const;
    DateTime toDateTime() const;
    Bcd toBcd() const;
    QByteArray toBytes() const;                // a text gives its Windows-1252 bytes
    DispatchPtr toDispatch() const;            // EVariantError when not an object

    // Late-bound calls on an object (see IDispatch): every call resolves the
    // member name anew, then invokes it. Errors are EOleError / EOleException.
    Variant get(const QString &member) const;
    Variant get(const QString &member, std::vector<Variant> args) const;
    void put(const QString &member, const Variant &value) const;
    Variant call(const QString &member) const;
    Variant call(const QString &member, std::vector<Variant> args) const;
    template <typename... A>
    Variant call(const QString &member, const A &...args) const
    {
        return call(member, std::vector<Variant>{Variant(args)...});
    }

    // Same kind and same value (texts compare exactly).
    bool operator==(const Variant &o) const;

private:
    VarType m_type = VarType::Empty;
    bool m_byRef = false;
    std::variant<std::monostate, int64_t, double, Currency, DateTime, bool, QString, Bcd, QByteArray, DispatchPtr> m_value;
};

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// A late-bound automation object. Names are resolved without regard to case.
class IDispatch {
public:
    virtual ~IDispatch() = default;
    // The member's id, or -1 when the object has no such member.
    virtual int getIdOfName(const QString &name) = 0;
    // Arguments by reference may be written back. A failure the server reports
    // is raised as EOleException with the server's own description.
    virtual Variant invoke(int dispId, InvokeKind kind, std::vector<Variant> &args) = 0;
};

} // namespace plat
