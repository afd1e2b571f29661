#pragma once

// What repositories hand to state holders. Two failures are equal when their
// messages and codes are equal, whatever their subclasses: a screen compares
// "the same problem again", not the kind of object that carries it.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quorvalis {

class Failure
{
public:
    explicit Failure(QString message, std::optional<QString> code = std::nullopt)
        : m_message(std::move(message)), m_code(std::move(code))
    { }
    virtual ~Failure() = default;

    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }

    friend bool operator==(const Failure &a, const Failure &b)
    {
        return &a == &b || (a.m_message == b.m_message && a.m_code == b.m_code);
    }
    // The hash of the message combined by exclusive or with that of the code.
    size_t hashCode() const;

private:
    QString m_message;
    std::optional<QString> m_code;
};

inline size_t qHash(const Failure &failure, size_t seed = 0)
{
    return failure.hashCode() ^ seed;
}

class ServerFailure : public Failure
{
public:
    using Failure::Failure;
};

class NetworkFailure : public Failure
{
public:
    using Failure::Failure;
};

class TimeoutFailure : public NetworkFailure
{
public:
    using NetworkFailure::NetworkFailure;
};

class AuthFailure : public Failure
{
public:
    using Failure::Failure;
};

class UnauthorizedFailure : public AuthFailure
{
public:
    using AuthFailure::AuthFailure;
};

class NotFoundFailure : public Failure
{
public:
    using Failure::Failure;
};

class ValidationFailure : public Failure
{
public:
    using Failure::Failure;
};

class UnknownFailure : public Failure
{
public:
    using Failure::Failure;
};

} // namespace quorvalis
