#pragma once

// Holds post-game analysis documents of the signed-in player. Its data sources are rebuilt for every new sign-in token;
// they arrive with the data layer, until then it only keeps the account.

#include <QObject>
#include <QString>

namespace quorvalis {

class PGADetailProvider : public QObject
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
