#pragma once

// The key-item timeline's arithmetic: the "mm:ss" texts of the axis and the
// header, where each 48 px tile stands on the match-time axis once
// collisions are spread 54 px apart, the phase markers at 10:00 and 30:00,
// and the dashes of a marker. Pure; non-finite widths and heights count as 0.

#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include <QString>

#include <utility>
#include <vector>

namespace quorvalis {

class PgaKeyItemTimelineRules
{
public:
    PgaKeyItemTimelineRules() = delete;

    static constexpr double kTileWidth = 48.0;
    // A tile and the 6 px gap after it.
    static constexpr double kStep = 54.0;
    static constexpr double kHeight = 86.0;
    static constexpr double kDashOn = 3.0;
    static constexpr double kDashPeriod = 6.0;
    // No painted line is taller than this; a taller one would not be drawn
    // as a texture anyway.
    static constexpr double kMaxDashHeight = 65536.0;

    // Two-digit minutes (truncated toward zero), ":" and the seconds of the
    // minute: 510 is "08:30", 3725 "62:05".
    static QString _fmt(qint64 seconds);
    // "FIRST @ 08:30 · LAST @ 45:00" in time order; empty without items.
    static QString _summary(std::vector<PgaV3KeyItem> items);
    // The track a tile's left edge runs along: the width less a tile; 0
    // when the timeline shows nothing.
    static double trackWidth(qint64 durationSeconds, double availableWidth);
    // The left edge of each tile, for times in ascending order; empty when
    // the timeline shows nothing.
    static std::vector<double> placement(
        const std::vector<qint64> &sortedTimes, qint64 durationSeconds, double availableWidth);
    // The centre x of each phase marker, in timeline coordinates.
    static std::vector<double> markers(qint64 durationSeconds, double availableWidth);
    // The dashes of a vertical line of the given height, as (top, bottom).
    static std::vector<std::pair<double, double>> dashes(double height);
};

} // namespace quorvalis
