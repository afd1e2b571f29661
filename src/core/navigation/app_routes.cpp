/*
 * Matches a location against a fixed route table and collects the arguments for the matched
 * screen. match() strips query and fragment, then compares segment by segment and returns the
 * first route that fits, with its path parameters. argumentsFor() takes that match and adds
 * type-checked values from the extra map.
 */
#include "core/navigation/app_routes.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvalis {

const QList<RouteDefinition> &AppRoutes::all()
{
    // RouteMatch points into this table, so it must stay unchanged for the life of the process.
    // Entries without a third value keep branch index -1.
    static const QList<RouteDefinition> table = {
        { QStringLiteral("/gsi-setup"), RouteKind::TopLevel },
        { QStringLiteral("/login"), RouteKind::TopLevel },
        { QStringLiteral("/end-user-license-agreement"), RouteKind::TopLevel },
        { QStringLiteral("/manual-auth"), RouteKind::TopLevel },
        { QStringLiteral("/diagnostics"), RouteKind::TopLevel },
        { QStringLiteral("/performance-monitor"), RouteKind::TopLevel },
        { QStringLiteral("/lesson/:matchId"), RouteKind::TopLevel },
        { QStringLiteral("/performance-profile"), RouteKind::Branch, 0 },
        { QStringLiteral("/game-analysis"), RouteKind::Branch, 1 },
        { QStringLiteral("/goals"), RouteKind::Branch, 2 },
        { QStringLiteral("/profile"), RouteKind::ShellPage },
        { QStringLiteral("/settings"), RouteKind::ShellPage },
        { QStringLiteral("/settings/coach-callouts"), RouteKind::ShellPage },
        { QStringLiteral("/performance-profile-no-data"), RouteKind::ShellPage },
        { QStringLiteral("/postgame-game-analysis/:matchId"), RouteKind::ShellPage },
        { QStringLiteral("/session"), RouteKind::ShellPage },
    };
    return table;
}

QString AppRoutes::pathOf(const QString &location)
{
    const qsizetype cut = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return cut < 0 ? location : location.left(cut);
}

std::optional<RouteMatch> AppRoutes::match(const QString &location)
{
    QString path = pathOf(location);
    // Drops one trailing slash, so "/goals/" matches "/goals"; the size check keeps "/" from
    // becoming empty.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QStringList segments = path.split(u'/');
    for (const RouteDefinition &route : all()) {
        const QStringList pattern = route.pattern.split(u'/');
        // Segment counts must agree, so "/settings" cannot match "/settings/coach-callouts".
        if (pattern.size() != segments.size())
            continue;
        QVariantMap params;
        bool matched = true;
        for (qsizetype i = 0; i < pattern.size() && matched; ++i) {
            if (pattern[i].startsWith(u':')) {
                // A parameter needs text: "/lesson//" is cut to "/lesson/", whose last segment is
                // empty, and is refused. "/lesson/42" yields matchId "42".
                if (segments[i].isEmpty())
                    matched = false;
                else
                    params.insert(pattern[i].mid(1), segments[i]);
            } else {
                matched = pattern[i] == segments[i];
            }
        }
        if (matched)
            return RouteMatch { &route, path, params };
    }
    return std::nullopt;
}

QVariantMap AppRoutes::argumentsFor(const RouteMatch &match, const QVariantMap &extra)
{
    // Starts from the path parameters; entries of the extra map not named below are not passed on.
    QVariantMap arguments = match.params;
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String(routes::kEula)) {
        const QVariant value = extra.value(QStringLiteral("isReconsent"));
        // A missing value or one of another type counts as false, without conversion from text or
        // numbers.
        arguments.insert(QStringLiteral("isReconsent"), value.typeId() == QMetaType::Bool && value.toBool());
    } else if (pattern == QLatin1String("/lesson/:matchId")) {
        const QVariant value = extra.value(QStringLiteral("viewerUrl"));
        arguments.insert(
            QStringLiteral("viewerUrl"), value.typeId() == QMetaType::QString ? value.toString() : QString());
    } else if (pattern == QLatin1String("/performance-profile-no-data")) {
        const QVariant value = extra.value(QStringLiteral("isNoData"));
        // Here the default is true, so only an explicit bool false turns it off.
        arguments.insert(QStringLiteral("isNoData"), value.typeId() == QMetaType::Bool ? value.toBool() : true);
    }
    return arguments;
}

} // namespace quorvalis
