#pragma once

// What the two support views read the same way: the lane result as a verdict,
// a run of game times as a chip's detail line, and the saves box.

#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include <optional>
#include <vector>

namespace quorvalis::SupportPhaseParts {

struct LaneVerdict
{
    QString text;
    PhaseTone tone = PhaseTone::flat;
};

// WON, LOST or the result upper-cased; "—" when absent or empty.
LaneVerdict laneVerdict(const std::optional<QString> &laneResult);

// Every time as m:ss in list order, joined by " · "; none for an empty list.
// An element that is not a number of seconds shows "—".
std::optional<QString> timesDetail(const std::vector<Json> &times);

// The late panels' buyback axis end: the match's duration, or an hour when
// the document gives none.
qint64 lateAxisEnd(qint64 durationSeconds);

} // namespace quorvalis::SupportPhaseParts
