/*
 * Resolves a requested location to a route, following redirects, and announces the result through
 * one signal. go() first passes the page's leave hook, while refresh() and the constructor go
 * straight to navigate(), which writes location, match, arguments and error together.
 */
#include "core/navigation/router.h"

namespace quorvalis {

Q_LOGGING_CATEGORY(lcRouter, "quorvalis.router")

Router::Router(InputsSource inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
    Q_ASSERT(m_inputs);
    navigate(QString::fromLatin1(kInitialLocation), {});
}

void Router::go(const QString &location, const QVariantMap &extra)
{
    if (m_leaveApproved) {
        navigate(location, extra);
        return;
    }
    whenLeaveAllowed(location, [this, location, extra] { navigate(location, extra); });
}

void Router::setLeaveHook(QObject *owner, LeaveHook hook)
{
    m_leaveOwner = owner;
    m_leaveHook = owner ? std::move(hook) : LeaveHook();
}

void Router::clearLeaveHook(QObject *owner)
{
    if (m_leaveOwner != owner)
        return;
    m_leaveOwner = nullptr;
    m_leaveHook = nullptr;
}

void Router::whenLeaveAllowed(const QString &target, std::function<void()> navigation)
{
    if (m_leaveApproved || !hasLeaveHook() || target == m_location) {
        runApproved(navigation);
        return;
    }
    // Copied: the hook may replace itself while it runs.
    const LeaveHook hook = m_leaveHook;
    // The hook may keep `proceed` long after this call, so the closure holds a guarded pointer to
    // the router. Its copies share one `done` flag, which makes a second call do nothing.
    QPointer<Router> self(this);
    auto proceed = [self, navigation, done = std::make_shared<bool>(false)] {
        if (!self || *done)
            return;
        *done = true;
        self->runApproved(navigation);
    };
    if (hook(target, proceed))
        proceed();
}

void Router::runApproved(const std::function<void()> &navigation)
{
    // Puts back the earlier value rather than false, so that a nested run does not end the
    // approval of the outer one.
    const bool outer = m_leaveApproved;
    m_leaveApproved = true;
    navigation();
    m_leaveApproved = outer;
}

void Router::refresh()
{
    navigate(m_location, m_extra);
}

void Router::navigate(QString location, QVariantMap extra)
{
    if (location.isEmpty() || location == QLatin1String("/"))
        location = QString::fromLatin1(kInitialLocation);

    std::optional<RouteMatch> match;
    QString error;
    // The limit is tested only once another redirect is wanted: five are followed, and a sixth
    // ends in the error. A target equal to the location counts as arrival.
    for (int redirects = 0;; ++redirects) {
        match = AppRoutes::match(location);
        if (!match) {
            error = QStringLiteral("No route for location: %1").arg(location);
            break;
        }
        const std::optional<QString> target = redirectFor(m_inputs(match->path));
        if (!target || *target == location)
            break;
        if (redirects == kRedirectLimit) {
            error = QStringLiteral("Too many redirects for location: %1").arg(location);
            match.reset();
            break;
        }
        location = *target;
    }

    if (!error.isEmpty())
        qCWarning(lcRouter).noquote() << error;

    const QVariantMap arguments = match ? AppRoutes::argumentsFor(*match, extra) : QVariantMap();
    if (location == m_location && error == m_error && arguments == m_arguments)
        return;
    // All fields are set before the observer and the signal run, so both see one consistent state.
    const QString previous = m_location;
    m_location = location;
    m_extra = extra;
    m_match = match;
    m_arguments = arguments;
    m_error = error;
    if (m_observer)
        m_observer(previous, m_location);
    Q_EMIT locationChanged();
}

} // namespace quorvalis
