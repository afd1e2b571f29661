/*
 * Builds the computed colours, gradients and shadows of the palette. They all set their alpha
 * through withOpacity, which works on a copy and leaves the palette constants unchanged.
 */
#include "core/theme/app_colors.h"

#include <algorithm>

namespace quorvalis {

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

QColor withAlphaScaled(QColor colour, qreal factor)
{
    // Half of accentGlow's alpha of 140 is 70; a factor that would pass full opacity stops at 1.
    colour.setAlphaF(float(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
    return colour;
}

QColor AppColors::hoverTargetTransparent()
{
    // 0.001 is about 66 of 65535 in the stored 16 bits, so the alpha is not zero.
    return withOpacity(Qt::black, 0.001);
}

QColor AppColors::mostRecentGraphGradientEnd()
{
    return withOpacity(QColor::fromRgba(0xFF070D16), 0.0);
}

AppGradient AppColors::glassDefaultGradient()
{
    AppGradient g;
    g.begin = { -1, -1 };
    g.end = { 1, 1 };
    g.stops = { { 0.0, withOpacity(QColor::fromRgba(0xFF808080), 0.15) },
        { 1.0, withOpacity(QColor::fromRgba(0xFF277CFF), 0.05) } };
    return g;
}

AppGradient AppColors::sessionSingleMatchGradient(bool isLoss)
{
    const QColor hue = QColor::fromRgba(isLoss ? 0xFFEF4444 : 0xFF489766);
    AppGradient g;
    g.begin = { -0.8, -0.6 };
    g.end = { 0.8, 0.6 };
    // Both stops share one hue, so only the alpha fades, from 0.2 for a loss or 0.4 otherwise.
    g.stops = { { 0.1445, withOpacity(hue, isLoss ? 0.2 : 0.4) }, { 0.7832, withOpacity(hue, 0.0) } };
    return g;
}

QColor AppColors::profileImageBlueShadow()
{
    return withOpacity(QColor::fromRgba(0xFF006DFC), 0.1);
}

QColor AppColors::profileImageWhiteShadow()
{
    return withOpacity(Qt::white, 0.1);
}

BoxShadows AppColors::profileImageBoxShadows()
{
    return { { profileImageWhiteShadow(), { 0, 1 }, 5.2, 0 }, { profileImageBlueShadow(), { 0, 1 }, 2, 4 } };
}

} // namespace quorvalis
