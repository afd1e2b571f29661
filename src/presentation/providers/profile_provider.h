#pragma once

// The signed-in player's public-profile check: whether the analysis
// features are unlocked and, if not, why. It runs the check at sign-in,
// trusts a stored unlocked verdict for a day, allows a manual re-check at
// most once a minute (longer when the server says so), waits out a
// re-check the server runs itself, and drops every answer that belongs to
// an earlier sign-in. It also re-broadcasts its performance provider, from
// whose profile it serves the player's photo.

#include "data/datasources/local/public_check_unlock_store.h"
#include "data/repositories/public_account_check_repository.h"
#include "presentation/providers/performance_provider.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;

class ProfileProvider : public QObject
{
    Q_OBJECT

public:
    // The stored verdict is trusted this long before a background re-check.
    static constexpr std::chrono::hours kUnlockTrust { 24 };
    // A manual re-check starts this cooldown before it sends anything.
    static constexpr std::chrono::seconds kRefreshCooldown { 60 };
    // The wait on a re-check the server runs: its delay (5 s when it gives
    // none), kept within these bounds.
    static constexpr std::chrono::seconds kServerWaitDefault { 5 };
    static constexpr std::chrono::seconds kServerWaitMin { 1 };
    static constexpr std::chrono::seconds kServerWaitMax { 15 };

    using RepositoryFactory = std::function<std::shared_ptr<PublicAccountCheckRepository>(const QString &token)>;
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    struct Dependencies
    {
        // Built for every new session token; unset: no check is ever run.
        RepositoryFactory repository;
        // BoxPublicCheckUnlockStore over StorageService::instance() when unset.
        std::shared_ptr<const PublicCheckUnlockStore> unlockStore;
        Clock *clock = nullptr;
        // The wait on the server's re-check; the clock's sleep when unset.
        Delay delay;
    };

    explicit ProfileProvider(PerformanceProvider *performance, QObject *parent = nullptr);
    ProfileProvider(PerformanceProvider *performance, Dependencies dependencies, QObject *parent = nullptr);
    ~ProfileProvider() override;

    PerformanceProvider *performanceProvider() const { return m_performance; }
    QString token() const { return m_token; }
    bool isSignedIn() const { return m_isSignedIn; }
    QString steamId() const { return m_steamId; }

    // On every change of the sign-in state: signed in with the session's
    // token and Steam id, or signed out with both empty.
    void updateAuth(const QString &token, bool isSignedIn, const QString &steamId);

    // The first check after a sign-in.
    QCoro::Task<> checkOnLaunch();
    // The main layout's retry: a check that joins one already running.
    QCoro::Task<> isProfilePublic();
    // The locked views' manual re-check.
    QCoro::Task<> refreshProfile();
    bool canRefresh();
    std::chrono::milliseconds refreshCooldownRemaining();
    // Read once per Steam id from the store, then held.
    std::optional<QDateTime> refreshAvailableAt();

    // A verdict or a failure has been applied; the last one failed; the
    // verdict's status (none while there is none).
    bool hasChecked() const { return m_hasChecked; }
    bool hasError() const { return m_failure != nullptr; }
    std::optional<int> status() const;
    const std::shared_ptr<const Failure> &failure() const { return m_failure; }
    const std::optional<PlayerPublicAccountCheckResult> &checkResult() const { return m_checkResult; }
    // A check that replaces the view runs.
    bool isLoading() const { return m_isChecking; }
    bool isChecking() const { return m_isChecking; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isWaitingForServer() const { return m_isWaitingForServer; }
    bool refreshInconclusive() const { return m_refreshInconclusive; }
    // The locked views' busy flag.
    bool isBusy() const { return m_inFlight.has_value() || m_isRefreshing || m_isWaitingForServer; }
    quint64 generation() const { return m_generation; }

    std::optional<QString> name() const;
    // The player photo URL of the performance provider's loaded profile.
    std::optional<QString> profileImage() const;

    // Clears every value and the credentials, so that a running check is
    // ignored; the stored entries stay. Notifies.
    void reset();

    // For views' tests, which show a state without running a check; the
    // running application changes the state only through checks.
    void setCheckResult(bool hasChecked, bool hasError, std::optional<int> status);
    void setCheckState(bool loading, std::optional<QString> failure);

Q_SIGNALS:
    void authUpdated();
    // Any value above changed, its performance provider's profile included.
    void changed();

private:
    using Wait = std::optional<std::chrono::milliseconds>;

    void setDependencies(Dependencies dependencies);
    void clearState();
    bool isShowingUnlock() const;
    QDateTime nowUtc() const;
    std::shared_ptr<const PublicCheckUnlockStore> store() const;
    // A plain check; the manual re-check, which asks the server to check
    // again; the check after the server's own re-check. The last two leave
    // the re-check inconclusive when they give no verdict.
    enum class CheckKind { plain, refresh, followUp };
    QCoro::Task<Wait> runCheck(bool keepState = false, CheckKind kind = CheckKind::plain);
    QCoro::Task<Wait> check(bool keepState, CheckKind kind);
    QCoro::Task<> setRefreshAvailableAt(QDateTime time);

    QPointer<PerformanceProvider> m_performance;
    Dependencies m_deps;
    std::shared_ptr<PublicAccountCheckRepository> m_repository;
    QString m_token;
    bool m_isSignedIn = false;
    QString m_steamId;
    bool m_isChecking = false;
    bool m_hasChecked = false;
    std::shared_ptr<const Failure> m_failure;
    std::optional<PlayerPublicAccountCheckResult> m_checkResult;
    quint64 m_generation = 0;
    std::optional<QFuture<Wait>> m_inFlight;
    // Tells the stored check from a later one.
    quint64 m_inFlightId = 0;
    bool m_isRefreshing = false;
    bool m_isWaitingForServer = false;
    bool m_refreshInconclusive = false;
    std::optional<QDateTime> m_refreshAvailableAt;
    bool m_refreshAvailableAtLoaded = false;
};

} // namespace quorvalis
