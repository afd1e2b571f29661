#pragma once

// The offlaner's phase panels: pressure on the enemy carry, control in fights, and the frontline late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <optional>

namespace quorvalis {

class OfflanePhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const OfflanePhaseStats &stats);
    static PhasePanel _mid(const OfflanePhaseStats &stats);
    static PhasePanel _late(const OfflanePhaseStats &stats, qint64 durationSeconds);

    // The view's own blocks (kinds "offlane.suppression", "offlane.cc",
    // "offlane.damageTaken").
    static PhaseBlock _carrySuppression(qint64 yourLastHits, qint64 yourNetWorth, qint64 enemyCs, qint64 enemyNetWorth);
    static PhaseBlock _ccBlock(const std::optional<CcDurationDealt> &cc);
    static PhaseBlock _damageTaken(std::optional<qint64> taken, std::optional<qint64> dealt);
};

} // namespace quorvalis
