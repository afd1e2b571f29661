#pragma once

// The goals tab's state holder and the caller of the coach start. At the
// first sign-in of a run it installs and starts the coach through the
// supervisor; the coached-session flow arrives with its own issue.

#include "core/services/coach/coach_control_api.h"
#include "core/services/coach/coach_install.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/hotkeys/hotkey_binding_model.h"
#include "core/utils/clock.h"
#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QPointer>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class CoachPlayerRegistration;
class HotkeyManagerService;
class QuorvalisBackendService;
class StorageService;

class GoalSettingProvider : public AuthScopedProvider
{
    Q_OBJECT
    Q_PROPERTY(bool hasPendingNavigation READ hasPendingNavigation NOTIFY changed)
    Q_PROPERTY(bool isBackendReady READ isBackendReady NOTIFY changed)
    Q_PROPERTY(QString backendStatus READ backendStatus NOTIFY changed)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(bool isPlayerConfigured READ isPlayerConfigured NOTIFY changed)
    Q_PROPERTY(bool isDotaDetected READ isDotaDetected NOTIFY changed)

public:
    explicit GoalSettingProvider(QObject *parent = nullptr);

    PerformanceProvider *performanceProvider() const { return m_performance; }
    GameAnalysisProvider *gameAnalysisProvider() const { return m_gameAnalysis; }

    void setPerformanceProvider(PerformanceProvider *provider) { m_performance = provider; }
    void setGameAnalysisProvider(GameAnalysisProvider *provider) { m_gameAnalysis = provider; }

    // What the coach start and the coach controls go through; without a
    // supervisor a sign-in starts no coach.
    struct CoachServices
    {
        QuorvalisBackendService *backend = nullptr;
        CoachControlApi *control = nullptr;
        CoachPlayerRegistration *registration = nullptr;
        HotkeyManagerService *hotkeys = nullptr;
        StorageService *storage = nullptr;
        GsiService::IsDotaRunning isDotaRunning;
        // Where start-up failures are recorded durably.
        LifecycleRecord record;
        Clock *clock = nullptr;
    };
    void setCoachServices(CoachServices services);

    // Set when a coached session has ended and its summary was started.
    bool hasPendingNavigation() const { return m_hasPendingNavigation; }
    void clearPendingNavigation();

    bool isBackendReady() const { return m_isBackendReady; }
    QString backendStatus() const { return m_backendStatus; }
    QString downloadStatus() const { return m_downloadStatus; }
    double downloadProgress() const { return m_downloadProgress; }
    // For views shown without a coach start (previews and tests); each
    // notifies only on a real change.
    void setBackendReady(bool ready);
    void setDownload(double progress, const QString &status);
    void setBackendStatus(const QString &status);
    bool isPlayerConfigured() const { return m_isPlayerConfigured; }
    bool isDotaDetected() const { return m_isDotaDetected; }
    const std::optional<HotkeyBindingModel> &hotkeyBindings() const { return m_hotkeyBindings; }
    const QList<DotaBinding> &dotaKeybinds() const { return m_dotaKeybinds; }

    // One line of coach output as the short status shown while it starts;
    // none leaves the status as it is.
    static std::optional<QString> friendlyBackendStatus(const QString &line);

    // Also tells the coach to forget the previous account's player and
    // settings when the signed-in Steam id changes.
    void updateAuth(const QString &token, const QString &steamId);

    // Stops the coach; never throws.
    QCoro::Task<> stopBackend();

    // The start at the first sign-in of a run; completes, never fails.
    QCoro::Task<> startBackendOnStartup();
    // Sends the signed-in player to the ready coach; throws when it is not
    // ready or refuses the player.
    QCoro::Task<> configureMentorPlayer(QString token, QString steamId);
    // Asks the running coach once whether the game runs.
    QCoro::Task<> refreshDotaDetected();

    // The role hotkeys.
    QCoro::Task<> loadHotkeyBindings();
    QCoro::Task<> loadDotaKeybinds();
    std::optional<QString> checkDotaCollision(const QString &key, const QStringList &modifiers) const;
    // None on success or when nothing changes, else the user's text.
    QCoro::Task<std::optional<QString>> updateHotkeyBinding(QString key, QStringList modifiers, QString role);
    QCoro::Task<std::optional<QString>> resetHotkeyBinding(QString role);

    void startWatcherPolling();
    void stopWatcherPolling();

Q_SIGNALS:
    void changed();
    // The start at sign-in ended, ready or not.
    void backendStartFinished();

private:
    void onAuthUpdated();
    void record(const QString &line) const;
    QCoro::Task<> ensureGsiConfigured();
    QCoro::Task<> pollWatcherStatus();
    Clock &clock() const;
    // Called by the install when no current coach is installed.
    static QCoro::Task<> downloadStep(QPointer<GoalSettingProvider> self, QPointer<QuorvalisBackendService> backend);

    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    CoachServices m_services;
    std::unique_ptr<ClockTimer> m_watcherTimer;
    bool m_watcherTickBusy = false;
    QString m_lastSteamId;
    bool m_hasPendingNavigation = false;
    bool m_isBackendReady = false;
    QString m_backendStatus;
    QString m_downloadStatus;
    double m_downloadProgress = 0.0;
    bool m_isPlayerConfigured = false;
    bool m_isDotaDetected = false;
    Json m_playerInfo;
    std::optional<HotkeyBindingModel> m_hotkeyBindings;
    QList<DotaBinding> m_dotaKeybinds;
};

} // namespace quorvalis
