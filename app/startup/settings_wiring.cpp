#include "startup/settings_wiring.h"

#include "core/navigation/router.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "presentation/screens/settings/settings_screen_controller.h"
#include "presentation/screens/settings/voice/voice_section_controllers.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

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
    Q_UNUSED(parts);
    Q_UNUSED(inputs);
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
