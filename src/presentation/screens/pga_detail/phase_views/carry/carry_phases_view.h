#pragma once

// The carry's phase panels: the lane against the opposing carry, the net worth race, and what the items did late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis {

class CarryPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const CarryPhaseStats &stats);
    static PhasePanel _mid(const CarryPhaseStats &stats);
    static PhasePanel _late(const CarryPhaseStats &stats, qint64 durationSeconds);
};

} // namespace quorvalis
