#pragma once

// The player's areas to focus, per role key, from the goal-setting service
// and its per-role cache.

#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace quorvalis {

struct RoleGoals
{
    QStringList focusAreas;
    qint64 gamesAnalyzed = 0;
    // The service's mark that the focus areas were made for this player.
    bool personalized = false;

    // Throws ModelFormatError when `focus_areas` is present and not a list.
    static RoleGoals fromJson(const Json &json);
    // The per-role cache stores exactly this form.
    Json toJson() const;
    friend bool operator==(const RoleGoals &, const RoleGoals &) = default;
};

struct AreasToFocusResponse
{
    // Role key to its goals, in the order the roles arrived.
    QList<QPair<QString, RoleGoals>> goals;
    QString steamId;
    bool success = false;

    const RoleGoals *goalsFor(const QString &role) const;
    // Replaces the role's goals where they stand, or appends the role.
    void setGoals(const QString &role, const RoleGoals &roleGoals);
    QStringList roles() const;

    // Throws ModelFormatError when `goals` is not an object, `steam_id` not a
    // text or a role's `focus_areas` not a list; roles whose value is not an
    // object are skipped.
    static AreasToFocusResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const AreasToFocusResponse &, const AreasToFocusResponse &) = default;
};

} // namespace quorvalis
