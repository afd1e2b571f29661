#pragma once

#include "core/theme/app_theme.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The dark theme's state tables for the kit's stock controls. Each look is
// a map whose keys the controls read: background, foreground, overlay,
// borderColor, borderWidth, cutWidth, cutHeight, cursor (button); fill,
// borderColor, label (chip); thumb, track, trackOutline (switch); fill,
// border, label (input).
class AppThemeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(int stateAnimationMs READ stateAnimationMs CONSTANT)
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)
    Q_PROPERTY(int tooltipShowDelayMs READ tooltipShowDelayMs CONSTANT)
    Q_PROPERTY(int tooltipKeepMs READ tooltipKeepMs CONSTANT)
    Q_PROPERTY(int tooltipHideDelayMs READ tooltipHideDelayMs CONSTANT)
    Q_PROPERTY(qreal surfaceRadius READ surfaceRadius CONSTANT)

public:
    enum ButtonVariant { Filled, Elevated, Outlined, Text, Icon };
    Q_ENUM(ButtonVariant)

    using QObject::QObject;

    static int stateAnimationMs() { return AppTheme::stateAnimationMs; }
    static qreal disabledOpacity() { return AppTheme::disabledAlpha; }
    static int tooltipShowDelayMs() { return AppTheme::tooltipShowDelayMs; }
    static int tooltipKeepMs() { return AppTheme::tooltipKeepMs; }
    static int tooltipHideDelayMs() { return AppTheme::tooltipHideDelayMs; }
    static qreal surfaceRadius() { return AppTheme::surfaceRadius; }

    Q_INVOKABLE static QVariantMap buttonLook(
        quorvalis::AppThemeQml::ButtonVariant variant, bool hovered, bool pressed, bool focused, bool enabled);
    Q_INVOKABLE static QVariantMap chipLook(bool selected, bool enabled);
    Q_INVOKABLE static QVariantMap switchLook(bool checked, bool enabled);
    Q_INVOKABLE static QVariantMap inputLook(bool focused, bool error, bool enabled);
};

} // namespace quorvalis
