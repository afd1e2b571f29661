/*
 * Holds the default measures of panels, badges, headers and dialogs as plain value types. Fields
 * of an instance can vary, be compared and be blended by lerp(), whereas static constants are the
 * same everywhere and take no part in either.
 */
#pragma once

#include "core/theme/app_gradient.h"
#include "core/theme/box_shadow.h"

#include <Qt>

namespace quorvalis {

// The themed panel's defaults. Sizes are plain pixels, not scaled.
struct CustomContainerTheme
{
    // A default-constructed theme has an invalid colour and no shadows here; standard() supplies
    // them.
    QColor fillColor;
    AppGradient gradient;
    BoxShadows innerShadows;
    qreal radius = 2;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal horizontalPadding = 24;
    qreal verticalPadding = 24;
    qreal borderWidth = 1;
    qreal glassBlur = 75;

    static CustomContainerTheme standard();
    // Gives this theme at t 0 and the other at 1, apart from shadows present in only one of them,
    // which remain in the list.
    CustomContainerTheme lerp(const CustomContainerTheme &other, qreal t) const;
    friend bool operator==(const CustomContainerTheme &, const CustomContainerTheme &) = default;
};

// The badge's defaults.
struct AppBadgeTheme
{
    // lerp() fills these three by position, so their order is part of its contract.
    qreal borderWidth = 1;
    qreal radius = 2;
    AppGradient gradient;

    static AppBadgeTheme standard();
    AppBadgeTheme lerp(const AppBadgeTheme &other, qreal t) const;
    // Numbers are compared exactly, so themes a rounding error apart count as different.
    friend bool operator==(const AppBadgeTheme &, const AppBadgeTheme &) = default;
};

// The standard screen header's fixed gaps (HeaderBand).
struct HeaderBandMetrics
{
    static constexpr qreal leadingGap = 24;
    static constexpr qreal eyebrowGap = 8;
    static constexpr qreal subtitleGap = 8;
    static constexpr qreal subtitleMaxWidth = 520;
};

// The framed dialog's defaults.
struct CustomDialogTheme
{
    // There is no standard() for dialogs: a default-constructed value already carries the
    // defaults.
    qreal width = 580;
    qreal horizontalPadding = 24;
    qreal verticalPadding = 24;
    qreal closeButtonTop = 24;
    qreal closeButtonRight = 20;
    qreal closeButtonPadding = 3.75;

    // The body's fixed gaps (DsDialogBody).
    static constexpr qreal surfaceRadius = 2;
    // Being static, these gaps stay fixed while two dialog themes are blended.
    static constexpr qreal leadingGap = 16;
    static constexpr qreal topGap = 8;
    static constexpr qreal messageGap = 8;
    static constexpr qreal contentGap = 16;
    static constexpr qreal actionsGap = 24;
    static constexpr qreal actionSpacing = 12;
    static constexpr qreal closeSpace = 32;

    CustomDialogTheme lerp(const CustomDialogTheme &other, qreal t) const;
    friend bool operator==(const CustomDialogTheme &, const CustomDialogTheme &) = default;
};

} // namespace quorvalis
