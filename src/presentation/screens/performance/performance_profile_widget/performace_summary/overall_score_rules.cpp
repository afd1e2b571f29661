/*
 * Sorts a score into one of three bands and settles caption wording, watermark size and text
 * stacking from the numbers passed in. Nothing is stored, so the calls can come in any order. The
 * QML class adds what the plain rules leave out: converting the match count and measuring the
 * texts with font metrics.
 */
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_rules.h"

#include "core/theme/ds_type.h"
#include "core/utils/number_text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quorvalis {

OverallScoreBand OverallScoreRules::bandFor(double score)
{
    using Verdict = OverallScoreBand::Verdict;
    // NaN has to be caught here: it fails every comparison, so it would fall through to the
    // strength band. 6.99 is still inconsistent, 7 is a strength.
    if (std::isnan(score) || (score >= 4 && score < 7))
        return { Verdict::inconsistent, PerfTone::warn, QStringLiteral("INCONSISTENT") };
    if (score < 4)
        return { Verdict::areaToImprove, PerfTone::dire, QStringLiteral("AREA TO IMPROVE") };
    return { Verdict::strength, PerfTone::radiant, QStringLiteral("STRENGTH") };
}

QString OverallScoreRules::captionText(qint64 matches)
{
    if (matches < 1)
        return QStringLiteral("Average across analysed matches");
    return QStringLiteral("Average across ") + QString::number(matches) + QStringLiteral(" matches");
}

qreal OverallScoreRules::watermarkSizeFor(bool compact, qreal availableHeight)
{
    if (!compact || !std::isfinite(availableHeight))
        return kWatermarkMax;
    // The lower bound turns a negative height into a size of 0.
    return std::clamp(availableHeight, qreal(0), kWatermarkMax);
}

bool OverallScoreRules::captionStacks(
    bool compact, bool isShort, qreal availableWidth, qreal captionWidth, qreal bandWidth)
{
    if (!compact || isShort)
        return false;
    // An exact fit stays on one line: 200 + 8 + 92 fits in 300 but stacks in 299.
    return captionWidth + kCaptionGap + bandWidth > availableWidth;
}

qreal OverallScoreRules::textWidth(const TextStyle &style, const QString &text)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

QString OverallScoreRulesQml::captionText(double matches)
{
    return OverallScoreRules::captionText(truncateSaturated(matches));
}

bool OverallScoreRulesQml::captionStacks(
    bool compact, bool isShort, qreal availableWidth, const QString &caption, const QString &band)
{
    // Measuring is the costly part, and most cards never need it.
    if (!compact || isShort)
        return false;
    // The answer holds only while the texts are drawn in these same two styles.
    return OverallScoreRules::captionStacks(compact, isShort, availableWidth,
        OverallScoreRules::textWidth(DsType::small(), caption), OverallScoreRules::textWidth(DsType::eyebrow(), band));
}

qreal OverallScoreRulesQml::baselineOf(const TextStyle &style)
{
    const QFontMetricsF metrics(style.font());
    const qreal lineHeight = style.hasLineHeight() ? style.lineHeightPixels() : metrics.height();
    // Spare line height is split evenly above and below the glyphs. A line of 19 with a font
    // height of 15 and an ascent of 12 puts the baseline at 2 + 12 = 14.
    return (lineHeight - metrics.height()) / 2 + metrics.ascent();
}

} // namespace quorvalis
