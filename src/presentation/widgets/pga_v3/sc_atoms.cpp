/*
 * Turns verdicts, tones and raw figures into the colours, texts and maps that the scorecard's
 * cards draw, and works out how tiles break into rows. The functions share nothing but four fixed
 * colours, so they can be called in any order. For a grid, scGridColumns picks a column count from
 * the width, and scGridRowSizes splits the tiles by such a count.
 */
#include "presentation/widgets/pga_v3/sc_atoms.h"

#include "core/theme/app_colors.h"
#include "core/utils/number_text.h"

#include <cmath>

namespace quorvalis {

namespace {

const QColor kGreen = QColor::fromRgba(0xFF44D37A);
const QColor kRed = QColor::fromRgba(0xFFFF4D4D);
const QColor kGold = QColor::fromRgba(0xFFF5C542);
const QColor kMuted = QColor::fromRgba(0xFF7088A8);

} // namespace

QColor scVerdictColor(ScVerdictTone tone)
{
    switch (tone) {
    case ScVerdictTone::elite:
    case ScVerdictTone::good:
        return kGreen;
    case ScVerdictTone::onpar:
        return kMuted;
    case ScVerdictTone::below:
        return kGold;
    case ScVerdictTone::weak:
        return kRed;
    }
    return kRed;
}

QColor scToneFillColor(PgaV3Tone tone)
{
    switch (tone) {
    case PgaV3Tone::up:
        return kGreen;
    case PgaV3Tone::down:
        return kRed;
    case PgaV3Tone::flat:
        break;
    }
    return AppColors::textBody;
}

QColor scToneDeltaColor(PgaV3Tone tone)
{
    return tone == PgaV3Tone::flat ? kMuted : scToneFillColor(tone);
}

QString scStatNumberText(double value)
{
    // Infinity equals its own truncation, so without the finite test it would be taken for a whole
    // number.
    if (std::isfinite(value) && value == std::trunc(value))
        return formatFixed(value, 0);
    return formatFixed(value, 2);
}

QVariantMap scKvMap(const ScKvData &row)
{
    // An ungraded row still has the verdict key, holding an empty map; that is truthy in QML, so a
    // reader must look at a field such as label.
    QVariantMap verdict;
    if (row.verdict) {
        verdict = { { QStringLiteral("label"), row.verdict->label }, { QStringLiteral("pct"), row.verdict->pct },
            { QStringLiteral("color"), scVerdictColor(row.verdict->tone) } };
    }
    return {
        { QStringLiteral("label"), row.label },
        { QStringLiteral("value"), row.value },
        { QStringLiteral("tip"), row.tip },
        { QStringLiteral("benchmark"), row.benchmark },
        { QStringLiteral("verdict"), verdict },
        { QStringLiteral("caption"), scCaption(row.scoreKey) },
    };
}

ScStatCardData scStatCard(const QString &label, double value, double benchmark, PgaV3Tone tone, bool higherIsBetter,
    const QString &tooltip, const QString &caption)
{
    return ScStatCardData {
        .label = label,
        .valueText = scStatNumberText(value),
        .benchmarkText = scStatNumberText(benchmark),
        .fill = PgaV3Format::benchFill(value, benchmark, higherIsBetter),
        .tone = tone,
        .deltaText = PgaV3Format::fmtDelta(value - benchmark, 0),
        .tooltip = tooltip,
        .caption = caption,
    };
}

QList<int> scGridRowSizes(int n, int k)
{
    if (n < 1)
        return {};
    k = std::max(k, 1);
    // Rounding up keeps each row within k: 7 tiles at k = 3 make 3 rows with base 2 and extra 1,
    // so 3, 2, 2.
    const int rows = (n + k - 1) / k;
    const int base = n / rows;
    const int extra = n % rows;
    QList<int> sizes;
    sizes.reserve(rows);
    for (int i = 0; i < rows; ++i)
        sizes.append(i < extra ? base + 1 : base);
    return sizes;
}

int scGridColumns(double width, int maxColumns, double minTileWidth)
{
    int columns = std::max(maxColumns, 1);
    // The gaps come off before the width is shared: at 500 wide with a minimum of 150, 4 columns
    // give 116 each and 3 give about 158.7, so 3 fit.
    while (columns > 1 && (width - (columns - 1) * kScGridGap) / columns < minTileWidth)
        --columns;
    return columns;
}

} // namespace quorvalis
