#pragma once

// Holds the profile screen's account view; it reads the performance
// provider it was built with. The public-profile check arrives with the
// statistics data; until then its result is a plain observable value.

#include "presentation/providers/performance_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace quorvalis {

class ProfileProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProfileProvider(PerformanceProvider *performance, QObject *parent = nullptr);

    PerformanceProvider *performanceProvider() const { return m_performance; }
    QString token() const { return m_token; }
    bool isSignedIn() const { return m_isSignedIn; }
    QString steamId() const { return m_steamId; }

    void updateAuth(const QString &token, bool isSignedIn, const QString &steamId);

    // The public-profile check: one has finished, the last one failed, and
    // the verdict's status (none while there is no verdict).
    bool hasChecked() const { return m_hasChecked; }
    bool hasError() const { return m_hasError; }
    std::optional<int> status() const { return m_status; }
    // Notifies on a real change only.
    void setCheckResult(bool hasChecked, bool hasError, std::optional<int> status);
    // Starts a new check. Without the statistics repository there is no
    // check to run, so the result stands.
    void isProfilePublic();
    // True while a check that replaces the view runs.
    bool isLoading() const { return m_isLoading; }
    // The failure text of the last completed check, or none.
    const std::optional<QString> &failure() const { return m_failure; }
    // The player photo URL of the performance provider's loaded profile.
    std::optional<QString> profileImage() const;
    // Set by the public-profile check; notifies on a change.
    void setCheckState(bool loading, std::optional<QString> failure);
    // Clears the check's state and credentials, so a running check is
    // ignored; notifies.
    void reset();
    quint64 generation() const { return m_generation; }

Q_SIGNALS:
    void authUpdated();
    // Any value above changed, its performance provider's profile included.
    void changed();

private:
    QPointer<PerformanceProvider> m_performance;
    QString m_token;
    bool m_isSignedIn = false;
    QString m_steamId;
    bool m_hasChecked = false;
    bool m_hasError = false;
    std::optional<int> m_status;
    bool m_isLoading = false;
    std::optional<QString> m_failure;
    quint64 m_generation = 0;
};

} // namespace quorvalis
