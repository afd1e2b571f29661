/*
 * Reports the settings page's analytics, opens the callouts editor and replays the welcome tour.
 * Each collaborator is optional and tested before use. The replay runs as a detached coroutine
 * that navigates first, waits, and then starts the tour, so it can finish after the page is gone.
 */
#include "presentation/screens/settings/settings_screen_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/tour_provider.h"

namespace quorvalis {

namespace {

SettingsScreenController::Collaborators &installed()
{
    static SettingsScreenController::Collaborators collaborators;
    return collaborators;
}

} // namespace

SettingsScreenController::SettingsScreenController(QObject *parent) : SettingsScreenController(installed(), parent)
{ }

SettingsScreenController::SettingsScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

SettingsScreenController::~SettingsScreenController() = default;

void SettingsScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void SettingsScreenController::pageShown()
{
    if (m_c.logScreenView)
        m_c.logScreenView(QStringLiteral("settings"));
    if (m_c.logEvent)
        m_c.logEvent(QStringLiteral("tab_appsettings"), {});
}

void SettingsScreenController::manageCallouts()
{
    if (m_c.navigate)
        m_c.navigate(QStringLiteral("/settings/coach-callouts"));
}

void SettingsScreenController::showTour()
{
    runDetached(showTourTask(), QStringLiteral("settings tour replay"));
}

QCoro::Task<> SettingsScreenController::showTourTask()
{
    // Copied: leaving the page destroys this controller while the replay
    // still has steps to take.
    const Collaborators c = m_c;
    // Held weakly because the tour can be destroyed during the sleep; it is tested again
    // afterwards.
    QPointer<TourProvider> tour = c.tour;
    if (c.navigate)
        c.navigate(QStringLiteral("/performance-profile"));
    // From here on only locals may be used, since the controller may no longer exist. The clock is
    // a plain pointer and has to outlive the sleep.
    co_await (c.clock ? *c.clock : Clock::system()).sleep(kTourReplayDelay);
    if (tour)
        co_await tour->replay();
}

} // namespace quorvalis
