/*
 * Exposes the dark theme to QML as a singleton named AppTheme. Fixed measures are CONSTANT
 * properties, read from static constants or from extension objects held as members, while text
 * styles go through theme() and share one change signal. When AppScale reports new factors, that
 * signal makes bindings read the styles again, and the first read at a new text scale rebuilds the
 * cached theme. Looks are not properties but functions of the flags passed in, so a binding gets a
 * new look when one of its arguments changes.
 */
#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/glow_theme.h"
#include "core/theme/theme_extensions.h"

#include <QFont>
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
    // The theme extensions: glow strength, themed panel, badge and framed dialog.
    Q_PROPERTY(qreal glowIntensity READ glowIntensity CONSTANT)
    Q_PROPERTY(QColor containerFillColor READ containerFillColor CONSTANT)
    Q_PROPERTY(quorvalis::AppGradient containerGradient READ containerGradient CONSTANT)
    Q_PROPERTY(qreal containerRadius READ containerRadius CONSTANT)
    Q_PROPERTY(qreal containerHorizontalPadding READ containerHorizontalPadding CONSTANT)
    Q_PROPERTY(qreal containerVerticalPadding READ containerVerticalPadding CONSTANT)
    Q_PROPERTY(qreal containerBorderWidth READ containerBorderWidth CONSTANT)
    Q_PROPERTY(qreal containerGlassBlur READ containerGlassBlur CONSTANT)
    Q_PROPERTY(qreal badgeBorderWidth READ badgeBorderWidth CONSTANT)
    Q_PROPERTY(qreal badgeRadius READ badgeRadius CONSTANT)
    Q_PROPERTY(quorvalis::AppGradient badgeGradient READ badgeGradient CONSTANT)
    Q_PROPERTY(qreal dialogWidth READ dialogWidth CONSTANT)
    Q_PROPERTY(qreal dialogHorizontalPadding READ dialogHorizontalPadding CONSTANT)
    Q_PROPERTY(qreal dialogVerticalPadding READ dialogVerticalPadding CONSTANT)
    Q_PROPERTY(qreal dialogCloseButtonTop READ dialogCloseButtonTop CONSTANT)
    Q_PROPERTY(qreal dialogCloseButtonRight READ dialogCloseButtonRight CONSTANT)
    Q_PROPERTY(qreal dialogCloseButtonPadding READ dialogCloseButtonPadding CONSTANT)
    Q_PROPERTY(qreal dialogSurfaceRadius READ dialogSurfaceRadius CONSTANT)
    Q_PROPERTY(qreal dialogLeadingGap READ dialogLeadingGap CONSTANT)
    Q_PROPERTY(qreal dialogTopGap READ dialogTopGap CONSTANT)
    Q_PROPERTY(qreal dialogMessageGap READ dialogMessageGap CONSTANT)
    Q_PROPERTY(qreal dialogContentGap READ dialogContentGap CONSTANT)
    Q_PROPERTY(qreal dialogActionsGap READ dialogActionsGap CONSTANT)
    Q_PROPERTY(qreal dialogActionSpacing READ dialogActionSpacing CONSTANT)
    Q_PROPERTY(qreal dialogCloseSpace READ dialogCloseSpace CONSTANT)
    Q_PROPERTY(qreal headerBandLeadingGap READ headerBandLeadingGap CONSTANT)
    Q_PROPERTY(qreal headerBandEyebrowGap READ headerBandEyebrowGap CONSTANT)
    Q_PROPERTY(qreal headerBandSubtitleGap READ headerBandSubtitleGap CONSTANT)
    Q_PROPERTY(qreal headerBandSubtitleMaxWidth READ headerBandSubtitleMaxWidth CONSTANT)
    // The text roles of the dark theme at the window's text scale.
    Q_PROPERTY(quorvalis::TextStyle bodyText READ bodyText NOTIFY themeChanged)
    Q_PROPERTY(quorvalis::TextStyle tooltipText READ tooltipText NOTIFY themeChanged)
    Q_PROPERTY(quorvalis::TextStyle chipLabel READ chipLabel NOTIFY themeChanged)
    Q_PROPERTY(quorvalis::TextStyle inputLabel READ inputLabel NOTIFY themeChanged)
    Q_PROPERTY(quorvalis::TextStyle inputHint READ inputHint NOTIFY themeChanged)

