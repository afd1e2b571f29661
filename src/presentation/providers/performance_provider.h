#pragma once

// Holds the signed-in player's performance profile. Its repository arrives
// with the player-statistics issue; until then it only keeps the account.

#include <QObject>
#include <QString>

namespace quorvalis {

class PerformanceProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString token() const { return m_token; }
    bool isNewAccount() const { return m_isNewAccount; }
    QString steamId() const { return m_steamId; }

    // An update with the same three values as before does nothing.
    void updateAuth(const QString &token, bool isNewAccount, const QString &steamId);

Q_SIGNALS:
    void authUpdated();

private:
    QString m_token;
    bool m_isNewAccount = false;
    QString m_steamId;
    bool m_updated = false;
};

} // namespace quorvalis
