/*
 * Installs the collaborators of the editor page and of the callout preview. The page gets the
 * provider, the router, the unsaved-changes question and a screen-view logger; the preview gets
 * one function that asks the coach and one that shows a notice. The callbacks look up their
 * service when they run, not when they are installed.
 */
#include "startup/callouts_screen_wiring.h"

#include "core/navigation/router.h"
#include "core/services/coach/link/coach_control_api.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/coach_callouts/screen/callout_preview_controller.h"
#include "presentation/screens/coach_callouts/screen/callout_unsaved_dialog.h"
#include "presentation/screens/coach_callouts/screen/coach_callouts_screen_controller.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

#include <QPointer>

namespace quorvalis {

namespace {

// Four seconds on screen for a preview notice.
constexpr std::chrono::milliseconds kPreviewNoticeTime { 4000 };

// A free coroutine over guarded pointers: a capturing lambda's captures
// would be gone while it waits.
QCoro::Task<bool> previewThroughCoach(QPointer<GoalSettingProvider> provider, QString text)
{
    // The control is fetched at each preview, so one set or replaced after the wiring is picked
    // up. A destroyed provider or a missing control makes the preview answer false.
    QPointer<CoachControlApi> control = provider ? provider->coachServices().control : nullptr;
    if (!control)
        co_return false;
    co_return co_await control->previewCallout(std::move(text));
}

} // namespace

void installCalloutsScreenCollaborators(const StartupParts &, const ScreenInputs &inputs)
{
    CoachCalloutsProvider *callouts = inputs.providers.coachCalloutsProvider();

    CoachCalloutsScreenController::Collaborators page;
    page.provider = callouts;
    page.logScreenView = [](const QString &screen) {
        // Detached, so the page does not wait for the analytics call.
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    page.askUnsaved = askUnsavedCalloutChanges;
    page.router = &inputs.router;
    CoachCalloutsScreenController::installCollaborators(std::move(page));

    // The guarded pointer is copied into the callback below and turns null if the provider goes
    // first.
    QPointer<GoalSettingProvider> coach = inputs.providers.goalSettingProvider();
    CalloutPreviewController::installCollaborators(
        { [coach](QString text) { return previewThroughCoach(coach, std::move(text)); },
            [](const QString &text) {
                SnackBarEntry notice;
                notice.text = text;
                notice.leavesAfter = kPreviewNoticeTime;
                // Replaces what is queued, so repeated previews show the latest notice instead of
                // one after another.
                SnackBarQueue::instance().replaceAll(std::move(notice));
            } });
}

} // namespace quorvalis
