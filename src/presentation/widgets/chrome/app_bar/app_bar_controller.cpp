/*
 * Gives the app bar's views one object to read from and act through, while the data stays in the
 * providers. Getters fetch current values on each call, and the providers' change signals are
 * merged into profileChanged(), which makes the bindings read again. Every collaborator is
 * optional: a missing one yields an empty or default value or skips its step. Those passed as raw
 * pointers are not owned, apart from the coach health model, and must outlive their use here.
 */
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/chrome/app_bar/profile_avatar_url.h"

#include <QTimer>

namespace quorvalis {

AppBarController::AppBarController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // Reparenting ties the model's lifetime to the controller, which deletes it as a child.
    if (m_c.coachHealth)
        m_c.coachHealth->setParent(this);
    // Only one of these two is connected: the performance provider stands in when there is no
    // profile provider.
    if (m_c.profile)
        connect(m_c.profile, &ProfileProvider::changed, this, &AppBarController::profileChanged);
    else if (m_c.performance)
        connect(m_c.performance, &PerformanceProvider::changed, this, &AppBarController::profileChanged);
    if (m_c.auth)
        connect(m_c.auth, &AuthProvider::changed, this, &AppBarController::profileChanged);
}

QString AppBarController::playerName() const
{
    const auto profile = m_c.performance ? m_c.performance->playerStats() : nullptr;
    // No provider, no stats yet and an empty name all read the same to the view.
    if (!profile || profile->playerName.isEmpty())
        return QStringLiteral("Unknown");
    return profile->playerName;
}

QUrl AppBarController::photoUrl() const
{
    if (!m_c.profile)
        return {};
    // The stored address passes through the photo filter, so a refused one comes out as an empty
    // URL.
    return avatar::photoUrlFor(m_c.profile->profileImage().value_or(QString()));
}

QString AppBarController::rankName() const
{
    return m_c.performance ? m_c.performance->rankName().value_or(QString()) : QString();
}

bool AppBarController::profileLoading() const
{
    return m_c.profile && m_c.profile->isLoading();
}

bool AppBarController::profileFailed() const
{
    return m_c.profile && m_c.profile->hasError();
}

QString AppBarController::steamId() const
{
    return m_c.auth ? m_c.auth->steamIdText() : QString();
}

void AppBarController::go(const QString &location)
{
    if (m_c.router)
        m_c.router->go(location);
}

void AppBarController::logEvent(const QString &event)
{
    if (m_c.logEvent)
        m_c.logEvent(event);
}

void AppBarController::goHome()
{
    if (m_c.history)
        m_c.history->goHome();
}

void AppBarController::openCoachCallouts()
{
    logEvent(QStringLiteral("b_coachcallouts_appbar"));
    go(QStringLiteral("/settings/coach-callouts"));
}

// The order matters: the cue is raised, then the goals page is opened, and the tour hears of it
// only afterwards, once the navigation has had a frame or an event loop turn.
void AppBarController::startCoachedSession()
{
    logEvent(QStringLiteral("b_startcoachedsession_pp"));
    // Raised before the navigation, so a goals page made by it finds the
    // request pending.
    if (m_c.cue)
        m_c.cue->request();
    // The notification runs later, when the tour may already be gone, so it holds a guarded
    // pointer and not the controller.
    QPointer<TourProvider> tour = m_c.tour;
    go(QStringLiteral("/goals"));
    auto notify = [tour] {
        if (tour)
            tour->notifyAnchorActionTaken(kStartCoachedSessionStop);
    };
    // The timer has this object as its context, so its notification is dropped if the controller
    // dies first. One given to afterFrame does not depend on the controller.
    if (m_c.afterFrame)
        m_c.afterFrame(notify);
    else
        QTimer::singleShot(0, this, notify);
}

void AppBarController::openSettings()
{
    go(QStringLiteral("/settings"));
}

void AppBarController::openProfile()
{
    go(QStringLiteral("/profile"));
}

// Both providers are reset before sign-out is started, so the previous player's data is not kept
// until it completes.
void AppBarController::logOut()
{
    if (m_c.performance)
        m_c.performance->reset();
    if (m_c.profile)
        m_c.profile->reset();
    if (m_c.logout)
        m_c.logout();
}

void AppBarController::profileScreenShown()
{
    if (m_c.logScreenView)
        m_c.logScreenView(QStringLiteral("profile"));
    logEvent(QStringLiteral("tab_userprofile"));
}

} // namespace quorvalis
