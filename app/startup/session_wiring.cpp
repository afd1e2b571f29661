/*
 * Connects the goal-setting provider with the coach supervisor and the game services. It gathers
 * one bundle of services, hands it to the providers, and only then asks for the provider, so the
 * bundle is in place before the provider is used. The links then run the other way: the supervisor
 * gets a query on the session's match, and the webhook server gets the provider's handlers.
 */
#include "startup/session_wiring.h"

#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/link/webhook_setup.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/game/game_monitor.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/utils/detached_task.h"
#include "data/repositories/goal_settings_repository_impl.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/goal_setting_provider.h"
#include "startup/coach_wiring.h"
#include "startup/game_wiring.h"
#include "startup/startup_parts.h"

namespace quorvalis {

void wireSession(const StartupParts &parts, AppProviders &providers, CoachWiring &coach, GameWiring &game)
{
    // The supervisor must be set before this call; its control, the hibernation service and the
    // webhooks may be absent.
    ProductionCoachSupervisor &supervisor = *coach.supervisor;
    GoalSettingProvider::CoachServices services;
    services.backend = supervisor.service.get();
    // Control and registration come as a pair: without supervisor control both stay null.
    services.control = supervisor.control ? supervisor.control->control.get() : nullptr;
    services.registration = supervisor.control ? supervisor.control->registration.get() : nullptr;
    services.hotkeys = game.hotkeys.get();
    services.storage = &parts.storage;
    services.isDotaRunning = [] { return GameMonitor::isDotaRunning(); };
    services.clock = &parts.clock;
    services.record = [](const QString &line, const QString &tag) { CoachLifecycleLog::instance().record(line, tag); };
    services.gameMonitor = game.monitor.get();
    // A match steps the window aside; its end and the session's end bring it
    // back.
    HibernationService *hibernation = game.hibernation.get();
    // The closure holds the bare service pointer, not the game wiring, so the service must outlive
    // the provider's use of it. Null makes hibernate and wake do nothing.
    services.hibernate = [hibernation](const QString &reason) {
        if (hibernation)
            runDetached(hibernation->hibernate(reason), QStringLiteral("hibernate"));
    };
    services.wake = [hibernation](const QString &reason, bool deferWhileOccluded) {
        if (hibernation)
            runDetached(hibernation->wake(reason, deferWhileOccluded), QStringLiteral("wake"));
    };
    services.launcher = game.launcher;
    providers.setCoachServices(services);
    GoalSettingProvider *goalSetting = providers.goalSettingProvider();
    goalSetting->setGoalSettingsRepositoryFactory(&GoalSettingsRepositoryImpl::forToken);
    // The coach's hardware check waits while the session is in a match.
    supervisor.isMatchInProgress = GoalSettingProvider::matchInProgressQuery(goalSetting);
    if (coach.webhooks && coach.webhooks->server)
        coach.webhooks->server->setHandlers(goalSetting->webhookHandlers());
}

} // namespace quorvalis
