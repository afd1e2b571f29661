/*
 * Maps a phase score to its ring, verdict and text, and a square's side to the ring's geometry.
 * The score rules all pass through finiteScore() first, so they agree on what a NaN or infinite
 * score means.
 */
#include "presentation/widgets/pga_v3/phase/pga_v3_phase_score.h"

#include "core/theme/app_colors.h"
#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

double PgaV3PhaseScore::finiteScore(double score)
{
    return std::isfinite(score) ? score : 0.0;
}

QColor PgaV3PhaseScore::ringColour(double score)
{
    const double s = finiteScore(score);
    // Testing the cleaned score matters: a raw infinity would pass as good, whereas here it reads
    // as 0 and gets the negative colour.
    if (s >= 7)
        return AppColors::positive;
    if (s >= 5)
        return AppColors::warning;
    return AppColors::negative;
}

double PgaV3PhaseScore::ringFraction(double score)
{
    return std::clamp(finiteScore(score) / 10.0, 0.0, 1.0);
}

PgaV3PhaseRing PgaV3PhaseScore::ring(double score)
{
    return PgaV3PhaseRing { ringFraction(score), ringColour(score) };
}

PgaV3PhaseVerdict PgaV3PhaseScore::verdict(double score)
{
    const double s = finiteScore(score);
    if (s >= 7)
        return { QStringLiteral("KEEP DOING"), AppColors::positive };
    if (s > 0 && s < 5)
        return { QStringLiteral("FIX THIS"), AppColors::negative };
    return { QStringLiteral("TIGHTEN THIS"), AppColors::warning };
}

QString PgaV3PhaseScore::scoreText(double score)
{
    return formatFixed(finiteScore(score), 1);
}

PgaV3PhaseRingGeometry PgaV3PhaseScore::geometry(qreal side, double fraction)
{
    PgaV3PhaseRingGeometry g;
    const qreal s = std::isfinite(side) ? std::max<qreal>(side, 0) : 0;
    g.centre = QPointF(s / 2, s / 2);
    g.strokeWidth = kStrokeWidth;
    // Half the stroke falls outside the radius, so a side of 100 gives 45.5 and the outer edge
    // lands exactly on 50.
    g.radius = std::max<qreal>(0, (s - kStrokeWidth) / 2);
    // Finiteness is checked before clamping because std::clamp would let NaN through; 0.75 becomes
    // a sweep of 270 degrees.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    g.hasArc = f > 0;
    g.sweep = g.hasArc ? f * 360.0 : 0.0;
    return g;
}

} // namespace quorvalis
