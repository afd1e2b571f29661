/*
 * Decides which colours, borders and cursors the controls draw in each mix of states, and builds
 * the part of the theme that depends on the text scale. The look functions depend only on their
 * arguments: ControlStates may have several flags set at once, and the order of the tests settles
 * which one wins. button() combines two shared recipes, one for the tint and one for the border.
 * darkTheme() is the one function with state that changes, a single cached theme that
 * buildDarkTheme() fills.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_colors.h"

namespace quorvalis {

// Builds a complete theme by value without touching the cache. customDialog is not assigned, so it
// keeps the defaults of its own type.
DarkTheme AppTheme::buildDarkTheme(qreal s)
{
    DarkTheme theme;
    // darkTheme() compares this with the requested scale to tell whether its cached theme still
    // fits.
    theme.scale = s;
    theme.text = AppTextStyles::designTextTheme(s);
    theme.tooltipText = AppTextStyles::smallAt(s).withColor(AppColors::textBody);
    theme.chipLabel = AppTextStyles::chipAt(s);
    // The styles go in by position, as label, hint, helper and error. All four have the same type,
    // so a swapped pair would still compile.
    theme.input = { AppTextStyles::eyebrowAt(s), AppTextStyles::bodyAt(s).withColor(AppColors::textMuted),
        AppTextStyles::smallAt(s), AppTextStyles::smallAt(s).withColor(AppColors::negative) };
    theme.glow = { 1.0 };
    theme.customContainer = CustomContainerTheme::standard();
    theme.badgeWidget = AppBadgeTheme::standard();
    return theme;
}

// The caller shares ownership, so a theme it still holds outlives its replacement in the cache.
// Alternating between two scales rebuilds the theme at every switch.
std::shared_ptr<const DarkTheme> AppTheme::darkTheme(qreal textScale)
{
    // Only the last theme is held, for the life of the process; the UI
    // thread is the only reader.
    static std::shared_ptr<const DarkTheme> cached;
    // The comparison is exact: going from 1.0 to 1.25 builds a new theme, and asking for 1.25
    // again returns that same object.
    if (!cached || cached->scale != textScale)
        cached = std::make_shared<const DarkTheme>(buildDarkTheme(textScale));
    return cached;
}

// The first matching state wins and tints do not add up: a button both pressed and hovered gets
// 0.10, not 0.16.
QColor AppTheme::buttonOverlay(const QColor &overlay, const ControlStates &s)
{
    if (s.pressed)
        return withOpacity(overlay, 0.10);
    if (s.hovered)
        return withOpacity(overlay, 0.06);
    if (s.focused)
        return withOpacity(overlay, 0.10);
    return Qt::transparent;
}

// Disabled is tested before focus, so a button with both flags shows no focus border.
std::optional<BorderSide> AppTheme::buttonSide(std::optional<BorderSide> resting, const ControlStates &s)
{
    if (s.disabled) {
        // A variant that has no border at rest must not gain one by being disabled.
        if (!resting)
            return std::nullopt;
        BorderSide side = *resting;
        // Only the colour changes; width, style and alignment stay as at rest, so the outline
        // keeps its geometry.
        side.color = withOpacity(AppColors::textBright, 0.12);
        return side;
    }
    // Focus replaces the resting border altogether, and gives a border of width 2 even to variants
    // that have none at rest, such as Filled.
    if (s.focused)
        return BorderSide { AppColors::accent, 2, BorderSide::Style::Solid, BorderSide::strokeAlignInside };
    return resting;
}

ButtonLook AppTheme::button(Button variant, const ControlStates &s)
{
    QColor background = Qt::transparent;
    // Holds no valid colour until the switch assigns one, so a new Button value needs its own case
    // below.
    QColor foreground;
    QColor overlay;
    std::optional<BorderSide> resting;
    std::optional<QSizeF> cut = CutShapeBorder::themeCut();
    switch (variant) {
    case Button::Filled:
    case Button::Elevated:
        background = AppColors::textPrimary;
        foreground = AppColors::background;
        overlay = AppColors::background;
        break;
    case Button::Outlined:
        foreground = AppColors::textPrimary;
        overlay = AppColors::textPrimary;
        resting = BorderSide { AppColors::outline, 1, BorderSide::Style::Solid, BorderSide::strokeAlignInside };
        break;
    case Button::Text:
        foreground = AppColors::textBody;
        overlay = AppColors::textBody;
        break;
    case Button::Icon:
        foreground = AppColors::textBright;
        overlay = AppColors::textBright;
        // An icon button drops the cut that the other variants share.
        cut.reset();
        break;
    }
    ButtonLook look;
    look.background = s.disabled ? withAlphaScaled(background, disabledAlpha) : background;
    look.foreground = s.disabled ? withAlphaScaled(foreground, disabledAlpha) : foreground;
    look.overlay = buttonOverlay(overlay, s);
    look.border = buttonSide(resting, s);
    look.cut = cut;
    look.cursor = s.disabled ? Qt::ArrowCursor : Qt::PointingHandCursor;
    return look;
}

ChipLook AppTheme::chip(const ControlStates &s)
{
    ChipLook look;
    // Selection picks the colour first and disabling fades it afterwards, so a disabled selected
    // chip still shows a faded accent.
    const QColor fill = s.selected ? AppColors::accent : AppColors::card;
    look.fill = s.disabled ? withOpacity(fill, disabledAlpha) : fill;
    // The border depends on selection alone and keeps its full colour on a disabled chip.
    look.border = { s.selected ? AppColors::accent : AppColors::outline, 1, BorderSide::Style::Solid,
        BorderSide::strokeAlignInside };
    // Selection is tested before disabled because the fill underneath is the accent in both cases,
    // and the label has to go with it.
    if (s.selected)
        look.label = AppColors::onAccent;
    else if (s.disabled)
        look.label = AppColors::textMuted;
    else
        look.label = AppColors::textBody;
    return look;
}

SwitchLook AppTheme::switchLook(const ControlStates &s)
{
    const QColor thumb = s.selected ? AppColors::accent : AppColors::textMuted;
    // Disabling fades the thumb alone; track and outline go on showing whether the switch is
    // selected.
    return { s.disabled ? withOpacity(thumb, disabledAlpha) : thumb,
        s.selected ? AppColors::selectedFill : AppColors::raised, s.selected ? AppColors::accent : AppColors::outline };
}

// Fill, border and label each rank the states on their own. A field that is disabled, focused and
// in error gets the faded card fill with a negative border and label.
InputLook AppTheme::input(const ControlStates &s)
{
    InputLook look;
    if (s.disabled)
        look.fill = withOpacity(AppColors::card, disabledAlpha);
    else if (s.focused)
        look.fill = AppColors::selectedFill;
    else
        look.fill = AppColors::card;

    // An error outranks focus for both the border and the floating label.
    if (s.error)
        look.border = AppColors::negative;
    else if (s.disabled)
        look.border = AppColors::hairline;
    else if (s.focused)
        look.border = AppColors::accent;
    else
        look.border = AppColors::outline;

    // Disabled has no branch here, so a disabled field has the muted label unless it is also
    // focused or in error.
    if (s.error)
        look.label = AppColors::negative;
    else if (s.focused)
        look.label = AppColors::accent;
    else
        look.label = AppColors::textMuted;
    return look;
}

QPalette AppTheme::stockControlsPalette()
{
    // Each role is written for the All group, so active, inactive and disabled controls share one
    // colour.
    QPalette palette;
    const auto set
        = [&palette](QPalette::ColorRole role, const QColor &colour) { palette.setColor(QPalette::All, role, colour); };
    // Dialogs sit on the surface colour; lists and fields on the card one.
    set(QPalette::Window, AppColors::surface);
    set(QPalette::WindowText, AppColors::textPrimary);
    set(QPalette::Base, AppColors::card);
    set(QPalette::AlternateBase, AppColors::raised);
    set(QPalette::Text, AppColors::textPrimary);
    set(QPalette::PlaceholderText, AppColors::textMuted);
    set(QPalette::Button, AppColors::card);
    set(QPalette::ButtonText, AppColors::textPrimary);
    set(QPalette::BrightText, AppColors::textBright);
    set(QPalette::Highlight, AppColors::accent);
    set(QPalette::HighlightedText, AppColors::onAccent);
    set(QPalette::Link, AppColors::accent);
    set(QPalette::LinkVisited, AppColors::accent);
    set(QPalette::ToolTipBase, AppColors::raised);
    set(QPalette::ToolTipText, AppColors::textBody);
    // The stock controls shade with these: rows and bars with light and
    // midlight, pressed buttons with mid, borders with dark.
    set(QPalette::Light, AppColors::card);
    set(QPalette::Midlight, AppColors::raised);
    set(QPalette::Mid, AppColors::selectedFill);
    set(QPalette::Dark, AppColors::frameBorder);
    set(QPalette::Shadow, AppColors::windowBackground);
    return palette;
}

// Keep this in step with stockControlsPalette(): both hold the same 20 roles, and a role added
// only there would be missed by code that walks this list.
const QList<std::pair<const char *, QPalette::ColorRole>> &AppTheme::stockControlsPaletteRoles()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers.
    static const QList<std::pair<const char *, QPalette::ColorRole>> roles {
        { "window", QPalette::Window },
        { "windowText", QPalette::WindowText },
        { "base", QPalette::Base },
        { "alternateBase", QPalette::AlternateBase },
        { "text", QPalette::Text },
        { "placeholderText", QPalette::PlaceholderText },
        { "button", QPalette::Button },
        { "buttonText", QPalette::ButtonText },
        { "brightText", QPalette::BrightText },
        { "highlight", QPalette::Highlight },
        { "highlightedText", QPalette::HighlightedText },
        { "link", QPalette::Link },
        { "linkVisited", QPalette::LinkVisited },
        { "toolTipBase", QPalette::ToolTipBase },
        { "toolTipText", QPalette::ToolTipText },
        { "light", QPalette::Light },
        { "midlight", QPalette::Midlight },
        { "mid", QPalette::Mid },
        { "dark", QPalette::Dark },
        { "shadow", QPalette::Shadow },
    };
    return roles;
}

} // namespace quorvalis
