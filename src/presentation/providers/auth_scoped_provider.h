#pragma once

// The part every per-account provider shares: the sign-in token and Steam id
// it was last given. Its data sources are rebuilt for every new sign-in token;
// until they arrive with the data layer, this is all such a provider keeps.

#include <QObject>
#include <QString>

namespace quorvalis {

class AuthScopedProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString token() const { return m_token; }
    QString steamId() const { return m_steamId; }

    void updateAuth(const QString &token, const QString &steamId);

Q_SIGNALS:
    // Emitted after every updateAuth, whether or not the account changed.
    void authUpdated();

private:
    QString m_token;
    QString m_steamId;
};

} // namespace quorvalis
