/*
 * Creates the application's providers on demand and feeds them the session. The getter of a
 * session-dependent provider makes sure that the auth provider and other prerequisites exist,
 * builds its provider as a child of this object and then runs the matching update method. Those
 * methods dereference m_auth and their provider without a check, so they may run only after both
 * exist. Later changes arrive through onAuthChanged(), which repeats the updates for what has been
 * built. Sources and coach services are held here until a getter needs them.
 */
#include "presentation/providers/app_providers.h"

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/providers/tour_provider.h"

namespace quorvalis {

// A prebuilt provider is watched from the start, so its notifications count even before
// authProvider() is first read; m_ownsAuth stays false for it.
AppProviders::AppProviders(AuthProvider *prebuiltAuth, QObject *parent) : QObject(parent), m_auth(prebuiltAuth)
{
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, &AppProviders::onAuthChanged);
}

AppProviders::~AppProviders()
{
    // Created entries go with the tree (children); a value entry stays.
    if (m_auth && !m_ownsAuth)
        disconnect(m_auth, nullptr, this, nullptr);
}

// isCreated() looks entries up by these same strings, so a new or renamed entry has to be changed
// in both places.
QStringList AppProviders::entryNames()
{
    return { QStringLiteral("CoachUpdaterService"), QStringLiteral("UpdateService"),
        QStringLiteral("BinaryUpdateService"), QStringLiteral("CoachPatchService"), QStringLiteral("AuthProvider"),
        QStringLiteral("GsiSetupProvider"), QStringLiteral("PerformanceProvider"), QStringLiteral("ProfileProvider"),
        QStringLiteral("GameAnalysisProvider"), QStringLiteral("GoalSettingProvider"),
        QStringLiteral("SettingsProvider"), QStringLiteral("CoachCalloutsProvider"),
        QStringLiteral("PGADetailProvider"), QStringLiteral("LessonsProvider"), QStringLiteral("TourProvider") };
}

CoachUpdaterService &AppProviders::coachUpdaterService() const
{
    return CoachUpdaterService::instance();
}

UpdateService &AppProviders::updateService() const
{
    return UpdateService::instance();
}

BinaryUpdateService &AppProviders::binaryUpdateService() const
{
    return quorvalis::binaryUpdateService();
}

CoachPatchService &AppProviders::coachPatchService() const
{
    return CoachPatchService::instance();
}

AuthProvider *AppProviders::authProvider()
{
    // A prebuilt provider skips this block. The pointer is a QPointer, so it reads null again once
    // the provider has been deleted.
    if (!m_auth) {
        m_auth = new AuthProvider(this);
        m_ownsAuth = true;
        connect(m_auth, &AuthProvider::changed, this, &AppProviders::onAuthChanged);
    }
    return m_auth;
}

GsiSetupProvider *AppProviders::gsiSetupProvider()
{
    if (!m_gsiSetup) {
        m_gsiSetup = new GsiSetupProvider(this);
        // Services that were set before this first read are handed over now; later ones arrive
        // through setCoachServices().
        if (m_coachServices)
            m_gsiSetup->setServices(m_coachServices->storage, m_coachServices->isDotaRunning, m_coachServices->clock);
    }
    return m_gsiSetup;
}

PerformanceProvider *AppProviders::performanceProvider()
{
    if (!m_performance) {
        // Called for its side effect: updatePerformance() dereferences m_auth, which is null until
        // someone has read the auth provider or supplied one.
        authProvider();
        m_performance = new PerformanceProvider({ m_sources.playerStatsRepository, m_sources.miniGoalsSource }, this);
        updatePerformance();
    }
    return m_performance;
}

ProfileProvider *AppProviders::profileProvider()
{
    if (!m_profile) {
        ProfileProvider::Dependencies d;
        d.repository = m_sources.publicCheckRepository;
        d.unlockStore = m_sources.publicCheckUnlockStore;
        // performanceProvider() also brings the auth provider into being, which updateProfile()
        // needs.
        m_profile = new ProfileProvider(performanceProvider(), std::move(d), this);
        updateProfile();
    }
    return m_profile;
}

