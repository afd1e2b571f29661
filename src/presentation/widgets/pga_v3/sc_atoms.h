#pragma once

// What the scorecard's cards show beyond the verdicts themselves: the colour
// of a verdict or tone, the figure texts of a stat card, and the rows of the
// responsive tile grid every scorecard section lays its cards out in.

#include "presentation/widgets/pga_v3/pga_v3_format.h"
#include "presentation/widgets/pga_v3/sc_verdict_engine.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

QColor scVerdictColor(ScVerdictTone tone);
// Flat fills in the secondary text colour but writes its delta muted.
QColor scToneFillColor(PgaV3Tone tone);
QColor scToneDeltaColor(PgaV3Tone tone);

// An integral figure as its integer, ungrouped; any other with two decimals.
QString scStatNumberText(double value);

// One stat against its benchmark, ready to draw.
struct ScStatCardData
{
    QString label;
    QString valueText;
    QString benchmarkText;
    // Of the bar's track, 0..1; 0.5 is the benchmark.
    double fill = 0.0;
    PgaV3Tone tone = PgaV3Tone::flat;
    QString deltaText;
    QString tooltip;
    QString caption;

    bool operator==(const ScStatCardData &) const = default;
};

// One labelled figure of a card, with its verdict when the stat is graded.
struct ScKvData
{
    QString label;
    QString value;
    QString tip;
    // Already written; empty for none.
    QString benchmark;
    std::optional<ScVerdict> verdict;
    // The stat key whose caption the row shows.
    QString scoreKey;

    bool operator==(const ScKvData &) const = default;
};

// A row as the card's QML reads it: the verdict as { label, pct, color } or
// empty, and the caption of its score key.
QVariantMap scKvMap(const ScKvData &row);

ScStatCardData scStatCard(const QString &label, double value, double benchmark, PgaV3Tone tone, bool higherIsBetter,
    const QString &tooltip, const QString &caption);

// The lengths of the rows for n tiles in rows of at most k, as even as
// possible with the earlier rows taking the extra tiles.
QList<int> scGridRowSizes(int n, int k);
// The most columns, up to maxColumns, whose tiles stay at least minTileWidth
// wide with 12 between them; 1 when none does.
int scGridColumns(double width, int maxColumns, double minTileWidth);

inline constexpr double kScGridGap = 12.0;

} // namespace quorvalis
