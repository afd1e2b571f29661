#include "startup/settings_wiring.h"

#include "core/config/app_config.h"
#include "core/navigation/router.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/diagnostics_upload_state.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/settings/account/account_data_controllers.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "presentation/screens/settings/settings_screen_controller.h"
#include "presentation/screens/settings/troubleshooting/troubleshooting_section_controller.h"
#include "presentation/screens/settings/voice/voice_section_controllers.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvalis {

namespace {

void installPage(const StartupParts &parts, const ScreenInputs &inputs)
{
    SettingsScreenController::Collaborators page;
    page.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    page.logEvent = logAnalyticsEvent;
    page.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    page.tour = inputs.providers.tourProvider();
    page.clock = &parts.clock;
    SettingsScreenController::installCollaborators(std::move(page));
}

// The role hotkeys section and its key capture, over the coached-session
// provider (the adapter lives as long as the provider).
void installRoleHotkeys(const StartupParts &parts, const ScreenInputs &inputs)
{
    GoalSettingProvider *provider = inputs.providers.goalSettingProvider();
    RoleHotkeysCollaborators::install(
        { new GoalSettingHotkeySource(provider, provider), logAnalyticsEvent, &parts.clock });
}

// The voice feedback, voice change and voice volume sections.
// The volume is remembered in the cache box so the coach gets it again at
// its next start.
void installVoiceSections(const StartupParts &parts, const ScreenInputs &inputs)
{
    GoalSettingProvider *provider = inputs.providers.goalSettingProvider();
    VoiceSectionController::Collaborators voice;
    voice.source = new GoalSettingVoiceSource(provider, provider);
    voice.logEvent = logAnalyticsEvent;
    StorageService *storage = &parts.storage;
    voice.storedVolume = [storage] { return storage->getCachedString(QStringLiteral("mentor_volume")); };
    voice.storeVolume = [storage](QString text) -> QCoro::Task<> {
        co_await storage->cacheString(QStringLiteral("mentor_volume"), text);
    };
    voice.clock = &parts.clock;
    VoiceSectionController::installCollaborators(std::move(voice));
}

// UI size, hide during matches, bot lobbies, match logs and the
// experimental coach builds toggle.
void installDisplayAndCoachToggles(const StartupParts &parts, const ScreenInputs &inputs)
{
    Q_UNUSED(parts);
    Q_UNUSED(inputs);
}

// App updates and coach patches.
void installUpdateSections(const StartupParts &parts, const ScreenInputs &inputs)
{
    Q_UNUSED(parts);
    Q_UNUSED(inputs);
}

// Troubleshooting, and account and data deletion.
void installTroubleshootingAndAccount(const StartupParts &parts, const ScreenInputs &inputs)
{
    AppProviders &providers = inputs.providers;
    TroubleshootingCollaborators troubleshooting;
    troubleshooting.logEvent = logAnalyticsEvent;
    troubleshooting.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    troubleshooting.startLogFile = [] { return QuorvalisLogger::instance().initialize(); };
    troubleshooting.logFilePath = [] { return QuorvalisLogger::instance().getLogFilePath(); };
    troubleshooting.copyToClipboard = [](QString text) -> QCoro::Task<> {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        co_return;
    };
    troubleshooting.uploads = providers.diagnosticsUploadState();
    troubleshooting.clock = &parts.clock;
    TroubleshootingCollaborators::install(std::move(troubleshooting));

    AuthProvider *auth = providers.authProvider();
    AccountDataCollaborators account;
    account.source = new AuthAccountDeletionSource(auth, auth);
    account.resetPlayerData = [performance = QPointer<PerformanceProvider>(providers.performanceProvider()),
                                  profile = QPointer<ProfileProvider>(providers.profileProvider())] {
        if (performance)
            performance->reset();
        if (profile)
            profile->reset();
    };
    account.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    account.openExternal = [opener = AuthProvider::desktopUrlOpener()](const QUrl &address) {
        runDetached(
            [](AuthProvider::UrlOpener open, QUrl link) -> QCoro::Task<> {
                co_await open(std::move(link), AuthProvider::LaunchMode::externalApplication);
            }(opener, address),
            QStringLiteral("data deletion page"));
    };
    account.dataDeletionUrl = QUrl(AppConfig::dataDeletionUrl());
    AccountDataCollaborators::install(std::move(account));
}

} // namespace

void installSettingsCollaborators(const StartupParts &parts, const ScreenInputs &inputs)
{
    installPage(parts, inputs);
    installVoiceSections(parts, inputs);
    installDisplayAndCoachToggles(parts, inputs);
    installRoleHotkeys(parts, inputs);
    installUpdateSections(parts, inputs);
    installTroubleshootingAndAccount(parts, inputs);
}

} // namespace quorvalis
