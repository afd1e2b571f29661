/*
 * Keeps back and forward stacks by listening to the router's location. An ordinary move pushes the
 * old location onto the back stack and clears the forward one. A back or forward step moves the
 * stacks itself and sets a flag, so the location change it causes only updates the current entry.
 */
#include "core/navigation/navigation_history.h"

#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"

namespace quorvalis {

namespace {

bool isResetLocation(const QString &location)
{
    return location == QLatin1String(routes::kLogin) || location == QLatin1String(routes::kManualAuth)
        || location == QLatin1String(routes::kGsiSetup) || location == QLatin1String(routes::kEula);
}

} // namespace

NavigationHistory::NavigationHistory(QObject *parent) : QObject(parent)
{ }

NavigationHistory &NavigationHistory::instance()
{
    static NavigationHistory history;
    return history;
}

void NavigationHistory::attach(Router *router)
{
    // Without this, a replaced router would go on feeding its locations into the history.
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    if (!router)
        return;
    connect(router, &Router::locationChanged, this, &NavigationHistory::onLocationChanged);
    // Records the location the router already has, since no signal announces it.
    onLocationChanged();
}

void NavigationHistory::pushCapped(QStringList &stack, const QString &entry)
{
    // At the cap of 50, the 51st entry pushes out the oldest.
    stack.append(entry);
    if (stack.size() > kMaxEntries)
        stack.removeFirst();
}

void NavigationHistory::onLocationChanged()
{
    const QString location = m_router ? m_router->location() : QString();
    if (location.isEmpty())
        return;
    if (isResetLocation(location)) {
        m_back.clear();
        m_forward.clear();
        m_current.reset();
        m_historyNavigation = false;
        Q_EMIT changed();
        return;
    }
    if (m_historyNavigation) {
        m_historyNavigation = false;
    } else {
        // A repeated report of the same location must not add an entry or clear the forward stack.
        if (m_current == location)
            return;
        if (m_current)
            pushCapped(m_back, *m_current);
        m_forward.clear();
    }
    m_current = location;
    Q_EMIT changed();
}

void NavigationHistory::goBack()
{
    if (!m_router)
        return;
    // With an empty back stack, going back leads home.
    const QString target = m_back.isEmpty() ? QString::fromLatin1(kHomeLocation) : m_back.last();
    // The stacks move only once the page being left lets go.
    m_router->whenLeaveAllowed(target, [self = QPointer<NavigationHistory>(this)] {
        // The callback may outlive this object, hence the guarded pointer.
        if (self)
            self->stepBack();
    });
}

void NavigationHistory::goForward()
{
    if (!m_router || m_forward.isEmpty())
        return;
    m_router->whenLeaveAllowed(m_forward.last(), [self = QPointer<NavigationHistory>(this)] {
        if (self)
            self->stepForward();
    });
}

void NavigationHistory::stepBack()
{
    // Checked again, because router and stacks may have changed since goBack() asked for leave.
    if (!m_router)
        return;
    if (m_back.isEmpty()) {
        m_router->go(QString::fromLatin1(kHomeLocation));
        return;
    }
    const QString target = m_back.takeLast();
    if (m_current)
        pushCapped(m_forward, *m_current);
    // Set before go(), so a change reported during that call leaves both stacks alone.
    m_historyNavigation = true;
    m_router->go(target);
    // A go that changed nothing leaves the flag unconsumed.
    m_historyNavigation = false;
    // The stacks have moved even if the location did not, so the bindings need this signal.
    Q_EMIT changed();
}

void NavigationHistory::stepForward()
{
    if (!m_router || m_forward.isEmpty())
        return;
    const QString target = m_forward.takeLast();
    if (m_current)
        pushCapped(m_back, *m_current);
    m_historyNavigation = true;
    m_router->go(target);
    // A go that changed nothing leaves the flag unconsumed.
    m_historyNavigation = false;
    Q_EMIT changed();
}

// An ordinary navigation: the page left joins the back stack and the forward stack is cleared.
void NavigationHistory::goHome()
{
    if (m_router)
        m_router->go(QString::fromLatin1(kHomeLocation));
}

} // namespace quorvalis
