#pragma once

#include <QString>

#include <optional>

namespace quorvalis {

// The one mapping of a position text to one of the five role keys ("carry",
// "mid", "offlane", "soft_support", "hard_support"), shared by the analysis
// records and the views so that both always agree on a player's role.
// Lower-cased and trimmed first; a text no role lists gives "carry".
QString normalizeRole(const QString &position);
// The same lookup without the fallback: nothing when no role lists the text.
std::optional<QString> matchRole(const QString &position);

} // namespace quorvalis
