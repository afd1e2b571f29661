#pragma once

// What data sources throw. Repositories catch these and hand the Failure of
// the same name upward (failure.h); nothing here crosses a repository.

#include <QString>

#include <exception>
#include <optional>

namespace quorvalis {

class AppException : public std::exception
{
public:
    explicit AppException(QString message, std::optional<QString> code = std::nullopt);

    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }

    // "AppException: <message>" with " (Code: <code>)" when a code is set;
    // subclasses name themselves and leave the code out.
    virtual QString toString() const;
    const char *what() const noexcept override;

protected:
    QString m_message;
    std::optional<QString> m_code;

private:
    mutable QByteArray m_what;
};

class ServerException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override;
};

class NetworkException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override;
};

class TimeoutException : public NetworkException
{
public:
    using NetworkException::NetworkException;
};

class CacheException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override;
};

class AuthException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override;
};

class UnauthorizedException : public AuthException
{
public:
    using AuthException::AuthException;
};

class ValidationException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override;
};

// Reads like AppException, code included.
class NotFoundException : public AppException
{
public:
    using AppException::AppException;
};

} // namespace quorvalis