public:
    // Mirrors AppTheme::Button value for value, because buttonLook() casts between the two by
    // number: Outlined is 2 in both. Insert or reorder variants in both enums together.
    enum ButtonVariant { Filled, Elevated, Outlined, Text, Icon };
    // Registers the values with the meta-object system, so QML can name a variant instead of
    // passing a bare number.
    Q_ENUM(ButtonVariant)

    explicit AppThemeQml(QObject *parent = nullptr);

    // The theme for the current text scale (the one cached per scale).
    std::shared_ptr<const DarkTheme> theme() const;
    // This getter and the four after it return a copy. The temporary pointer from theme() keeps
    // the theme alive until the copy is made, even if the cache is replaced later.
    TextStyle bodyText() const { return theme()->text.bodyMedium; }
    TextStyle tooltipText() const { return theme()->tooltipText; }
    TextStyle chipLabel() const { return theme()->chipLabel; }
    TextStyle inputLabel() const { return theme()->input.label; }
    TextStyle inputHint() const { return theme()->input.hint; }

    // Makes the design's body face the application font, so text no style
    // reaches (placeholders, stock controls) is set in the design family; it
    // follows the text scale from then on.
    Q_INVOKABLE void applyApplicationFont();
    // Static and free of side effects: it picks the font out of a given theme, and the callers
    // install it.
    static QFont applicationFontFor(const DarkTheme &theme);

    // The getters in this group forward compile-time constants of AppTheme, so QML and C++ share
    // one definition and the CONSTANT promise holds.
    static int stateAnimationMs() { return AppTheme::stateAnimationMs; }
    static qreal disabledOpacity() { return AppTheme::disabledAlpha; }
    static int tooltipShowDelayMs() { return AppTheme::tooltipShowDelayMs; }
    static int tooltipKeepMs() { return AppTheme::tooltipKeepMs; }
    static int tooltipHideDelayMs() { return AppTheme::tooltipHideDelayMs; }
    static qreal surfaceRadius() { return AppTheme::surfaceRadius; }

    // Read from the theme of the current scale, yet rightly CONSTANT: buildDarkTheme() sets the
    // same intensity of 1.0 whatever the scale is.
    qreal glowIntensity() const { return theme()->glow.intensity; }
    // The container, badge and dialog getters read members that nothing in this class changes
    // after construction. If one of them is ever made to follow the text scale, its property must
    // trade CONSTANT for a NOTIFY signal, or bindings will keep the first value.
    QColor containerFillColor() const { return m_container.fillColor; }
    AppGradient containerGradient() const { return m_container.gradient; }
    qreal containerRadius() const { return m_container.radius; }
    qreal containerHorizontalPadding() const { return m_container.horizontalPadding; }
    qreal containerVerticalPadding() const { return m_container.verticalPadding; }
    qreal containerBorderWidth() const { return m_container.borderWidth; }
    qreal containerGlassBlur() const { return m_container.glassBlur; }
    qreal badgeBorderWidth() const { return m_badge.borderWidth; }
    qreal badgeRadius() const { return m_badge.radius; }
    AppGradient badgeGradient() const { return m_badge.gradient; }
    qreal dialogWidth() const { return m_dialog.width; }
    qreal dialogHorizontalPadding() const { return m_dialog.horizontalPadding; }
    qreal dialogVerticalPadding() const { return m_dialog.verticalPadding; }
    qreal dialogCloseButtonTop() const { return m_dialog.closeButtonTop; }
    qreal dialogCloseButtonRight() const { return m_dialog.closeButtonRight; }
    qreal dialogCloseButtonPadding() const { return m_dialog.closeButtonPadding; }
    // From here to dialogCloseSpace() the values belong to the CustomDialogTheme type rather than
    // to m_dialog, so a different m_dialog would not alter them.
    qreal dialogSurfaceRadius() const { return CustomDialogTheme::surfaceRadius; }
    qreal dialogLeadingGap() const { return CustomDialogTheme::leadingGap; }
    qreal dialogTopGap() const { return CustomDialogTheme::topGap; }
    qreal dialogMessageGap() const { return CustomDialogTheme::messageGap; }
    qreal dialogContentGap() const { return CustomDialogTheme::contentGap; }
    qreal dialogActionsGap() const { return CustomDialogTheme::actionsGap; }
    qreal dialogActionSpacing() const { return CustomDialogTheme::actionSpacing; }
    qreal dialogCloseSpace() const { return CustomDialogTheme::closeSpace; }
    // The header band has no member object here; its four gaps and widths come straight from
    // HeaderBandMetrics.
    qreal headerBandLeadingGap() const { return HeaderBandMetrics::leadingGap; }
    qreal headerBandEyebrowGap() const { return HeaderBandMetrics::eyebrowGap; }
    qreal headerBandSubtitleGap() const { return HeaderBandMetrics::subtitleGap; }
    qreal headerBandSubtitleMaxWidth() const { return HeaderBandMetrics::subtitleMaxWidth; }

    // Takes enabled where ControlStates stores disabled, so the flag is inverted on the way in, as
    // in the other look functions. The enum is written with its full scope because moc records
    // parameter types as spelled.
    Q_INVOKABLE static QVariantMap buttonLook(
        quorvalis::AppThemeQml::ButtonVariant variant, bool hovered, bool pressed, bool focused, bool enabled);
    // Hover, press and focus are not asked for, since the chip table looks only at selected and
    // disabled.
    Q_INVOKABLE static QVariantMap chipLook(bool selected, bool enabled);
    // checked is passed on as the selected state, the flag that AppTheme::switchLook() tests.
    Q_INVOKABLE static QVariantMap switchLook(bool checked, bool enabled);
    // error and focused may both be true; the table behind it then lets the error decide border
    // and label, while the fill still shows the focus.
    Q_INVOKABLE static QVariantMap inputLook(bool focused, bool error, bool enabled);
    // A glow colour at the theme's intensity (alpha multiplied).
    Q_INVOKABLE QColor glow(const QColor &colour) const;

Q_SIGNALS:
    // Shared by all the text properties and emitted whenever AppScale reports new factors, even if
    // the text factor itself is the same; bindings then read equal styles from the cached theme.
    void themeChanged();

private:
    // Goes from false to true in applyApplicationFont() and is not reset, so adopting the font is
    // permanent for this object.
    bool m_appliesFont = false;
    // glow() scales with this default-constructed object, while glowIntensity() reads the one in
    // the cached theme. A new intensity has to reach both for them to agree.
    GlowTheme m_glow;
    // Made by the same standard() call that buildDarkTheme() uses, as is the badge below, so QML
    // and C++ readers start from equal values.
    CustomContainerTheme m_container = CustomContainerTheme::standard();
    AppBadgeTheme m_badge = AppBadgeTheme::standard();
    CustomDialogTheme m_dialog;
};

} // namespace quorvalis
