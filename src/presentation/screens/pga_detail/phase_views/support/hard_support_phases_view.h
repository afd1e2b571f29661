#pragma once

// The hard support's phase panels: protecting the lane, vision and healing in fights, and saves late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis {

class HardSupportPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const HardSupportPhaseStats &stats);
    static PhasePanel _mid(const HardSupportPhaseStats &stats);
    static PhasePanel _late(const HardSupportPhaseStats &stats, qint64 durationSeconds);
};

} // namespace quorvalis
