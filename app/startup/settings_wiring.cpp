#include "startup/settings_wiring.h"

#include "core/navigation/router.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/settings/display/display_and_coach_toggles.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "presentation/screens/settings/settings_screen_controller.h"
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
void installVoiceSections(const StartupParts &parts, const ScreenInputs &inputs)
{
    Q_UNUSED(parts);
    Q_UNUSED(inputs);
}

// UI size, hide during matches, bot lobbies, match logs and the
// experimental coach builds toggle.
void installDisplayAndCoachToggles(const StartupParts &parts, const ScreenInputs &inputs)
{
    DisplayTogglesCollaborators c;
    c.uiScale = &UiScaleController::instance();
    c.useStorage(parts.storage);
    QPointer<GoalSettingProvider> provider = inputs.providers.goalSettingProvider();
    c.pushMatchLogConsentToCoach = [provider]() -> QCoro::Task<> {
        if (provider)
            co_await provider->pushMatchLogConsentToCoach();
    };
    c.confirm = [](QString title, QString body, SettingsConfirmOptions options) {
        return showSettingsConfirm(std::move(title), std::move(body), std::move(options));
    };
    c.clock = &parts.clock;
    DisplayTogglesCollaborators::install(std::move(c));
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
