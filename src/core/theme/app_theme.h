#pragma once

#include "core/theme/cut_shape_border.h"

#include <QColor>
#include <QSizeF>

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

    static ButtonLook button(Button variant, const ControlStates &states);
    static ChipLook chip(const ControlStates &states);
    static SwitchLook switchLook(const ControlStates &states);
    static InputLook input(const ControlStates &states);

    // The two recipes every button default is made of.
    static QColor buttonOverlay(const QColor &overlay, const ControlStates &states);
    static std::optional<BorderSide> buttonSide(std::optional<BorderSide> resting, const ControlStates &states);
};

} // namespace quorvalis
