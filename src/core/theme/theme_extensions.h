#pragma once

#include "core/theme/app_gradient.h"
#include "core/theme/box_shadow.h"

#include <Qt>

namespace quorvalis {

// The themed panel's defaults. Sizes are plain pixels, not scaled.
struct CustomContainerTheme
{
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
    CustomContainerTheme lerp(const CustomContainerTheme &other, qreal t) const;
    friend bool operator==(const CustomContainerTheme &, const CustomContainerTheme &) = default;
};

// The badge's defaults.
struct AppBadgeTheme
{
    qreal borderWidth = 1;
    qreal radius = 2;
    AppGradient gradient;

    static AppBadgeTheme standard();
    AppBadgeTheme lerp(const AppBadgeTheme &other, qreal t) const;
    friend bool operator==(const AppBadgeTheme &, const AppBadgeTheme &) = default;
};

// The framed dialog's defaults.
struct CustomDialogTheme
{
    qreal width = 580;
    qreal horizontalPadding = 24;
    qreal verticalPadding = 24;
    qreal closeButtonTop = 24;
    qreal closeButtonRight = 20;
    qreal closeButtonPadding = 3.75;

    CustomDialogTheme lerp(const CustomDialogTheme &other, qreal t) const;
    friend bool operator==(const CustomDialogTheme &, const CustomDialogTheme &) = default;
};

} // namespace quorvalis
