#pragma once

// The one list of app-wide state holders, in its fixed order. Every entry
// that the list creates is created on first read; a dependent entry runs its
// update step right after creation and again whenever the auth provider
// notifies. Updates on a notification run in the list's order.

#include "presentation/providers/diagnostics_upload_state.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/pga_detail_provider.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quorvalis {

class AppLifecycle;
class AuthProvider;
class BinaryUpdateService;
class CoachCalloutsProvider;
class CoachCalloutsRemoteDatasource;
class CoachPatchService;
class CoachUpdaterService;
class Clock;
class GameAnalysisProvider;
class GameAnalysisRepository;
class GoalSettingProvider;
class QuorvalisBackendService;
class GsiSetupProvider;
class MiniGoalsRemoteDataSource;
class PerformanceProvider;
class PlayerStatsRepository;
class ProfileProvider;
class PublicAccountCheckRepository;
class PublicCheckUnlockStore;
class SettingsProvider;
class TourProvider;
class UpdateService;

class AppProviders : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *authProvider READ authProviderObject CONSTANT)
    Q_PROPERTY(QObject *goalSettingProvider READ goalSettingProviderObject CONSTANT)
    Q_PROPERTY(QObject *gsiSetupProvider READ gsiSetupProviderObject CONSTANT)

public:
    // `prebuiltAuth`: start-up's own auth provider, offered as a value entry
    // in place of the created one (not owned). Null: the list creates it.
    explicit AppProviders(AuthProvider *prebuiltAuth = nullptr, QObject *parent = nullptr);
    ~AppProviders() override;

    // What the composition root hands the entries that talk to the outside;
    // set before the first read. An unset factory gives the entry's default.
    struct Sources
    {
        std::function<std::shared_ptr<CoachCalloutsRemoteDatasource>()> calloutsRemote;
        DiagnosticsUploadState::RepositoryFactory diagnosticsRepository;
        // The public-profile check per session token, and where its
        // verdicts are kept; no factory: no check runs.
        std::function<std::shared_ptr<PublicAccountCheckRepository>(const QString &token)> publicCheckRepository;
        std::shared_ptr<const PublicCheckUnlockStore> publicCheckUnlockStore;
        // A match's analysis per session (the lane lessons always ask the
        // lessons backend).
        PGADetailProvider::RepositoryFactory pgaDetailRepository;
        // The player's profile, mini goals and match history per session
        // token; no factory: nothing of them is ever loaded.
        std::function<std::shared_ptr<PlayerStatsRepository>(const QString &token)> playerStatsRepository;
        std::function<std::shared_ptr<MiniGoalsRemoteDataSource>(const QString &token)> miniGoalsSource;
        std::function<std::shared_ptr<GameAnalysisRepository>(const QString &token)> gameAnalysisRepository;
        // What their timers and foreground rules run on; the system clock
        // and no lifecycle when unset.
        Clock *clock = nullptr;
        AppLifecycle *lifecycle = nullptr;
    };
    void setSources(Sources sources) { m_sources = std::move(sources); }

    // The holders' names in the list's order.
    static QStringList entryNames();

    CoachUpdaterService &coachUpdaterService() const;
    UpdateService &updateService() const;
    BinaryUpdateService &binaryUpdateService() const;
    CoachPatchService &coachPatchService() const;
    AuthProvider *authProvider();
    GsiSetupProvider *gsiSetupProvider();
    PerformanceProvider *performanceProvider();
    ProfileProvider *profileProvider();
    GameAnalysisProvider *gameAnalysisProvider();
    GoalSettingProvider *goalSettingProvider();
    // What the coach start at sign-in, the coach controls and the
    // game-integration set-up go through; set before those providers are made.
    void setCoachServices(GoalSettingProvider::CoachServices services);
    SettingsProvider *settingsProvider();
    // The settings page's diagnostics upload, created and updated with the
    // settings entry.
    DiagnosticsUploadState *diagnosticsUploadState();
    CoachCalloutsProvider *coachCalloutsProvider();
    PGADetailProvider *pgaDetailProvider();
    LessonsProvider *lessonsProvider();
    TourProvider *tourProvider();

    // Whether an entry (by name) has been created yet.
    bool isCreated(const QString &name) const;

private:
    QObject *authProviderObject();
    QObject *goalSettingProviderObject();
    QObject *gsiSetupProviderObject();
    void onAuthChanged();
    void updatePerformance();
    void updateProfile();
    void updateGameAnalysis();
    void updateGoalSetting();
    void updateSettings();
    void updateCoachCallouts();
    void updatePgaDetail();
    void updateLessons();

    Sources m_sources;
    QPointer<AuthProvider> m_auth;
    bool m_ownsAuth = false;
    GsiSetupProvider *m_gsiSetup = nullptr;
    PerformanceProvider *m_performance = nullptr;
    ProfileProvider *m_profile = nullptr;
    GameAnalysisProvider *m_gameAnalysis = nullptr;
    GoalSettingProvider *m_goalSetting = nullptr;
    std::optional<GoalSettingProvider::CoachServices> m_coachServices;
    SettingsProvider *m_settings = nullptr;
    DiagnosticsUploadState *m_diagnosticsUpload = nullptr;
    CoachCalloutsProvider *m_coachCallouts = nullptr;
    PGADetailProvider *m_pgaDetail = nullptr;
    LessonsProvider *m_lessons = nullptr;
    TourProvider *m_tour = nullptr;
};

} // namespace quorvalis
