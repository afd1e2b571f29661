#pragma once

// The one state holder of a coached session. At the first sign-in of a run
// it installs, starts and configures the coach through the supervisor; it
// takes the coach's match and session webhooks, launches the game, and
// forwards the voice and volume controls. Every change is announced by
// `changed`, never while QML is building components.

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/live_match_gate.h"
#include "core/services/coach/supervision/coach_install.h"
#include "core/services/game/game_launcher.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/hotkeys/hotkey_binding_model.h"
#include "core/utils/clock.h"
#include "data/repositories/goal_settings_repository.h"
#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quorvalis {

class CoachPlayerRegistration;
class GameMonitor;
class HotkeyManagerService;
struct WebhookHandlers;
class QuorvalisBackendService;
class StorageService;

class GoalSettingProvider : public AuthScopedProvider
{
    Q_OBJECT
    Q_PROPERTY(bool hasPendingSessionNavigation READ hasPendingSessionNavigation NOTIFY changed)
    Q_PROPERTY(bool isBackendReady READ isBackendReady NOTIFY changed)
    Q_PROPERTY(QString backendStatus READ backendStatus NOTIFY changed)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(bool isPlayerConfigured READ isPlayerConfigured NOTIFY changed)
    Q_PROPERTY(QVariant playerInfo READ playerInfoVariant NOTIFY changed)
    Q_PROPERTY(QString steamId READ steamId NOTIFY changed)
    Q_PROPERTY(QString currentMatchId READ currentMatchIdText NOTIFY changed)
    Q_PROPERTY(LaunchGameState launchState READ launchState NOTIFY changed)
    Q_PROPERTY(QString roleOverrideError READ roleOverrideErrorText NOTIFY changed)
    Q_PROPERTY(QVariant hotkeyBindings READ hotkeyBindingsVariant NOTIFY changed)
    Q_PROPERTY(QVariantList dotaKeybinds READ dotaKeybindsVariant NOTIFY changed)
    Q_PROPERTY(bool isDotaDetected READ isDotaDetected NOTIFY changed)
    Q_PROPERTY(QVariantList matchHistory READ matchHistoryVariant NOTIFY changed)
    Q_PROPERTY(QVariantList sessionMatches READ sessionMatchesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList sessionBenchmarks READ sessionBenchmarksVariant NOTIFY changed)
    Q_PROPERTY(QVariant sessionAnalytics READ sessionAnalyticsVariant NOTIFY changed)
    Q_PROPERTY(QStringList processedMatches READ processedMatchIds NOTIFY changed)
    Q_PROPERTY(QString playerRank READ playerRank NOTIFY changed)

public:
    enum class LaunchGameState { ready, launching, running, error };
    Q_ENUM(LaunchGameState)

    static constexpr int kMatchHistoryLimit = 50;
    static inline const QString kBuildPhaseDeferralsKey = QStringLiteral("gsp_build_phase_deferrals");
    static inline const QString kRoleOverrideFailedText = QStringLiteral(
        "Couldn't apply role override — coaching will use the default role. You can change it from Settings or "
        "try again next match.");

