#pragma once

// The soft support's phase panels: set-up and vision in lane, rotations, and presence late.

#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

namespace quorvalis {

class SoftSupportPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const SoftSupportPhaseStats &stats);
    static PhasePanel _mid(const SoftSupportPhaseStats &stats);
    static PhasePanel _late(const SoftSupportPhaseStats &stats, qint64 durationSeconds);

    static PhaseChip _wisdomChip(const std::optional<WisdomRunesSecured> &record);
    // The "Saves & Utility" box: saves landed and the save items bought.
    static PhaseBlock _savesBlock(const SaveItemsOnAllies &record);
};

} // namespace quorvalis
