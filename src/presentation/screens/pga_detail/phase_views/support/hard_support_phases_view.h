#pragma once

// The hard support's phase panels: protecting the lane, vision and healing in fights, and saves late.

#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

namespace quorvalis {

class HardSupportPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const HardSupportPhaseStats &stats);
    static PhasePanel _mid(const HardSupportPhaseStats &stats);
    static PhasePanel _late(const HardSupportPhaseStats &stats, qint64 durationSeconds);

    static PhaseChip _lastHitsChip(std::optional<qint64> lastHits);
    // One entry per shrine of wisdom taken, with its game time.
    static PhaseChip _shrinesChip(const std::vector<Json> &times);
    static PhaseChip _campsChip(std::optional<qint64> campsStacked);
};

} // namespace quorvalis