    explicit GoalSettingProvider(QObject *parent = nullptr);
    ~GoalSettingProvider() override;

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
        // The game launch and the process monitor it follows.
        std::shared_ptr<GameLauncher> launcher;
        GameMonitor *gameMonitor = nullptr;
        // The window hibernation of a match; nothing when unset.
        std::function<void(const QString &reason)> hibernate;
        std::function<void(const QString &reason, bool deferWhileOccluded)> wake;
        // Error-report breadcrumbs and reports (only with consent); the
        // session log. SentryService, ErrorLogger and QuorvalisLogger when unset.
        std::function<void(const QString &message)> breadcrumb;
        std::function<void(const QString &error, const QString &reason)> reportError;
        std::function<void(const QString &message, const QString &tag)> sessionLog;
        std::function<void(const QString &key, const QVariant &value)> setCustomKey;
    };
    void setCoachServices(CoachServices services);
    const CoachServices &coachServices() const { return m_services; }

    // The three webhook handlers, bound to this provider for as long as it
    // lives and is not disposed.
    WebhookHandlers webhookHandlers();
    // Whether a match is under way (the supervisor skips its hardware check).
    bool isMatchInProgress() const { return m_currentMatchId.has_value(); }
    // The supervisor's match-in-progress query over `provider`: false once
    // it is disposed or gone, as if the query had been removed.
    static std::function<bool()> matchInProgressQuery(GoalSettingProvider *provider);

    // Set when a coached session has ended and its summary was started.
    bool hasPendingSessionNavigation() const { return m_hasPendingSessionNavigation; }
    Q_INVOKABLE void clearPendingNavigation();
    Q_INVOKABLE void clearSessionAnalytics();

    std::optional<QString> currentMatchId() const { return m_currentMatchId; }
    QString currentMatchIdText() const { return m_currentMatchId.value_or(QString()); }
    const QList<MatchEndModel> &matchHistory() const { return m_matchHistory; }
    const QList<MatchEndModel> &sessionMatches() const { return m_sessionMatches; }
    const QList<std::optional<BenchmarGCSModel>> &sessionBenchmarks() const { return m_sessionBenchmarks; }
    const std::optional<SessionAnalyticsModel> &sessionAnalytics() const { return m_sessionAnalytics; }
    // Match id to the benchmark fetched when its match end arrived.
    const QHash<QString, std::optional<BenchmarGCSModel>> &processedMatches() const { return m_processedMatches; }
    QStringList processedMatchIds() const { return m_processedMatches.keys(); }
    QString playerRank() const { return m_playerRank; }
    void updatePlayerRank(const QString &rankName);

    // The webhook handlers; the supervisor calls them with a trimmed id.
    void handleMatchStarted(const QString &matchId);
    QCoro::Task<MatchEndDisposition> handleMatchEnded(Json payload);
    QCoro::Task<> handleSessionEnded(Json payload);

    // The game launch; throws only what the launcher throws.
    LaunchGameState launchState() const { return m_launchState; }
    std::optional<QString> roleOverrideError() const { return m_roleOverrideError; }
    QString roleOverrideErrorText() const { return m_roleOverrideError.value_or(QString()); }
    QCoro::Task<> launch(std::optional<QString> roleOverride = std::nullopt);
    // For QML: the launcher's failure as the user's text, none when launched.
    Q_INVOKABLE void launchGame(const QString &roleOverride = QString());
    Q_INVOKABLE void clearRoleOverrideError();

    // The coach's voice and volume; each answers none, false or nothing
    // while the coach is not ready, and never throws. A change answers true
    // only when the coach took it (HTTP 200; for speech on/off, the coach
    // also reports the state asked for), so a refusal is never shown as done.
    QCoro::Task<std::optional<QString>> getCurrentVoice();
    QCoro::Task<std::optional<QList<Json>>> getAvailableVoices();
    QCoro::Task<std::optional<bool>> isTtsAvailable();
    QCoro::Task<std::optional<int>> getMentorVolume();
    QCoro::Task<bool> setMentorVoice(QString voice);
    QCoro::Task<bool> previewMentorVoice(QString voice);
    QCoro::Task<bool> toggleTTSFeedback(bool enabled);
    // Only 0 to 100 is sent.
    QCoro::Task<> setMentorVolume(int volume);
    QCoro::Task<> pushMatchLogConsentToCoach();
    static constexpr int kMinVolume = 0;
    static constexpr int kMaxVolume = 100;
    // The stored volume text as a volume to send; none outside 0..100.
    static std::optional<int> storedVolume(const std::optional<QString> &text);

    // The start from a game launch when the coach is not ready; throws when
    // the start itself fails.
    QCoro::Task<> initializeBackend();

    // Final: detaches from the coach and sends no notification afterwards.
    void dispose();
    bool isDisposed() const { return m_isDisposed; }
    // Announces a change now, or after the frame when QML is building.
    void notifyListeners();
    // How many notifications were put off until after a build, this process.
    static int buildPhaseDeferrals();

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
    const Json &playerInfo() const { return m_playerInfo; }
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
    // A launch from the view failed; the text is the user's.
    void launchFailed(const QString &message);

private:
    QVariant playerInfoVariant() const;
    QVariant hotkeyBindingsVariant() const;
    QVariantList dotaKeybindsVariant() const;
    QVariantList matchHistoryVariant() const;
    QVariantList sessionMatchesVariant() const;
    QVariantList sessionBenchmarksVariant() const;
    QVariant sessionAnalyticsVariant() const;

    void record(const QString &line) const;
    void breadcrumb(const QString &message) const;
    void reportError(const QString &error, const QString &reason) const;
    void sessionLog(const QString &message, const QString &tag) const;
    void setLaunchState(LaunchGameState state);
    void subscribeToGameRunning();
    // Empties what the session screen shows and opens a new session;
    // whatever is still being fetched for the old one is dropped.
    void startNewSession();
    // Whether `matchId` ended (recorded or not) among the last ended matches.
    bool hasEnded(const QString &matchId) const;
    void rememberEnded(const QString &matchId);
    QCoro::Task<> cacheEndedMatch(MatchEndModel match, quint64 session);
    QCoro::Task<> analyzeSession(QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches,
        quint64 summary, quint64 session);
    QCoro::Task<> refreshDataAfterSession();
    QCoro::Task<> restoreSavedVolume();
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
    bool m_isDisposed = false;
    bool m_notifyQueued = false;
    // Bumped at every session end with matches and every change of account:
    // a summary poll started before stops and its answer is dropped.
    quint64 m_summaryGeneration = 0;
    // Names the session the session lists belong to; bumped when a session
    // ends and when the lists are emptied, so a benchmark fetched for an
    // earlier session never lands in a later one's lists.
    quint64 m_sessionGeneration = 0;
    // The session lists hold a session that has ended: they stay for the
    // session screen until the next recorded match end opens a new session.
    bool m_sessionEnded = false;
    // Ids of the last ended matches, oldest first, as many as the live-match
    // gate remembers as handled: a start for one of them is a replay.
    QStringList m_endedMatchIds;
    std::optional<QString> m_currentMatchId;
    QList<MatchEndModel> m_matchHistory;
    QList<MatchEndModel> m_sessionMatches;
    QList<std::optional<BenchmarGCSModel>> m_sessionBenchmarks;
    std::optional<SessionAnalyticsModel> m_sessionAnalytics;
    QHash<QString, std::optional<BenchmarGCSModel>> m_processedMatches;
    QString m_playerRank = QStringLiteral("Legend");
    LaunchGameState m_launchState = LaunchGameState::ready;
    std::optional<QString> m_roleOverrideError;
    QMetaObject::Connection m_gameRunningSubscription;
    bool m_hasPendingSessionNavigation = false;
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
