#pragma once

// The benchmark explorer's rules as pure functions: which bracket a rank is
// measured in and why, the texts that depend on it, the tile texts, the
// modal's size and the tile grid, and the legend's dashes.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

// The seven bracket keys, lowest first.
inline constexpr std::array<const char16_t *, 7> kRiBenchmarkBrackets { u"herald", u"guardian", u"crusader", u"archon",
    u"legend", u"ancient", u"divine" };

// "legend", "divine", ...; none for a rank this version does not know.
std::optional<QString> riBenchmarkBracketFor(const QString &rankName);
std::optional<RiBracketReason> riBracketReasonFor(const QString &rankName);

// One dash (start, end) per span along a line of `width`; none when they do
// not fit.
std::vector<std::pair<double, double>> riLegendDashSpans(int count, double width);

namespace benchmark_explorer {

// Trimmed, lower case, blanks to "_", one trailing number dropped; none for
// an empty rank.
std::optional<QString> rankKey(const QString &rankName);
// First character upper case, the rest lower case.
QString titleCase(const QString &text);
// "CARRY", "MID", "OFFLANE", "SOFT SUP", "HARD SUP".
QString shortRole(RiRole role);
// The line under the headline, empty when the bracket is the rank's own.
QString bracketNote(const QString &rankName);
// "BENCHMARKS" or "BENCHMARKS · DIVINE BRACKET".
QString headerEyebrow(const QString &rankName);
// The tile's stat name and the line under its value.
QString statName(const QString &statKey);
QString caption(const QString &statKey, const std::optional<QString> &bracketLabel);
// The bracket named on captions: only when it is not the player's own rank.
std::optional<QString> captionBracketLabel(const QString &rankName);
// "TYPICAL RANGE", "LOW · HIGH", "LOW · MID · HIGH"; empty without bands.
QString bandEyebrow(int bands);

// The modal on a screen (window) of this size: 0.82 of the width within
// 720..1080, 0.86 of the height.
QSizeF panelSize(QSizeF screen);

inline constexpr double kTileGap = 8.0;
inline constexpr double kTileHeight = 190.0;
// The data view's inset on either side of the grid.
inline constexpr double kDataInset = 24.0;

struct GridLayout
{
    int columns = 3;
    double tileWidth = 0.0;
};
GridLayout gridLayout(double width);

} // namespace benchmark_explorer

} // namespace quorvalis
