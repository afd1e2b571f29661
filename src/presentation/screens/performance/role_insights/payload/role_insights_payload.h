#pragma once

// A profile's stat classification, role distribution and AI insights as one
// typed RoleInsightsData. Stateless; every missing or mistyped value falls
// back to a fixed default, so any two maps give a complete result.

#include "core/utils/json.h"
#include "data/models/player_stats/player_stats_models.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <memory>
#include <optional>

namespace quorvalis {

// What one parse is made from, as the profile tab holds it. The raw objects
// and the distribution are compared by identity (the profile shares them,
// unchanged, across trend reloads), the number and the texts by value, so
// an equal key means the very same result. Each part is none without a
// profile.
struct RoleInsightsInputs
{
    std::shared_ptr<const RawJsonObject> statClassification;
    std::shared_ptr<const RoleDistributionModel> roleDistribution;
    std::optional<qint64> totalMatchesAnalyzed;
    std::optional<QString> playerName;
    std::optional<QString> rankName;
    std::shared_ptr<const RawJsonObject> aiInsightsRaw;

    static RoleInsightsInputs of(const PlayerStatsResponseModel *profile, std::optional<QString> rankName);

    friend bool operator==(const RoleInsightsInputs &, const RoleInsightsInputs &) = default;
};

class RoleInsightsPayload
{
public:
    // `profile` carries "stat_classification", "role_distribution",
    // "overview_summary", "player_name", "rank_name"; `insights` carries
    // "ai_insights". Never throws.
    //
    // Integers are JSON integers, or reals truncated toward zero; one beyond
    // the range of a 64-bit integer counts as absent, so its default
    // applies. Of two equal keys in one object the later value is read.
    static RoleInsightsData parse(const Json &profile, const Json &insights);

    // The two maps assembled from the inputs, then parse. None without a
    // classification, or when it cannot be read back as one object (too
    // deep, not JSON): the tab then shows its unavailable card. Unreadable
    // AI insights read as none. Never throws; safe on any thread.
    static std::shared_ptr<const RoleInsightsData> parseInputs(const RoleInsightsInputs &inputs);
};

} // namespace quorvalis
