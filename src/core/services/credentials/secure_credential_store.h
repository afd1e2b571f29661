#pragma once

// A stateless front of the platform's secure storage: read, write and delete
// a text value by a text key. Every failure of the platform (no keyring, a
// locked one, a refused access, a time-out) is raised as
// SecureCredentialStoreError; callers decide what a failure means.

#include <QString>
#include <qcorotask.h>

#include <optional>
#include <stdexcept>

namespace quorvalis {

class SecureCredentialStoreError : public std::runtime_error
{
public:
    explicit SecureCredentialStoreError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class SecureCredentialStore
{
public:
    virtual ~SecureCredentialStore() = default;

    // None when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<> write(const QString &key, const QString &value) = 0;
    // Deleting a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(const QString &key) = 0;
};

} // namespace quorvalis
