// The dark theme's state tables and the glow intensity.
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/glow_theme.h"
#include "core/theme/theme_extensions.h"

#include <QTest>

using namespace quorvalis;

// Checks the looks AppTheme returns for combinations of control states, the cached dark theme, and
// how the theme extensions scale and interpolate. Qt Test runs the private slots in turn, and a
// slot ending in _data fills the table that its namesake then runs over row by row. Expected
// values are AppColors constants or worked numbers, and the slots share no state. The metatype
// declaration lets ControlStates travel through a table column as a QVariant, and it has to stand
// outside any namespace.
Q_DECLARE_METATYPE(quorvalis::ControlStates)

class TestAppTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void disabledFilledButton()
    {
        const ButtonLook look = AppTheme::button(AppTheme::Button::Filled, { .disabled = true });
        // rgb() reports the colour as opaque, so the colour and its fade are checked apart; 255 *
        // 0.45 = 114.75 rounds to an alpha of 115.
        QCOMPARE(look.background.rgb(), AppColors::textPrimary.rgb());
        QCOMPARE(look.background.alpha(), qRound(255 * 0.45));
        QCOMPARE(look.foreground.rgb(), AppColors::background.rgb());
        QCOMPARE(look.foreground.alpha(), qRound(255 * 0.45));
        QCOMPARE(look.cursor, Qt::ArrowCursor);
        QVERIFY(!look.border);
        QCOMPARE(*look.cut, QSizeF(6, 11));
    }

    // Pressed beats hovered, and hovered beats focused. Focus alone gives 0.10, but adding hover
    // brings it down to 0.06, so the opacities are neither added up nor is the largest one taken.
    void overlayOrder_data()
    {
        QTest::addColumn<ControlStates>("states");
        QTest::addColumn<qreal>("opacity");
        QTest::addRow("rest") << ControlStates {} << 0.0;
        QTest::addRow("hovered") << ControlStates { .hovered = true } << 0.06;
        QTest::addRow("pressed and hovered") << ControlStates { .hovered = true, .pressed = true } << 0.10;
        QTest::addRow("focused") << ControlStates { .focused = true } << 0.10;
        QTest::addRow("focused and hovered") << ControlStates { .hovered = true, .focused = true } << 0.06;
    }

    void overlayOrder()
    {
        QFETCH(ControlStates, states);
        QFETCH(qreal, opacity);
        const ButtonLook look = AppTheme::button(AppTheme::Button::Outlined, states);
        // The tolerance leaves room for an alpha rounded to 8 bits: 0.10 becomes 26 / 255 =
        // 0.10196, and half a step is 1 / 510 = 0.00196.
        QVERIFY(qAbs(look.overlay.alphaF() - opacity) < 0.002);
        if (opacity > 0)
            QCOMPARE(look.overlay.rgb(), AppColors::textPrimary.rgb());
    }

    // Focus widens the side from 1 to 2 but keeps it aligned inside, so the extra width grows
    // inwards and the button's outline does not move.
    void outlinedButtonSides()
    {
        const ButtonLook rest = AppTheme::button(AppTheme::Button::Outlined, {});
        QCOMPARE(rest.border->color, AppColors::outline);
        QCOMPARE(rest.border->width, 1.0);
        QCOMPARE(rest.border->strokeAlign, BorderSide::strokeAlignInside);

        const ButtonLook focused = AppTheme::button(AppTheme::Button::Outlined, { .focused = true });
        QCOMPARE(focused.border->color, AppColors::accent);
        QCOMPARE(focused.border->width, 2.0);
        QCOMPARE(focused.border->strokeAlign, BorderSide::strokeAlignInside);

        const ButtonLook disabled = AppTheme::button(AppTheme::Button::Outlined, { .disabled = true });
        QCOMPARE(disabled.border->color.rgb(), AppColors::textBright.rgb());
        QVERIFY(qAbs(disabled.border->color.alphaF() - 0.12) < 0.002);
        QCOMPARE(disabled.border->width, 1.0);
    }

    // The side stays empty unless focus sets it, so code that draws an icon button has to test
    // border before reading it.
    void iconButtonDrawsOnlyTheFocusSide()
    {
        QVERIFY(!AppTheme::button(AppTheme::Button::Icon, {}).border);
        QVERIFY(!AppTheme::button(AppTheme::Button::Icon, {}).cut);
        QVERIFY(!AppTheme::button(AppTheme::Button::Icon, { .disabled = true }).border);
        QCOMPARE(AppTheme::button(AppTheme::Button::Icon, { .focused = true }).border->width, 2.0);
    }

    void inputErrorOutranksFocus()
    {
        // Both flags are set to force a conflict: error decides the border and the label, while
        // the fill is still selectedFill.
        const InputLook look = AppTheme::input({ .focused = true, .error = true });
        QCOMPARE(look.border, AppColors::negative);
        QCOMPARE(look.label, AppColors::negative);
        QCOMPARE(look.fill, AppColors::selectedFill);
        QCOMPARE(AppTheme::input({ .focused = true }).border, AppColors::accent);
        QCOMPARE(AppTheme::input({ .disabled = true }).border, AppColors::hairline);
        QCOMPARE(AppTheme::input({}).border, AppColors::outline);
    }

    void disabledSelectedChip()
    {
        const ChipLook look = AppTheme::chip({ .disabled = true, .selected = true });
        QCOMPARE(look.fill.rgb(), AppColors::accent.rgb());
        QCOMPARE(look.fill.alpha(), qRound(255 * 0.45));
        // Comparing whole colours includes the alpha, so the label must come back unfaded although
        // the fill is at 45 %.
        QCOMPARE(look.label, AppColors::onAccent);
        QCOMPARE(AppTheme::chip({ .disabled = true }).label, AppColors::textMuted);
        QCOMPARE(AppTheme::chip({}).border.color, AppColors::outline);
    }

    void switchLook()
    {
        QCOMPARE(AppTheme::switchLook({ .selected = true }).track, AppColors::selectedFill);
        QCOMPARE(AppTheme::switchLook({}).thumb, AppColors::textMuted);
        QCOMPARE(AppTheme::switchLook({ .disabled = true, .selected = true }).thumb.alpha(), qRound(255 * 0.45));
    }

    // Equal scales must give back the same object, so the pointers are compared rather than the
    // contents.
    void darkThemeIsBuiltOncePerScale()
    {
        const auto first = AppTheme::darkTheme(1.0);
        QCOMPARE(AppTheme::darkTheme(1.0).get(), first.get());
        const auto wider = AppTheme::darkTheme(1.25);
        QVERIFY(wider.get() != first.get());
        // Font sizes follow the scale, 13 * 1.25 = 16.25 and 12 * 1.25 = 15, whereas the glow
        // intensity stays at 1.0 and the dialog width at 580.
        QCOMPARE(wider->text.bodyMedium.pixelSize, 13 * 1.25);
        QCOMPARE(wider->chipLabel.pixelSize, 12 * 1.25);
        QCOMPARE(wider->glow.intensity, 1.0);
        QCOMPARE(wider->customDialog.width, 580.0);
        QCOMPARE(*wider->input.error.color, AppColors::negative);
    }

    void glowScale()
    {
        const BoxShadows shadows = { { AppColors::accentGlow, { 0, 4 }, 12, 2 }, { Qt::white, { 1, 1 }, 3, 0 } };
        const BoxShadows half = GlowTheme { 0.5 }.scale(shadows);
        QCOMPARE(half.size(), 2);
        // Intensity acts on alpha alone: 0x8C is 140 and becomes 70, and white's 127.5 rounds to
        // 128. Offset, blur and spread stay, so the glow dims without changing its shape.
        QCOMPARE(half[0].color.alpha(), qRound(0x8C * 0.5));
        QCOMPARE(half[0].color.rgb(), AppColors::accentGlow.rgb());
        QCOMPARE(half[0].offset, QPointF(0, 4));
        QCOMPARE(half[0].blurRadius, 12.0);
        QCOMPARE(half[0].spreadRadius, 2.0);
        QCOMPARE(half[1].color.alpha(), 128);
        QCOMPARE(GlowTheme { 1 }.scale(shadows), shadows);
        // Zero and negative intensities give an empty list rather than fully transparent shadows,
        // so nothing is left to draw.
        QVERIFY(GlowTheme { 0 }.scale(shadows).isEmpty());
        QVERIFY(GlowTheme { -1 }.scale(shadows).isEmpty());
    }

    void glowLerpClamps()
    {
        // Going all the way to 1.6 is capped at 1, while halfway from 0.2 to 0.6 gives 0.4 with no
        // cap involved.
        QCOMPARE(GlowTheme { 0.2 }.lerp({ 1.6 }, 1).intensity, 1.0);
        QCOMPARE(GlowTheme { 0.2 }.lerp({ 0.6 }, 0.5).intensity, 0.4);
        QCOMPARE(GlowTheme { 0.5 }, GlowTheme { 0.5 });
    }

    void extensionsInterpolate()
    {
        const CustomDialogTheme a, b { 600, 32, 24, 24, 20, 3.75 };
        QCOMPARE(a.lerp(b, 0.5).width, 590.0);
        QCOMPARE(a.lerp(b, 0.5).horizontalPadding, 28.0);
        const CustomContainerTheme c = CustomContainerTheme::standard();
        QCOMPARE(c.lerp(c, 0.3), c);
        QCOMPARE(c.fillColor, AppColors::surface);
        QCOMPARE(c.innerShadows.first().blurRadius, 13.2);
        QCOMPARE(AppBadgeTheme::standard().gradient.begin, QPointF(-0.8, -1.0));
    }

    // Stock controls drawn without the kit (an in-window folder dialog):
    // every role the palette names is set, surfaces are dark in every state
    // and the text on them is light, so nothing shows the toolkit's light
    // defaults.
    void stockControlsPaletteIsDark()
    {
        const QPalette palette = AppTheme::stockControlsPalette();
        for (const auto &[name, role] : AppTheme::stockControlsPaletteRoles()) {
            // isBrushSet tells a brush that was set explicitly from a default one, which reading
            // the colour could not show.
            for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
                QVERIFY2(palette.isBrushSet(group, role), name);
        }
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            for (const QPalette::ColorRole surface : { QPalette::Window, QPalette::Base, QPalette::Button,
                     QPalette::AlternateBase, QPalette::Light, QPalette::Midlight, QPalette::ToolTipBase })
                QVERIFY2(palette.color(group, surface).lightness() < 48, qPrintable(QString::number(surface)));
            for (const QPalette::ColorRole text :
                { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText })
                QVERIFY2(palette.color(group, text).lightness() > 128, qPrintable(QString::number(text)));
        }
        QCOMPARE(palette.color(QPalette::Window), AppColors::surface);
        QCOMPARE(palette.color(QPalette::Highlight), AppColors::accent);
    }
};

// This main creates a QCoreApplication only, which is enough for colours and palettes, so the test
// needs no display.
QTEST_GUILESS_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
