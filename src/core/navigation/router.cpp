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
    navigate(location, extra);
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
