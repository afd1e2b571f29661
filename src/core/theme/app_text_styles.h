#pragma once

#include "core/theme/text_style.h"

namespace quorvalis {

// The theme's fifteen text roles, filled from the ramp.
struct DesignTextTheme
{
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
};

// The design's type ramp at any scale, and the named per-screen styles at a
// text factor. Nothing is cached: a changed factor shows at the next read.
struct AppTextStyles
{
    // Ramp roles at a scale (1 = design pixels).
    static TextStyle eyebrowAt(qreal scale);
    static TextStyle chipAt(qreal scale);
    static TextStyle controlAt(qreal scale);
    static TextStyle titleAt(qreal scale);
    static TextStyle headlineAt(qreal scale);
    static TextStyle numberLgAt(qreal scale);
    static TextStyle numberXlAt(qreal scale);
    static TextStyle scoreAt(qreal scale);
    static TextStyle smallAt(qreal scale);
    static TextStyle bodyAt(qreal scale);
    static TextStyle bodyStrongAt(qreal scale);
    static TextStyle numberAt(qreal scale);
    static TextStyle codeAt(qreal scale);

    static DesignTextTheme designTextTheme(qreal scale);

    // Per-screen styles (Rajdhani) at a text factor.
    static TextStyle attributionText(qreal textFactor);
    static TextStyle button(qreal textFactor);
    static TextStyle buttonLarge(qreal textFactor);
    static TextStyle buttonSmall(qreal textFactor);
    static TextStyle emptyStateTitle(qreal textFactor);
    static TextStyle factionWinrateTitle(qreal textFactor);
    static TextStyle hoverTooltipStats(qreal textFactor);
    static TextStyle hoverTooltipStatsHighlight(qreal textFactor);
    static TextStyle hoverTooltipTitle(qreal textFactor);
    static TextStyle profileDropdownMenuItem(qreal textFactor);
    static TextStyle profileLastPlayed(qreal textFactor);
    static TextStyle profilePlayerName(qreal textFactor);
    static TextStyle profileRankBadge(qreal textFactor);
    static TextStyle roleCardStatLabel(qreal textFactor);
    static TextStyle roleCardStatValue(qreal textFactor);
    static TextStyle roleCardTitle(qreal textFactor);
    static TextStyle scoreDatePrimary(qreal textFactor);
    static TextStyle scoreDateSecondary(qreal textFactor);
    static TextStyle selectRoleText(qreal textFactor);
    static TextStyle sessionHeading(qreal textFactor);
    static TextStyle sessionHeadingSubTitle(qreal textFactor);
    static TextStyle sessionSummaryContent(qreal textFactor);
    static TextStyle sessionSummaryTitle(qreal textFactor);
    static TextStyle summaryCardTitle(qreal textFactor);
    static TextStyle tooltipScore(qreal textFactor);
    static TextStyle trendAnlaysisContent(qreal textFactor);
    static TextStyle trendAnlaysisToolTipScore(qreal textFactor);
};

} // namespace quorvalis
