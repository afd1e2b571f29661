#pragma once

// The offlaner's phase panels: pressure on the enemy carry, control in fights, and the frontline late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis {

class OfflanePhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const OfflanePhaseStats &stats);
    static PhasePanel _mid(const OfflanePhaseStats &stats);
    static PhasePanel _late(const OfflanePhaseStats &stats, qint64 durationSeconds);
};

} // namespace quorvalis
