#pragma once

// Whether a timed callout about to be saved comes within a few seconds of
// another timed callout that can play for the same role in the same match.
// The coach speaks one callout at a time, so such neighbours delay each
// other; the editor only warns and lets the player keep the overlap.
//
// All times are whole seconds of game clock. Repeats are expanded to the
// 60:00 horizon with at most 20 fire times per callout, and every sum is
// saturated, so neither hostile times nor long lists can overflow or run
// away: the work grows with the pool size and the number of times checked,
// not with their product.

#include "data/models/callout_rules_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

inline constexpr qint64 kCalloutClashWindowSeconds = 10;
inline constexpr qint64 kCalloutDefaultProximitySeconds = 10;
inline constexpr qint64 kCalloutHorizonSeconds = 3600;
inline constexpr int kCalloutFireTimeCap = 20;
inline constexpr int kCalloutClashDialogRows = 6;

struct CalloutClash
{
    QString label;
    // When the other callout fires, not the one being saved.
    qint64 second = 0;
    bool operator==(const CalloutClash &) const = default;
};

// Rule id -> staged override (none counts as empty), in staging order.
using StagedBuiltinOverrides = QList<QPair<QString, std::optional<BuiltinOverride>>>;

QList<qint64> resolveCustomFireTimes(const CalloutTrigger &trigger);
// A catalog rule's fire times with the override's time, if any, in place of
// its own. Countdowns and rules not on the clock have none.
QList<qint64> builtinFireTimes(const CatalogRule &rule, std::optional<qint64> overrideTime);
// The one role key a catalog role name stands for; unknown names play for
// every role.
QString builtinRoleKey(const QString &catalogRole);
bool calloutRolesOverlap(const QStringList &a, const QStringList &b);

// One custom prompt being saved; editedId leaves its earlier version out.
// Built-ins count with their saved overrides only.
QList<CalloutClash> findCalloutClashes(const QStringList &roles, const QList<qint64> &fireTimes,
    const std::optional<QString> &editedId, const CalloutRulesState &rules);
// The staged built-in changes being saved, each against every other timed
// callout with the other staged changes applied.
QList<CalloutClash> findBuiltinSaveClashes(const StagedBuiltinOverrides &staged, const CalloutRulesState &rules);

// The clash dialog's words.
QString calloutClashBody(qsizetype count);
// "and <n> more" past the listed rows; empty when every clash is listed.
QString calloutClashMoreLine(qsizetype count);

} // namespace quorvalis
