#pragma once
// Error types the program raises, named after the run-time library's classes
// whose messages the program shows. Every error carries its final message text.
#include <QString>
#include <exception>
#include <string>

namespace plat {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

#define PLAT_DECLARE_ERROR(Name, Base) \
    class Name : public Base {         \
    public:                            \
        using Base::Base;              \
    };

PLAT_DECLARE_ERROR(EConvertError, Exception)   // text to number/date conversions
PLAT_DECLARE_ERROR(EVariantError, Exception)   // variant conversions ("Could not convert variant ...")
PLAT_DECLARE_ERROR(EDatabaseError, Exception)  // in-memory table errors ("Field '%s' must have a value")
PLAT_DECLARE_ERROR(EStreamError, Exception)    // file streams
PLAT_DECLARE_ERROR(EFOpenError, EStreamError)  // "Cannot open file \"%s\". %s"
PLAT_DECLARE_ERROR(EFCreateError, EStreamError)// "Cannot create file \"%s\". %s"
PLAT_DECLARE_ERROR(EListError, Exception)      // "List index out of bounds (%d)"
PLAT_DECLARE_ERROR(EOleError, Exception)       // automation: unknown class or member
PLAT_DECLARE_ERROR(EOleException, EOleError)   // automation: the server's own description
PLAT_DECLARE_ERROR(EOverflow, Exception)       // fixed-point overflow ("Floating point overflow")
PLAT_DECLARE_ERROR(EZeroDivide, Exception)     // "Floating point division by zero"
PLAT_DECLARE_ERROR(EInvalidOp, Exception)      // "Invalid floating point operation" (NaN)
PLAT_DECLARE_ERROR(EOutOfMemory, Exception)    // memory ran out, said for what

#undef PLAT_DECLARE_ERROR

// The text an error shows the user: an Exception's message, else what() of a
// standard exception, else "Unknown error".
QString MessageOf(const std::exception_ptr &e);

} // namespace plat
