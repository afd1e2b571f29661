#pragma once

// The carry's phase panels: the lane against the opposing carry, the net worth race, and what the items did late.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <optional>

namespace quorvalis {

class CarryPhasesView
{
public:
    static PhaseViewSpec build(const PGADetailsModel &document);

    static PhasePanel _laning(const CarryPhaseStats &stats);
    static PhasePanel _mid(const CarryPhaseStats &stats);
    static PhasePanel _late(const CarryPhaseStats &stats, qint64 durationSeconds);

    // "—" for nothing; otherwise grouped (fmtN). A real is truncated toward
    // zero first, saturating at int64's ends.
    static QString _fmtInt(std::optional<qint64> value);
    static QString _fmtNum(std::optional<qint64> value);
    static QString _fmtNum(std::optional<double> value);
    // Rounded half away from zero, "+" from 1 on, no grouping.
    static QString _fmtSignedRound(std::optional<double> value);

    // The end of the buyback axis: the duration, else the last death + 60
    // held to 1860..2^30, else 3600.
    static qint64 _buybackAxisEnd(qint64 durationSeconds, const std::vector<DeathLog> &logs);
};

} // namespace quorvalis
