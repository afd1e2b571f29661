#pragma once

// Holds the signed-in player's performance profile. Its repository arrives
// with the player-statistics issue; until then it keeps the account and
// the profile summary its loader sets.

#include <QObject>
#include <QString>

#include <optional>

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

    // What the app bar and the profile page read of the loaded profile.
    struct PlayerSummary
    {
        QString playerName;
        QString photoUrl;
        // The display name of the profile's rank, when it has one.
        std::optional<QString> rankName;
        bool operator==(const PlayerSummary &) const = default;
    };
    const std::optional<PlayerSummary> &profile() const { return m_profile; }
    std::optional<QString> rankName() const { return m_profile ? m_profile->rankName : std::nullopt; }
    // Set by the profile's loader; notifies on a change.
    void setProfile(std::optional<PlayerSummary> profile);
    // Drops the profile and the account; notifies.
    void reset();

Q_SIGNALS:
    void authUpdated();
    void changed();

private:
    QString m_token;
    bool m_isNewAccount = false;
    QString m_steamId;
    bool m_updated = false;
    std::optional<PlayerSummary> m_profile;
};

} // namespace quorvalis
