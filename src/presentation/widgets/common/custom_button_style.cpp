/*
 * Resolves a button's variant, size and optional colours into finished values and flattens them
 * into maps for QML. ButtonStyles::look first turns each QVariant into an optional, so the
 * functions in custom_button can tell a colour that was not given from a real one and fill in the
 * variant's default. Nothing is kept between calls, so the result depends only on the arguments
 * and the constants in the header.
 */
#include "presentation/widgets/common/custom_button_style.h"

#include "core/theme/glow_theme.h"

namespace quorvalis {

namespace custom_button {

// A given background counts only for Filled and Text, a given border only for Outlined; the other
// variants ignore them. A given text colour applies to all four.
CustomButtonLook lookFor(CustomButtonVariant variant, bool isOutlined, std::optional<QColor> background,
    std::optional<QColor> text, std::optional<QColor> border, std::optional<bool> glow)
{
    CustomButtonLook look;
    // The outlined flag wins over the variant. The choice is stored in look.variant, and the tests
    // below read that, not the parameter.
    look.variant = isOutlined ? CustomButtonVariant::Outlined : variant;
    switch (look.variant) {
    case CustomButtonVariant::Filled:
        look.foreground = QColor::fromRgba(0xFF04080E);
        look.fill = background.value_or(primaryFill);
        look.border = Qt::transparent;
        look.hoverGlow = background.value_or(primaryFill);
        break;
    case CustomButtonVariant::Outlined:
        look.foreground = QColor::fromRgba(0xFFC5DCFF);
        look.fill = Qt::transparent;
        look.border = border.value_or(QColor::fromRgba(0x29FFFFFF));
        look.borderWidth = 1;
        break;
    case CustomButtonVariant::Text:
        look.foreground = QColor::fromRgba(0xFF8FA6C4);
        look.fill = background.value_or(QColor(Qt::transparent));
        look.border = Qt::transparent;
        break;
    case CustomButtonVariant::Underlined:
        look.foreground = QColor::fromRgba(0xFF32B4F4);
        look.fill = Qt::transparent;
        look.border = Qt::transparent;
        look.underline = true;
        break;
    }
    // This has to stand between the switch and the lines below: the hover glow and the underline
    // copy the foreground, so they pick up the given text colour only if it is already in place.
    if (text)
        look.foreground = *text;
    // Filled took its hover glow from its fill in the switch and keeps it whatever the text
    // colour. Outlined without a given border glows in its foreground, not in the faint default
    // border.
    if (look.variant == CustomButtonVariant::Outlined)
        look.hoverGlow = border.value_or(look.foreground);
    else if (look.variant != CustomButtonVariant::Filled)
        look.hoverGlow = look.foreground;
    look.underlineColour = look.foreground;
    // An explicit flag wins for every variant, so even Text can glow at rest. Without one, only a
    // Filled button in the primary colour does; passing that same colour explicitly still counts,
    // because the rgba values are compared.
    look.restGlow = glow.value_or(
        look.variant == CustomButtonVariant::Filled && (!background || background->rgba() == primaryFill.rgba()));
    return look;
}

CustomButtonSizing sizingFor(CustomButtonSize size)
{
    switch (size) {
    case CustomButtonSize::Small:
        return { 36, { 4, 7 }, true };
    case CustomButtonSize::Medium:
        return { 44, { 6, 11 }, false };
    case CustomButtonSize::Large:
        return { std::nullopt, { 6, 11 }, false };
    case CustomButtonSize::ExtraLarge:
        return { std::nullopt, { 9, 16 }, false };
    }
    // Reached only by a number outside the enum, which the cast in ButtonStyles::sizing lets
    // through; it gets the Medium values.
    return { 44, { 6, 11 }, false };
}

// Pressed wins when both flags are set. The foreground's own alpha is replaced, not multiplied, so
// a half-transparent foreground tints as strongly as an opaque one.
QColor overlayFor(const QColor &foreground, bool hovered, bool pressed)
{
    if (!pressed && !hovered)
        return Qt::transparent;
    QColor c = foreground;
    c.setAlphaF(float(pressed ? pressedOverlay : hoveredOverlay));
    return c;
}

} // namespace custom_button

namespace {

// Undefined, null and anything that does not convert to a valid colour all count as not given, so
// the variant's default applies.
std::optional<QColor> colourOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QColor c = value.value<QColor>();
    if (!c.isValid())
        return std::nullopt;
    return c;
}

} // namespace

QVariantMap ButtonStyles::look(int variant, bool isOutlined, const QVariant &backgroundColor, const QVariant &textColor,
    const QVariant &borderColor, const QVariant &glow, qreal glowIntensity)
{
    // Three states matter here: false turns the rest glow off even for a primary Filled button,
    // while undefined or null leaves the choice to lookFor.
    const std::optional<bool> glowFlag
        = glow.isValid() && !glow.isNull() ? std::optional<bool>(glow.toBool()) : std::nullopt;
    const CustomButtonLook look = custom_button::lookFor(static_cast<CustomButtonVariant>(variant), isOutlined,
        colourOrNone(backgroundColor), colourOrNone(textColor), colourOrNone(borderColor), glowFlag);
    QVariantList restGlow;
    if (look.restGlow) {
        GlowTheme theme { glowIntensity };
        const BoxShadows shadows
            = theme.scale({ BoxShadow { custom_button::restGlowColour, {}, custom_button::restGlowBlur, 0 } });
        for (const BoxShadow &s : shadows) {
            // shadowFrom in pressable_surface.cpp reads these same keys; a key renamed on one side
            // only would silently read as zero or an invalid colour there.
            restGlow << QVariantMap { { QStringLiteral("color"), s.color }, { QStringLiteral("offsetX"), s.offset.x() },
                { QStringLiteral("offsetY"), s.offset.y() }, { QStringLiteral("blurRadius"), s.blurRadius },
                { QStringLiteral("spread"), s.spreadRadius } };
        }
    }
    return {
        { QStringLiteral("variant"), int(look.variant) },
        { QStringLiteral("foreground"), look.foreground },
        { QStringLiteral("fill"), look.fill },
        { QStringLiteral("borderColor"), look.border },
        { QStringLiteral("borderWidth"), look.borderWidth },
        { QStringLiteral("hoverGlow"), look.hoverGlow },
        { QStringLiteral("underline"), look.underline },
        { QStringLiteral("underlineColor"), look.underlineColour },
        { QStringLiteral("restGlow"), restGlow },
    };
}

QVariantMap ButtonStyles::sizing(int size)
{
    const CustomButtonSizing s = custom_button::sizingFor(static_cast<CustomButtonSize>(size));
    return {
        { QStringLiteral("fixedHeight"), s.fixedHeight.value_or(-1) },
        { QStringLiteral("cutWidth"), s.cut.width() },
        { QStringLiteral("cutHeight"), s.cut.height() },
        { QStringLiteral("smallLabel"), s.smallLabel },
    };
}

} // namespace quorvalis
