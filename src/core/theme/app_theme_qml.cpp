/*
 * Turns the C++ look tables into values that QML can read. Each look function packs its flags into
 * a ControlStates, asks AppTheme and flattens the result into a map. Text styles come from the
 * theme cache on demand, so a scale change only has to be announced, and the application font set
 * again if it was adopted.
 */
#include "core/theme/app_theme_qml.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_scale.h"

#include <QGuiApplication>

namespace quorvalis {

AppThemeQml::AppThemeQml(QObject *parent) : QObject(parent)
{
    // Passing this as the context ends the connection when the object is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&AppScale::instance(), &AppScale::factorsChanged, this, [this] {
        Q_EMIT themeChanged();
        if (m_appliesFont)
            QGuiApplication::setFont(applicationFontFor(*theme()));
    });
}

std::shared_ptr<const DarkTheme> AppThemeQml::theme() const
{
    return AppTheme::darkTheme(AppScale::instance().textFactor());
}

QFont AppThemeQml::applicationFontFor(const DarkTheme &theme)
{
    return theme.text.bodyMedium.font();
}

void AppThemeQml::applyApplicationFont()
{
    // From here on the handler in the constructor sets the font again at each factor change; until
    // then it leaves the font alone.
    m_appliesFont = true;
    QGuiApplication::setFont(applicationFontFor(*theme()));
}

QVariantMap AppThemeQml::buttonLook(ButtonVariant variant, bool hovered, bool pressed, bool focused, bool enabled)
{
    ControlStates s;
    s.hovered = hovered;
    s.pressed = pressed;
    s.focused = focused;
    s.disabled = !enabled;
    // The cast goes by number, so both enums must list their variants in the same order.
    const ButtonLook look = AppTheme::button(AppTheme::Button(variant), s);
    // An absent border or cut becomes a transparent colour and zero sizes, so the map has the same
    // keys for every variant.
    return { { QStringLiteral("background"), look.background }, { QStringLiteral("foreground"), look.foreground },
        { QStringLiteral("overlay"), look.overlay },
        { QStringLiteral("borderColor"), look.border ? look.border->color : QColor(Qt::transparent) },
        { QStringLiteral("borderWidth"), look.border ? look.border->width : 0.0 },
        { QStringLiteral("cutWidth"), look.cut ? look.cut->width() : 0.0 },
        { QStringLiteral("cutHeight"), look.cut ? look.cut->height() : 0.0 },
        { QStringLiteral("cursor"), int(look.cursor) } };
}

QVariantMap AppThemeQml::chipLook(bool selected, bool enabled)
{
    ControlStates s;
    s.selected = selected;
    s.disabled = !enabled;
    // The border width is left out of the map; AppTheme::chip() uses 1 in every state.
    const ChipLook look = AppTheme::chip(s);
    return { { QStringLiteral("fill"), look.fill }, { QStringLiteral("borderColor"), look.border.color },
        { QStringLiteral("label"), look.label } };
}

QVariantMap AppThemeQml::switchLook(bool checked, bool enabled)
{
    ControlStates s;
    s.selected = checked;
    s.disabled = !enabled;
    const SwitchLook look = AppTheme::switchLook(s);
    return { { QStringLiteral("thumb"), look.thumb }, { QStringLiteral("track"), look.track },
        { QStringLiteral("trackOutline"), look.trackOutline } };
}

QVariantMap AppThemeQml::inputLook(bool focused, bool error, bool enabled)
{
    ControlStates s;
    s.focused = focused;
    s.error = error;
    s.disabled = !enabled;
    const InputLook look = AppTheme::input(s);
    return { { QStringLiteral("fill"), look.fill }, { QStringLiteral("border"), look.border },
        { QStringLiteral("label"), look.label } };
}

QColor AppThemeQml::glow(const QColor &colour) const
{
    // GlowTheme scales whole shadow lists, so the colour travels as one shadow without offset,
    // blur or spread.
    const BoxShadows scaled = m_glow.scale({ { colour, {}, 0, 0 } });
    return scaled.isEmpty() ? QColor(Qt::transparent) : scaled.first().color;
}

} // namespace quorvalis
