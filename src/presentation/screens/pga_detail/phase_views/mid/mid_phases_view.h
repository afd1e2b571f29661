#pragma once

// The mid's phase panels: the duel, tempo and runes, and the damage dealt late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis {

class MidPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const MidPhaseStats &stats);
    static PhasePanel _mid(const MidPhaseStats &stats);
    static PhasePanel _late(const MidPhaseStats &stats, qint64 durationSeconds);
};

} // namespace quorvalis
