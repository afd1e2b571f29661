#pragma once

// The soft support's phase panels: set-up and vision in lane, rotations, and presence late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis {

class SoftSupportPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const SoftSupportPhaseStats &stats);
    static PhasePanel _mid(const SoftSupportPhaseStats &stats);
    static PhasePanel _late(const SoftSupportPhaseStats &stats, qint64 durationSeconds);
};

} // namespace quorvalis
