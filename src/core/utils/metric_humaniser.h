#pragma once

#include <QString>

namespace quorvalis {

// Backend texts mention metrics by identifier ("gpm_efficiency"); these turn
// them into the names players read.

// Every identifier in running text replaced by its display name, lower-cased
// inside a sentence unless it starts with an acronym.
QString humaniseMetricIdentifiers(const QString &text);

// The known display name of an identifier, else the generic rule.
QString metricDisplayName(const QString &identifier);

// The generic rule: "tower_damage_20_40" -> "Tower damage 20–40 min",
// "avg_gpm_score" -> "Avg GPM".
QString humaniseIdentifier(const QString &identifier);

} // namespace quorvalis
