/*
 * Exposes the C++ palette to QML as a singleton. Each property reads through a static accessor
 * that returns the matching AppColors member by value, so this class holds no state and the
 * colours are defined in one place. The properties are CONSTANT: QML gets no change signal, which
 * is right only as long as the palette stays fixed while the program runs. What needs an argument
 * is an invokable method instead of a property.
 */
#pragma once

#include "core/theme/app_colors.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The palette as QML sees it: `AppColors.textPrimary` and so on. The values
// and their uses are documented once, in core/theme/app_colors.h.
class AppColorsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppColors)
    QML_SINGLETON
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textBody READ textBody CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentGlow READ accentGlow CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor positive READ positive CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor negative READ negative CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor card READ card CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor selectedFill READ selectedFill CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor textBright READ textBright CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor frameBorder READ frameBorder CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor schemeSecondary READ schemeSecondary CONSTANT)
    Q_PROPERTY(QColor containerGradientStart READ containerGradientStart CONSTANT)
    Q_PROPERTY(QColor containerInnerShadow READ containerInnerShadow CONSTANT)
    Q_PROPERTY(QColor placeholderFill READ placeholderFill CONSTANT)
    Q_PROPERTY(QColor hoverTargetTransparent READ hoverTargetTransparent CONSTANT)
    Q_PROPERTY(QColor mostRecentGraphGradientEnd READ mostRecentGraphGradientEnd CONSTANT)
    Q_PROPERTY(quorvalis::AppGradient glassDefaultGradient READ glassDefaultGradient CONSTANT)
    Q_PROPERTY(QColor profileImageBlueShadow READ profileImageBlueShadow CONSTANT)
    Q_PROPERTY(QColor profileImageWhiteShadow READ profileImageWhiteShadow CONSTANT)

public:
    using QObject::QObject;

    // A new colour takes three matching entries: the member in AppColors, the Q_PROPERTY above and
    // an accessor here. The code moc generates calls the accessor by its READ name, so a property
    // without one does not compile.
    static QColor textPrimary() { return AppColors::textPrimary; }
    static QColor textBody() { return AppColors::textBody; }
    static QColor textMuted() { return AppColors::textMuted; }
    static QColor accent() { return AppColors::accent; }
    // Already translucent, with alpha 0x8C, or 140 of 255.
    static QColor accentGlow() { return AppColors::accentGlow; }
    static QColor onAccent() { return AppColors::onAccent; }
    static QColor positive() { return AppColors::positive; }
    static QColor warning() { return AppColors::warning; }
    static QColor negative() { return AppColors::negative; }
    static QColor background() { return AppColors::background; }
    static QColor surface() { return AppColors::surface; }
    static QColor card() { return AppColors::card; }
    static QColor raised() { return AppColors::raised; }
    static QColor selectedFill() { return AppColors::selectedFill; }
    // White at alpha 0x29, 41 of 255 or about 16 percent, so the visible shade depends on what
    // lies beneath. hairline is the same white at about 8 percent.
    static QColor outline() { return AppColors::outline; }
    static QColor hairline() { return AppColors::hairline; }
    static QColor textBright() { return AppColors::textBright; }
    static QColor textSecondary() { return AppColors::textSecondary; }
    static QColor frameBorder() { return AppColors::frameBorder; }
    static QColor windowBackground() { return AppColors::windowBackground; }
    static QColor schemeSecondary() { return AppColors::schemeSecondary; }
    static QColor containerGradientStart() { return AppColors::containerGradientStart; }
    static QColor containerInnerShadow() { return AppColors::containerInnerShadow; }
    static QColor placeholderFill() { return AppColors::placeholderFill; }
    // From here on the accessors call functions that build the value at each read. The result is
    // the same each time, so CONSTANT still holds.
    static QColor hoverTargetTransparent() { return AppColors::hoverTargetTransparent(); }
    static QColor mostRecentGraphGradientEnd() { return AppColors::mostRecentGraphGradientEnd(); }
    static AppGradient glassDefaultGradient() { return AppColors::glassDefaultGradient(); }
    static QColor profileImageBlueShadow() { return AppColors::profileImageBlueShadow(); }
    static QColor profileImageWhiteShadow() { return AppColors::profileImageWhiteShadow(); }

    // Invokable because the result depends on isLoss. The return type is written with its
    // namespace because moc records type names as they are spelled.
    Q_INVOKABLE static quorvalis::AppGradient sessionSingleMatchGradient(bool isLoss)
    {
        return AppColors::sessionSingleMatchGradient(isLoss);
    }
    // The colour at opacity p (alpha replaced, not multiplied).
    Q_INVOKABLE static QColor withOpacity(const QColor &colour, qreal opacity)
    {
        // The qualified name is needed: inside the class a plain withOpacity finds this method
        // first and would call itself without end. Since alpha is replaced, outline at 0.5 becomes
        // half-opaque white, not 8 percent.
        return quorvalis::withOpacity(colour, opacity);
    }
};

} // namespace quorvalis
