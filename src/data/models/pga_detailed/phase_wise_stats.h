#pragma once

// The player's statistics split into the three game phases.

#include "data/models/pga_detailed/phase_role_records.h"
#include "data/models/pga_detailed/role_wise_metrics.h"

namespace quorvalis {

struct PhaseData
{
    bool empty = true;
    // None exactly when the phase is empty.
    std::optional<PhaseStats> stats;
    std::optional<StatMetaData> metadata;

    static const PhaseData &emptyPhase();
    static PhaseData fromJson(const Json &phase, const QString &position, pga::Phase phaseKey);
    Json toJson(pga::Phase phaseKey) const;
    bool operator==(const PhaseData &) const = default;
};

struct PhaseWiseStatsModel
{
    PhaseData laning;
    PhaseData mid_game;
    PhaseData late_game;

    static PhaseWiseStatsModel fromJson(const Json &object, const QString &position);
    Json toJson() const;
    bool operator==(const PhaseWiseStatsModel &) const = default;
};

} // namespace quorvalis
