/*
 * Builds text styles from design numbers written in the function bodies and a factor the caller
 * passes. Ramp roles go through display, body or mono, which scale the size and hand
 * TextStyle::make the line height as a ratio. Per-screen styles go through screen, which fills a
 * TextStyle field by field and can leave line height, spacing and colour unset. designTextTheme
 * reuses the ramp roles for the theme's slots. No call stores anything, so the order of calls does
 * not matter.
 */
#include "core/theme/app_text_styles.h"

#include "core/theme/app_colors.h"

namespace quorvalis {
namespace {

// The three ramp builders; size, line and tracking are design values, so the
// line in pixels is line x scale and the tracking grows with the size.
TextStyle display(int weight, qreal scale, qreal size, qreal line, qreal trackingEm = 0,
    const QColor &colour = AppColors::textPrimary, bool tabular = false)
{
    // Dividing line by the unscaled size keeps the ratio the same at any scale, while size and
    // tracking are multiplied. eyebrowAt(2) passes size 22, ratio 15 / 11 = 1.36 (a 30 pixel line)
    // and tracking 0.14 * 11 * 2 = 3.08. size is a divisor, so it must not be zero.
    return TextStyle::make(
        FontFamily::Rajdhani, size * scale, weight, line / size, trackingEm * size * scale, colour, tabular);
}

TextStyle body(int weight, qreal scale, qreal size, qreal line, const QColor &colour = AppColors::textBody)
{
    // Tracking is nullopt here, meaning not specified, whereas display passes an explicit 0 when
    // its caller gives none. bodyAt(1.5) yields 19.5 pixels at ratio 20 / 13, a 30 pixel line.
    return TextStyle::make(FontFamily::Geist, size * scale, weight, line / size, std::nullopt, colour);
}

TextStyle mono(int weight, qreal scale, qreal size, qreal line)
{
    // The closing true is the tabular argument, so digits share one width in each mono style; body
    // leaves that argument to make's default.
    return TextStyle::make(
        FontFamily::GeistMono, size * scale, weight, line / size, std::nullopt, AppColors::textPrimary, true);
}

// A per-screen style: Rajdhani, size scaled by the text factor, the rest fixed.
TextStyle screen(qreal textFactor, qreal size, int weight, std::optional<qreal> line, std::optional<qreal> spacing,
    std::optional<QColor> colour)
{
    // Fields not assigned below keep TextStyle's own defaults.
    TextStyle s;
    s.familyId = FontFamily::Rajdhani;
    s.pixelSize = size * textFactor;
    s.weight = weight;
    // Stored as a multiplier, not divided by the size as in the ramp builders: callers pass 1.0 or
    // 1.5 here, not a pixel count.
    s.lineHeight = line;
    // Not multiplied by the factor, so a spacing of 0.2 is still 0.2 when the size doubles.
    s.letterSpacing = spacing;
    s.color = colour;
    return s;
}

// Three names for one value, telling the reader of a screen() call which argument is left open:
// natural for line height, own for letter spacing, inherited for colour. The compiler cannot tell
// them apart, so the position decides.
constexpr std::nullopt_t natural = std::nullopt;
constexpr std::nullopt_t own = std::nullopt;
constexpr std::nullopt_t inherited = std::nullopt;
const QColor bright = AppColors::textBright;
const QColor secondary = AppColors::textSecondary;

} // namespace

TextStyle AppTextStyles::eyebrowAt(qreal s)
{
    return display(600, s, 11, 15, 0.14, AppColors::textMuted);
}
TextStyle AppTextStyles::chipAt(qreal s)
{
    return display(600, s, 12, 15, 0.06);
}
TextStyle AppTextStyles::controlAt(qreal s)
{
    return display(600, s, 16, 19);
}
TextStyle AppTextStyles::titleAt(qreal s)
{
    return display(600, s, 19, 23);
}
TextStyle AppTextStyles::headlineAt(qreal s)
{
    return display(700, s, 27, 29);
}
TextStyle AppTextStyles::numberLgAt(qreal s)
{
    // The 0 and textPrimary repeat display's defaults because C++ cannot skip arguments, and
    // tabular comes last.
    return display(600, s, 23, 27, 0, AppColors::textPrimary, true);
}
TextStyle AppTextStyles::numberXlAt(qreal s)
{
    return display(600, s, 31, 35, 0, AppColors::textPrimary, true);
}
TextStyle AppTextStyles::scoreAt(qreal s)
{
    // Line equals size, so the ratio is exactly 1.
    return display(700, s, 43, 43, 0, AppColors::textPrimary, true);
}
TextStyle AppTextStyles::smallAt(qreal s)
{
    return body(400, s, 11, 16);
}
TextStyle AppTextStyles::bodyAt(qreal s)
{
    return body(400, s, 13, 20);
}
TextStyle AppTextStyles::bodyStrongAt(qreal s)
{
    // Same size and line as bodyAt; weight and colour alone differ, so emphasis keeps the line
    // height.
    return body(600, s, 13, 20, AppColors::textPrimary);
}
TextStyle AppTextStyles::numberAt(qreal s)
{
    return mono(500, s, 12, 17);
}
TextStyle AppTextStyles::codeAt(qreal s)
{
    return mono(400, s, 11, 15);
}

DesignTextTheme AppTextStyles::designTextTheme(qreal s)
{
    // bodyAt's metrics with the primary colour in place of textBody, used for both bodyLarge and
    // bodyMedium.
    const TextStyle bodyPrimary = bodyAt(s).withColor(AppColors::textPrimary);
    // Filled by position, so the order must follow DesignTextTheme's members: scoreAt lands in
    // displayLarge, the four headlines run from displayMedium to headlineMedium, and eyebrowAt
    // ends in labelSmall. A member inserted in the struct shifts the values after it without a
    // compile error.
    return { scoreAt(s), headlineAt(s), headlineAt(s), headlineAt(s), headlineAt(s), titleAt(s), titleAt(s),
        controlAt(s), bodyStrongAt(s), bodyPrimary, bodyPrimary, smallAt(s), controlAt(s), chipAt(s), eyebrowAt(s) };
}

TextStyle AppTextStyles::attributionText(qreal f)
{
    return screen(f, 11, 400, natural, own, secondary);
}
TextStyle AppTextStyles::button(qreal f)
{
    // Spacing 0 is a set value, unlike own, which leaves the field empty. The colour stays empty
    // in the three button styles.
    return screen(f, 15, 600, 1.0, 0, inherited);
}
TextStyle AppTextStyles::buttonLarge(qreal f)
{
    return screen(f, 17, 600, 1.0, 0, inherited);
}
TextStyle AppTextStyles::buttonSmall(qreal f)
{
    return screen(f, 13, 600, 1.0, 0, inherited);
}
TextStyle AppTextStyles::emptyStateTitle(qreal f)
{
    return screen(f, 35, 700, natural, 0.2, bright);
}
TextStyle AppTextStyles::factionWinrateTitle(qreal f)
{
    return screen(f, 19, 700, natural, 0.2, bright);
}
TextStyle AppTextStyles::hoverTooltipStats(qreal f)
{
    return screen(f, 11, 700, natural, own, Qt::white);
}
TextStyle AppTextStyles::hoverTooltipStatsHighlight(qreal f)
{
    // fromRgba reads 0xAARRGGBB and keeps the alpha, so the leading FF is what makes the colour
    // opaque.
    return screen(f, 11, 700, natural, own, QColor::fromRgba(0xFF84D3A2));
}
TextStyle AppTextStyles::hoverTooltipTitle(qreal f)
{
    return screen(f, 15, 500, natural, own, Qt::white);
}
TextStyle AppTextStyles::profileDropdownMenuItem(qreal f)
{
    return screen(f, 13, 500, 1.0, own, inherited);
}
TextStyle AppTextStyles::profileLastPlayed(qreal f)
{
    return screen(f, 13, 400, 1.5, own, secondary);
}
TextStyle AppTextStyles::profilePlayerName(qreal f)
{
    return screen(f, 27, 700, 1.2, own, bright);
}
TextStyle AppTextStyles::profileRankBadge(qreal f)
{
    return screen(f, 13, 600, 1.0, own, bright);
}
TextStyle AppTextStyles::roleCardStatLabel(qreal f)
{
    return screen(f, 11, 400, 1.0, own, secondary);
}
TextStyle AppTextStyles::roleCardStatValue(qreal f)
{
    return screen(f, 21, 700, 1.0, own, bright);
}
TextStyle AppTextStyles::roleCardTitle(qreal f)
{
    return screen(f, 17, 500, 1.0, own, bright);
}
TextStyle AppTextStyles::scoreDatePrimary(qreal f)
{
    return screen(f, 11, 700, natural, own, bright);
}
TextStyle AppTextStyles::scoreDateSecondary(qreal f)
{
    return screen(f, 11, 600, natural, own, secondary);
}
TextStyle AppTextStyles::selectRoleText(qreal f)
{
    return screen(f, 17, 400, 1.5, own, bright);
}
TextStyle AppTextStyles::sessionHeading(qreal f)
{
    return screen(f, 29, 700, natural, 0.2, bright);
}
TextStyle AppTextStyles::sessionHeadingSubTitle(qreal f)
{
    return screen(f, 15, 400, 1.5, own, secondary);
}
TextStyle AppTextStyles::sessionSummaryContent(qreal f)
{
    return screen(f, 15, 400, natural, 0, secondary);
}
TextStyle AppTextStyles::sessionSummaryTitle(qreal f)
{
    return screen(f, 15, 700, 1.0, 0.2, bright);
}
TextStyle AppTextStyles::summaryCardTitle(qreal f)
{
    return screen(f, 19, 700, 1.0, own, bright);
}
TextStyle AppTextStyles::tooltipScore(qreal f)
{
    return screen(f, 9, 400, natural, own, QColor::fromRgba(0xFF90A1B9));
}
TextStyle AppTextStyles::trendAnlaysisContent(qreal f)
{
    return screen(f, 17, 400, 1.5, own, bright);
}
TextStyle AppTextStyles::trendAnlaysisToolTipScore(qreal f)
{
    return screen(f, 17, 700, 1.5, own, QColor::fromRgba(0xFF6EA7FF));
}

} // namespace quorvalis
