/*
 * Builds the standard container and badge themes and blends two themes of one kind for a position
 * t between them. Each lerp() goes field by field through the mix() overloads, which reduce
 * gradients, shadows and colours to blends of single numbers. Both inputs stay unchanged and the
 * result is a new value.
 */
#include "core/theme/theme_extensions.h"

#include "core/theme/app_colors.h"

namespace quorvalis {
namespace {

qreal mix(qreal a, qreal b, qreal t)
{
    // From 10 to 20 at t 0.25 this gives 12.5. t is not clamped, so a value outside 0 to 1 runs
    // past the ends.
    return a + (b - a) * t;
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // Colour and alpha blend separately, without premultiplying. Qt::transparent is black with
    // zero alpha, so opaque white halfway towards it is a half-transparent grey, not a fainter
    // white.
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
        float(mix(a.blueF(), b.blueF(), t)), float(mix(a.alphaF(), b.alphaF(), t)));
}

// Gradients with the same number of stops blend stop by stop; otherwise the
// nearer end wins, as with any value that cannot be blended.
AppGradient mix(const AppGradient &a, const AppGradient &b, qreal t)
{
    // Two stops against three give a at t 0.4 and b from 0.5 on, as a jump; indexing the shorter
    // list by the longer one's count would run off its end.
    if (a.stops.size() != b.stops.size())
        return t < 0.5 ? a : b;
    AppGradient g;
    g.begin = a.begin + (b.begin - a.begin) * t;
    g.end = a.end + (b.end - a.end) * t;
    for (qsizetype i = 0; i < a.stops.size(); ++i)
        g.stops.append({ mix(a.stops[i].first, b.stops[i].first, t), mix(a.stops[i].second, b.stops[i].second, t) });
    return g;
}

BoxShadows mix(const BoxShadows &a, const BoxShadows &b, qreal t)
{
    BoxShadows out;
    // Shadows pair up by position, and the result has the longer list's length even at t 0 or 1,
    // so an end of the blend may not compare equal to the theme it came from.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A shadow missing on one side fades from or to nothing.
        const BoxShadow from = i < a.size() ? a[i] : BoxShadow { withOpacity(b[i].color, 0), b[i].offset, 0, 0 };
        const BoxShadow to = i < b.size() ? b[i] : BoxShadow { withOpacity(a[i].color, 0), a[i].offset, 0, 0 };
        out.append({ mix(from.color, to.color, t), from.offset + (to.offset - from.offset) * t,
            mix(from.blurRadius, to.blurRadius, t), mix(from.spreadRadius, to.spreadRadius, t) });
    }
    return out;
}

} // namespace

CustomContainerTheme CustomContainerTheme::standard()
{
    // Fields not set here, such as the radius, paddings, border width and blur, keep the initial
    // values from the header.
    CustomContainerTheme theme;
    theme.fillColor = AppColors::surface;
    theme.gradient.begin = { -1.33, 0.0 };
    theme.gradient.end = { 0.74, 0.0 };
    theme.gradient.stops = { { 0.0, AppColors::containerGradientStart }, { 1.0, QColor(Qt::transparent) } };
    theme.innerShadows = { { AppColors::containerInnerShadow, { 0, 0 }, 13.2, 0 } };
    return theme;
}

CustomContainerTheme CustomContainerTheme::lerp(const CustomContainerTheme &o, qreal t) const
{
    // Starts from the struct's defaults, so a field added to the theme must also be blended here,
    // or the result holds its default whatever the two ends contain.
    CustomContainerTheme r;
    r.fillColor = mix(fillColor, o.fillColor, t);
    r.gradient = mix(gradient, o.gradient, t);
    r.innerShadows = mix(innerShadows, o.innerShadows, t);
    r.radius = mix(radius, o.radius, t);
    // An alignment has no value in between, so it switches at the halfway point.
    r.alignment = t < 0.5 ? alignment : o.alignment;
    r.horizontalPadding = mix(horizontalPadding, o.horizontalPadding, t);
    r.verticalPadding = mix(verticalPadding, o.verticalPadding, t);
    r.borderWidth = mix(borderWidth, o.borderWidth, t);
    r.glassBlur = mix(glassBlur, o.glassBlur, t);
    return r;
}

AppBadgeTheme AppBadgeTheme::standard()
{
    AppBadgeTheme theme;
    theme.gradient.begin = { -0.8, -1.0 };
    theme.gradient.end = { 0.8, 1.0 };
    theme.gradient.stops = { { 0.1445, withOpacity(Qt::white, 0.2) }, { 0.7832, withOpacity(Qt::white, 0.1) } };
    return theme;
}

AppBadgeTheme AppBadgeTheme::lerp(const AppBadgeTheme &o, qreal t) const
{
    // The braces fill the fields in declaration order. Swapping the two leading numbers here or in
    // the struct would still compile but exchange border width and radius.
    return { mix(borderWidth, o.borderWidth, t), mix(radius, o.radius, t), mix(gradient, o.gradient, t) };
}

CustomDialogTheme CustomDialogTheme::lerp(const CustomDialogTheme &o, qreal t) const
{
    // All six values are plain numbers matched by position, so this order must follow the
    // declaration exactly.
    return { mix(width, o.width, t), mix(horizontalPadding, o.horizontalPadding, t),
        mix(verticalPadding, o.verticalPadding, t), mix(closeButtonTop, o.closeButtonTop, t),
        mix(closeButtonRight, o.closeButtonRight, t), mix(closeButtonPadding, o.closeButtonPadding, t) };
}

} // namespace quorvalis
