#pragma once
// Exceptions and the few conversions the station uses.
#include <QString>
#include <exception>
#include <string>

namespace rtl {

// Base of every failure the platform raises. The class name is what error reports show.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}
    ~Exception() override = default;
    const QString& Message() const { return m_message; }
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                           \
    public:                                                              \
        using Base::Base;                                                \
        const char* ClassName() const override { return #Name; }         \
    };

// A silent abort: handlers stop, no error box is shown.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    using Exception::Exception;
    const char* ClassName() const override { return "EAbort"; }
};
RTL_EXCEPTION_CLASS(EConvertError, Exception)
RTL_EXCEPTION_CLASS(EDatabaseError, Exception)
RTL_EXCEPTION_CLASS(EInvalidGraphic, Exception)
RTL_EXCEPTION_CLASS(EInvalidOperation, Exception)
RTL_EXCEPTION_CLASS(EReadError, Exception)

// Throws EAbort.
[[noreturn]] void Abort();

QString IntToStr(long long value);
// Decimal integer in 32-bit range with optional sign and optional $ hex; no blanks allowed.
// Raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString& text);
// Drops leading and trailing characters whose codes are 32 or below.
QString Trim(const QString& text);

}  // namespace rtl
