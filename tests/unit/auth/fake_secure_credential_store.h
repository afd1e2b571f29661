#pragma once

// The keyring in memory: a map of key to text, a switch that makes writes
// (or every call) fail as a missing keyring does, and a gate that holds reads
// until the test releases them.

#include "core/services/credentials/secure_credential_store.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <qcorosignal.h>

namespace quorvalis::test {

class FakeSecureCredentialStore : public QObject, public SecureCredentialStore
{
    Q_OBJECT

public:
    QHash<QString, QString> entries;
    bool failWrites = false;
    bool failAll = false;
    // Fails the write of this key only.
    QString failWriteOf;
    bool holdReads = false;
    // Every call in order: "read:k", "write:k", "delete:k".
    QStringList calls;
    // What the read-back after a write gives instead of the stored value.
    std::optional<QString> readBackOverride;

    void release()
    {
        holdReads = false;
        Q_EMIT released();
    }

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        calls << QStringLiteral("read:") + key;
        if (holdReads)
            co_await qCoro(this, &FakeSecureCredentialStore::released);
        if (failAll)
            throw SecureCredentialStoreError(QStringLiteral("Unknown error"));
        if (readBackOverride && calls.size() > 1 && calls[calls.size() - 2].startsWith(u"write:"))
            co_return readBackOverride;
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }

    QCoro::Task<> write(const QString &key, const QString &value) override
    {
        calls << QStringLiteral("write:") + key;
        if (failAll || failWrites || key == failWriteOf)
            throw SecureCredentialStoreError(QStringLiteral("Unknown error"));
        entries.insert(key, value);
        co_return;
    }

    QCoro::Task<> remove(const QString &key) override
    {
        calls << QStringLiteral("delete:") + key;
        if (failAll)
            throw SecureCredentialStoreError(QStringLiteral("Unknown error"));
        entries.remove(key);
        co_return;
    }

Q_SIGNALS:
    void released();
};

} // namespace quorvalis::test
