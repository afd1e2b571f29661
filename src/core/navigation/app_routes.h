#pragma once

// The application's locations: top-level pages, the three tab branches that
// stay alive side by side inside the main shell, and the shell's own pages.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

enum class RouteKind {
    TopLevel, // drawn on its own, outside the main shell
    Branch, // one of the shell's tab branches
    ShellPage, // inside the main shell, above the tabs
};

struct RouteDefinition
{
    QString pattern; // "/lesson/:matchId"
    RouteKind kind = RouteKind::TopLevel;
    int branchIndex = -1; // 0..2 for branches
};

struct RouteMatch
{
    const RouteDefinition *route = nullptr;
    QString path; // the location without query or fragment
    QVariantMap params; // path parameters ("matchId")
};

namespace routes {
inline constexpr auto kLogin = "/login";
inline constexpr auto kManualAuth = "/manual-auth";
inline constexpr auto kGsiSetup = "/gsi-setup";
inline constexpr auto kEula = "/end-user-license-agreement";
inline constexpr auto kPerformanceProfile = "/performance-profile";
inline constexpr auto kGameAnalysis = "/game-analysis";
inline constexpr auto kGoals = "/goals";
inline constexpr auto kSession = "/session";
inline constexpr auto kDiagnostics = "/diagnostics";
} // namespace routes

class AppRoutes
{
public:
    // The route table in its fixed order.
    static const QList<RouteDefinition> &all();

    // The path of a location: the text before the first "?" or "#".
    static QString pathOf(const QString &location);

    static std::optional<RouteMatch> match(const QString &location);

    // What the screen of a match is given: path parameters plus the values
    // taken from the navigation's extra map with their defaults.
    static QVariantMap argumentsFor(const RouteMatch &match, const QVariantMap &extra);
};

} // namespace quorvalis