GameAnalysisProvider *AppProviders::gameAnalysisProvider()
{
    if (!m_gameAnalysis) {
        authProvider();
        m_gameAnalysis = new GameAnalysisProvider({ m_sources.gameAnalysisRepository }, this);
        updateGameAnalysis();
    }
    return m_gameAnalysis;
}

GoalSettingProvider *AppProviders::goalSettingProvider()
{
    if (!m_goalSetting) {
        // updateGoalSetting() passes m_performance and m_gameAnalysis as plain pointers, so both
        // have to be filled first; asking for goal setting alone therefore creates four providers
        // when nothing exists yet.
        performanceProvider();
        gameAnalysisProvider();
        m_goalSetting = new GoalSettingProvider(this);
        if (m_coachServices)
            m_goalSetting->setCoachServices(*m_coachServices);
        updateGoalSetting();
    }
    return m_goalSetting;
}

void AppProviders::setCoachServices(GoalSettingProvider::CoachServices services)
{
    // The copy kept here serves providers that are built later. The goal-setting provider comes
    // last because its call moves from the parameter.
    m_coachServices = services;
    if (m_gsiSetup)
        m_gsiSetup->setServices(services.storage, services.isDotaRunning, services.clock);
    if (m_goalSetting)
        m_goalSetting->setCoachServices(std::move(services));
}

SettingsProvider *AppProviders::settingsProvider()
{
    if (!m_settings) {
        authProvider();
        m_settings = new SettingsProvider(this);
        DiagnosticsUploadState::RepositoryFactory factory = m_sources.diagnosticsRepository;
        // With no factory configured, the upload state still gets a callable one, which returns a
        // null repository.
        if (!factory)
            factory = [] { return std::unique_ptr<SettingsRepository>(); };
        // Has to exist before updateSettings(), which passes the token to both objects.
        m_diagnosticsUpload = new DiagnosticsUploadState(std::move(factory), Clock::system(), this);
        updateSettings();
    }
    return m_settings;
}

CoachCalloutsProvider *AppProviders::coachCalloutsProvider()
{
    if (!m_coachCallouts) {
        authProvider();
        // No source factory means a null remote data source, not a missing provider.
        m_coachCallouts = new CoachCalloutsProvider(
            m_sources.calloutsRemote ? m_sources.calloutsRemote() : std::shared_ptr<CoachCalloutsRemoteDatasource>(),
            this);
        updateCoachCallouts();
    }
    return m_coachCallouts;
}

DiagnosticsUploadState *AppProviders::diagnosticsUploadState()
{
    // m_diagnosticsUpload is filled in there, so reading the member first could return null.
    settingsProvider();
    return m_diagnosticsUpload;
}

PGADetailProvider *AppProviders::pgaDetailProvider()
{
    if (!m_pgaDetail) {
        authProvider();
        m_pgaDetail
            = new PGADetailProvider({ m_sources.pgaDetailRepository, m_sources.clock, m_sources.lifecycle }, this);
        updatePgaDetail();
    }
    return m_pgaDetail;
}

LessonsProvider *AppProviders::lessonsProvider()
{
    if (!m_lessons) {
        authProvider();
        // The first dependency stays empty, since Sources carries no factory for lessons.
        m_lessons = new LessonsProvider({ {}, m_sources.clock, m_sources.lifecycle }, this);
        updateLessons();
    }
    return m_lessons;
}

TourProvider *AppProviders::tourProvider()
{
    // Takes no part in the session: it neither asks for the auth provider nor appears in
    // onAuthChanged().
    if (!m_tour)
        m_tour = new TourProvider(nullptr, nullptr, this);
    return m_tour;
}

