#pragma once

// The goals tab's state holder and the caller of the coach start. At the
// first sign-in of a run it installs and starts the coach through the
// supervisor; the coached-session flow arrives with its own issue.

#include "core/services/coach/coach_control_api.h"
#include "core/services/coach/coach_install.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/hotkeys/hotkey_binding_model.h"
#include "core/utils/clock.h"
#include "data/repositories/goal_settings_repository.h"
#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QMap>
#include <QPointer>
#include <QSet>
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

    // ---- Goal-setting data: meta heroes per position, areas to focus ----
    // Implemented in goal_setting_provider_data.cpp. The repository is built
    // for every new non-empty session token by the factory (none: no
    // repository, and the operations below do nothing).
    Q_PROPERTY(bool isLoadingAreasToFocus READ isLoadingAreasToFocus NOTIFY changed)
    Q_PROPERTY(QVariantMap areasToFocus READ areasToFocusVariant NOTIFY changed)
    Q_PROPERTY(QVariantMap metaByPosition READ metaByPositionVariant NOTIFY changed)
    Q_PROPERTY(QVariantMap metaFetchStateByPosition READ metaFetchStateVariant NOTIFY changed)

public:
    enum class MetadataFetchState { initial, loading, loaded, error };
    Q_ENUM(MetadataFetchState)

    // Also builds the repository at once when a token is already held.
    void setGoalSettingsRepositoryFactory(GoalSettingsRepositoryFactory factory);
    std::shared_ptr<GoalSettingsRepository> goalSettingsRepository() const { return m_goalSettingsRepository; }

    // Both complete and never fail.
    QCoro::Task<> fetchAreasToFocus(QStringList roleKeys);
    // `position` 1 (carry) to 5 (hard support); `rank` the player's rank
    // code from the profile. A second call for a position still loading is
    // dropped.
    QCoro::Task<> fetchMetaForPosition(std::optional<qint64> rank, int position);
    Q_INVOKABLE void requestAreasToFocus(const QStringList &roleKeys);
    // `rank` undefined or null for none.
    Q_INVOKABLE void requestMetaForPosition(const QVariant &rank, int position);

    const std::optional<AreasToFocusResponse> &areasToFocus() const { return m_areasToFocus; }
    bool isLoadingAreasToFocus() const { return m_isLoadingAreasToFocus; }
    std::optional<MetaDataModel> metaForPosition(int position) const;
    const QMap<int, MetaDataModel> &metaByPosition() const { return m_metaByPosition; }
    const QMap<int, MetadataFetchState> &metaFetchStateByPosition() const { return m_metaFetchStateByPosition; }
    const QSet<int> &metaFetchesInFlight() const { return m_metaFetchesInFlight; }

private:
    void rebuildGoalSettingsRepository();
    void notifyGoalDataChanged();
    bool goalDataDisposed() const;
    QVariantMap areasToFocusVariant() const;
    QVariantMap metaByPositionVariant() const;
    QVariantMap metaFetchStateVariant() const;

    GoalSettingsRepositoryFactory m_goalSettingsRepositoryFactory;
    std::shared_ptr<GoalSettingsRepository> m_goalSettingsRepository;
    // The sign-in the repository was built for.
    QString m_goalSettingsToken;
    QString m_goalSettingsSteamId;
    std::optional<AreasToFocusResponse> m_areasToFocus;
    bool m_isLoadingAreasToFocus = false;
    QMap<int, MetaDataModel> m_metaByPosition;
    QMap<int, MetadataFetchState> m_metaFetchStateByPosition;
    QSet<int> m_metaFetchesInFlight;
    // ---- end of the goal-setting data ----
};

} // namespace quorvalis
