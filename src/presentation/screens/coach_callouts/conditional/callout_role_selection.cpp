/*
 * Works out which role keys are chosen after a chip is tapped, keeping "all" and single roles
 * mutually exclusive, and gives QML the chips to draw.
 */
#include "presentation/screens/coach_callouts/conditional/callout_role_selection.h"

#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QVariantMap>

namespace quorvalis {

namespace {

const QString kAll = QStringLiteral("all");

bool everyRole(const QStringList &roles) { return roles.isEmpty() || roles.contains(kAll); }

} // namespace

QStringList calloutRolesAfterTap(const QStringList &roles, const QString &key)
{
    if (key == kAll)
        return { kAll };
    // Coming from "all", a single role starts a new list instead of joining it: [all] and a tap on
    // "a" gives [a].
    QStringList next = everyRole(roles) ? QStringList() : roles;
    if (next.contains(key))
        next.removeAll(key);
    else
        next.append(key);
    // A second tap on the only chosen role returns to "all", so the result is never empty.
    return next.isEmpty() ? QStringList { kAll } : next;
}

bool calloutRoleSelected(const QStringList &roles, const QString &key)
{
    return key == kAll ? everyRole(roles) : roles.contains(key);
}

QVariantList CalloutRoleSelection::chips() const
{
    QVariantList out;
    for (const CalloutRole &role : kCalloutRoles)
        out.append(QVariantMap { { QStringLiteral("key"), role.key }, { QStringLiteral("label"), role.label } });
    return out;
}

} // namespace quorvalis
