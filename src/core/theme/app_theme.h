#pragma once

#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/glow_theme.h"
#include "core/theme/theme_extensions.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QSizeF>

#include <memory>
#include <optional>

namespace quorvalis {

// The states a stock control can be in at once.
struct ControlStates
{
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool disabled = false;
    bool selected = false;
    bool error = false;
};

// What one button draws in one set of states.
struct ButtonLook
{
    QColor background;
    QColor foreground;
    // Tint laid over the button; transparent when there is none.
    QColor overlay;
    std::optional<BorderSide> border;
    // The cut of the outline; none means the toolkit's plain rectangle.
    std::optional<QSizeF> cut;
    Qt::CursorShape cursor = Qt::PointingHandCursor;
};

struct ChipLook
{
    QColor fill;
    BorderSide border;
    QColor label;
};

struct SwitchLook
{
    QColor thumb;
    QColor track;
    QColor trackOutline;
};

struct InputLook
{
    QColor fill;
    QColor border;
    QColor label;
};

// The text roles of the input decoration at the theme's scale.
struct InputTextTheme
{
    TextStyle label;
    TextStyle hint;
    TextStyle helper;
    TextStyle error;
};

// Everything of the theme that depends on the text scale, with the four
// extensions. Building it makes dozens of styles, so it is built once per
// scale (see AppTheme::darkTheme).
struct DarkTheme
{
    qreal scale = 1;
    DesignTextTheme text;
    TextStyle tooltipText;
    TextStyle chipLabel;
    InputTextTheme input;
    GlowTheme glow;
    CustomContainerTheme customContainer;
    AppBadgeTheme badgeWidget;
    CustomDialogTheme customDialog;
};

// The dark theme's state tables: the stock controls of the kit (built from
// Qt Quick Templates) ask here what to draw, so the rules are tested without
// a window.
struct AppTheme
{
    enum class Button { Filled, Elevated, Outlined, Text, Icon };

    static constexpr int stateAnimationMs = 180;
    static constexpr qreal disabledAlpha = 0.45;
    static constexpr int tooltipShowDelayMs = 80;
    static constexpr int tooltipKeepMs = 8000;
    static constexpr int tooltipHideDelayMs = 60;
    static constexpr qreal surfaceRadius = 2;

    // The theme for a text scale: the same object while the scale stays,
    // a new one (replacing the old) when it changes.
    static std::shared_ptr<const DarkTheme> darkTheme(qreal textScale);
    static DarkTheme buildDarkTheme(qreal textScale);

    static ButtonLook button(Button variant, const ControlStates &states);
    static ChipLook chip(const ControlStates &states);
    static SwitchLook switchLook(const ControlStates &states);
    static InputLook input(const ControlStates &states);

    // The palette of the toolkit's own stock controls where the kit draws
    // none (the in-window folder dialog of a platform without a native
    // one): dark surfaces and the theme's text, so nothing turns up light.
    static QPalette stockControlsPalette();
    // The roles that palette sets, each with its property name on a Qt
    // Quick palette.
    static const QList<std::pair<const char *, QPalette::ColorRole>> &stockControlsPaletteRoles();

    // The two recipes every button default is made of.
    static QColor buttonOverlay(const QColor &overlay, const ControlStates &states);
    static std::optional<BorderSide> buttonSide(std::optional<BorderSide> resting, const ControlStates &states);
};

} // namespace quorvalis