bool AppProviders::isCreated(const QString &name) const
{
    static const QStringList services = { QStringLiteral("CoachUpdaterService"), QStringLiteral("UpdateService"),
        QStringLiteral("BinaryUpdateService"), QStringLiteral("CoachPatchService") };
    if (services.contains(name))
        return true; // value entries: the process-wide instances
    // A prebuilt auth provider counts as created from the start. An unknown name finds no value in
    // the table and gives false.
    const QHash<QString, const QObject *> created = {
        { QStringLiteral("AuthProvider"), m_auth.data() },
        { QStringLiteral("GsiSetupProvider"), m_gsiSetup },
        { QStringLiteral("PerformanceProvider"), m_performance },
        { QStringLiteral("ProfileProvider"), m_profile },
        { QStringLiteral("GameAnalysisProvider"), m_gameAnalysis },
        { QStringLiteral("GoalSettingProvider"), m_goalSetting },
        { QStringLiteral("SettingsProvider"), m_settings },
        { QStringLiteral("CoachCalloutsProvider"), m_coachCallouts },
        { QStringLiteral("PGADetailProvider"), m_pgaDetail },
        { QStringLiteral("LessonsProvider"), m_lessons },
        { QStringLiteral("TourProvider"), m_tour },
    };
    return created.value(name) != nullptr;
}

QObject *AppProviders::authProviderObject()
{
    return authProvider();
}

QObject *AppProviders::goalSettingProviderObject()
{
    return goalSettingProvider();
}

QObject *AppProviders::gsiSetupProviderObject()
{
    return gsiSetupProvider();
}

void AppProviders::onAuthChanged()
{
    // The list's order, for the entries that exist.
    if (m_performance)
        updatePerformance();
    if (m_profile)
        updateProfile();
    if (m_gameAnalysis)
        updateGameAnalysis();
    // Runs after performance and game analysis, so that goal setting is updated when both have
    // already been given the new session.
    if (m_goalSetting)
        updateGoalSetting();
    if (m_settings)
        updateSettings();
    if (m_coachCallouts)
        updateCoachCallouts();
    if (m_pgaDetail)
        updatePgaDetail();
    if (m_lessons)
        updateLessons();
}

namespace {
// Only a session that passed the sign-up check reaches the data providers:
// a refused or not yet checked token never goes to the coach or a backend.
QString tokenOf(const AuthProvider &auth)
{
    return auth.isSignedIn() ? auth.token().value_or(QString()) : QString();
}
QString steamIdOf(const AuthProvider &auth)
{
    return auth.isSignedIn() ? auth.steamId().value_or(QString()) : QString();
}
} // namespace

void AppProviders::updatePerformance()
{
    // After a sign-out the provider receives an empty token and id, so it is told of the change
    // rather than left with the old session.
    m_performance->updateAuth(tokenOf(*m_auth), m_auth->accountCreated(), steamIdOf(*m_auth));
}

void AppProviders::updateProfile()
{
    const bool signedIn = m_auth->isSignedIn();
    // Unlike the other updates this one passes the signed-in flag itself, beside a token and id
    // that are empty without it.
    m_profile->updateAuth(signedIn ? tokenOf(*m_auth) : QString(), signedIn, signedIn ? steamIdOf(*m_auth) : QString());
}

void AppProviders::updateGameAnalysis()
{
    m_gameAnalysis->updateAuth(tokenOf(*m_auth), steamIdOf(*m_auth));
}

void AppProviders::updateGoalSetting()
{
    m_goalSetting->updateAuth(tokenOf(*m_auth), steamIdOf(*m_auth));
    // The pointers are set again on every update; they do not change once the getters have run.
    m_goalSetting->setPerformanceProvider(m_performance);
    m_goalSetting->setGameAnalysisProvider(m_gameAnalysis);
}

void AppProviders::updateSettings()
{
    m_settings->updateAuth(tokenOf(*m_auth));
    m_diagnosticsUpload->updateAuth(tokenOf(*m_auth));
}

void AppProviders::updateCoachCallouts()
{
    m_coachCallouts->updateAuth(tokenOf(*m_auth));
}

void AppProviders::updatePgaDetail()
{
    m_pgaDetail->updateAuth(tokenOf(*m_auth), steamIdOf(*m_auth));
}

void AppProviders::updateLessons()
{
    m_lessons->updateAuth(tokenOf(*m_auth), steamIdOf(*m_auth));
}

} // namespace quorvalis
