// The interaction rules of the pressable surface and the button tables,
// without a window.
#include "presentation/widgets/common/custom_button_style.h"
#include "presentation/widgets/common/pressable_surface.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

// Tests the rules that turn an interaction set into animation timing, transform, wash and ring,
// and the tables that style the buttons. PressableStates holds the current set, and
// PressableController follows it and derives timing and scale from each change. The functions in
// pressable, custom_button and ButtonStyles compute from their arguments alone and are checked row
// by row. The declaration here lets the interaction struct travel through the QVariant-based
// columns of Qt Test.
Q_DECLARE_METATYPE(quorvalis::PressableInteraction)

namespace {

PressableInteraction hovered()
{
    PressableInteraction s;
    s.hovered = true;
    return s;
}

// Built on hovered(), since a pointer that presses a surface is also over it; hovered stays set
// during the press.
PressableInteraction hoveredPressed()
{
    PressableInteraction s = hovered();
    s.pressed = true;
    return s;
}

} // namespace

// Each test makes its own states, controller or painter, so nothing carries over and the order
// does not matter.
class TestPressable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One pointer journey through a surface: each step's animation.
    void timingFollowsTheJourney_data()
    {
        QTest::addColumn<QList<PressableInteraction>>("steps");
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<QList<int>>("curves");
        const int cubic = int(PressableCurve::EaseOutCubic);
        const int back = int(PressableCurve::EaseOutBack);
        // The lists run in parallel, one entry per step. The same hovered() set takes 180 ms when
        // entered from rest and 220 ms with the overshooting curve when it follows a press.
        QTest::addRow("hover, press, release, leave")
            << QList<PressableInteraction> { hovered(), hoveredPressed(), hovered(), {} }
            << QList<int> { 180, 90, 220, 180 } << QList<int> { cubic, cubic, back, cubic };
        PressableInteraction focused;
        focused.focused = true;
        PressableInteraction pressedFocused = hoveredPressed();
        pressedFocused.focused = true;
        // Focus takes the place of hover here: releasing back to a focused surface is still a
        // release, with 220 ms and the back curve.
        QTest::addRow("focus, press, release to focus") << QList<PressableInteraction> { focused, pressedFocused,
            focused } << QList<int> { 180, 90, 220 } << QList<int> { cubic, cubic, back };
        // Both pressed and disabled are set. The step into it takes 180 and not 90 ms, and the
        // step out takes 180 and not 220, because it never counted as pressed.
        PressableInteraction disabledPressed = hoveredPressed();
        disabledPressed.disabled = true;
        QTest::addRow("a disabled press is no press")
            << QList<PressableInteraction> { hovered(), disabledPressed, hovered() } << QList<int> { 180, 180, 180 }
            << QList<int> { cubic, cubic, cubic };
    }

    // One controller goes through all the steps of a row, because the timing depends on the set
    // before as well as on the new one. Starting afresh at each step would lose the release
    // timing.
    void timingFollowsTheJourney()
    {
        QFETCH(QList<PressableInteraction>, steps);
        QFETCH(QList<int>, durations);
        QFETCH(QList<int>, curves);
        PressableStates states;
        PressableController controller;
        controller.setStates(&states);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            states.setValue(steps[i]);
            QCOMPARE(controller.timing().durationMs, durations[i]);
            QCOMPARE(int(controller.timing().curve), curves[i]);
            // Without reduced motion the transform runs for the same time as the state change
            // itself.
            QCOMPARE(controller.transformDuration(), durations[i]);
        }
    }

    void anUnchangedSetChangesNothing()
    {
        PressableStates states;
        PressableController controller;
        controller.setStates(&states);
        states.setValue(hoveredPressed());
        // The spies are attached after the first press, so they count only what the two repeats
        // below cause.
        QSignalSpy looks(&controller, &PressableController::lookChanged);
        QSignalSpy timings(&controller, &PressableController::timingChanged);
        // Focus reported twice, or a listener told again: same members.
        states.renotify();
        states.setValue(hoveredPressed());
        QCOMPARE(looks.count(), 0);
        QCOMPARE(timings.count(), 0);
        // The press was the last real change, so its 90 ms remain; handling a repeat as a new
        // transition could replace them and disturb a running animation.
        QCOMPARE(controller.timing().durationMs, 90);
    }

    void transforms_data()
    {
        QTest::addColumn<PressableInteraction>("states");
        // Separate from the disabled member of the interaction set: either one alone is enough to
        // stop all movement.
        QTest::addColumn<bool>("enabled");
        // How far the surface rises on hover, in pixels. The 0.0 row, for buttons, keeps the
        // growth to 1.02 but removes the rise.
        QTest::addColumn<qreal>("lift");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<qreal>("translateY");
        QTest::addColumn<qreal>("scale");
        QTest::addRow("rest") << PressableInteraction {} << true << 1.0 << false << 0.0 << 1.0;
        // Negative y is upwards in Qt Quick, so hover lifts by one pixel and a press sinks by one.
        QTest::addRow("hovered lifts and grows") << hovered() << true << 1.0 << false << -1.0 << 1.02;
        QTest::addRow("hovered button does not rise") << hovered() << true << 0.0 << false << 0.0 << 1.02;
        QTest::addRow("pressed goes down") << hoveredPressed() << true << 1.0 << false << 1.0 << 0.97;
        QTest::addRow("reduced: hovered stays") << hovered() << true << 1.0 << true << 0.0 << 1.0;
        QTest::addRow("reduced: pressed stays") << hoveredPressed() << true << 1.0 << true << 0.0 << 1.0;
        QTest::addRow("not enabled: never moves") << hoveredPressed() << false << 1.0 << false << 0.0 << 1.0;
        PressableInteraction disabled = hoveredPressed();
        disabled.disabled = true;
        QTest::addRow("disabled state: never moves") << disabled << true << 1.0 << false << 0.0 << 1.0;
    }

    void transforms()
    {
        QFETCH(PressableInteraction, states);
        QFETCH(bool, enabled);
        QFETCH(qreal, lift);
        QFETCH(bool, reduced);
        QFETCH(qreal, translateY);
        QFETCH(qreal, scale);
        // Two steps without state: lookFor boils the set and the enabled flag down to what is
        // shown, then transformFor turns that look into numbers.
        const PressableTransform t = pressable::transformFor(pressable::lookFor(states, enabled), lift, reduced);
        QCOMPARE(t.translateY, translateY);
        QCOMPARE(t.scale, scale);
    }

    // With reduced motion on, a press leaves the scale at 1.0 and the transform duration at zero
    // instead of the usual 90 ms.
    void reducedMotionChangesTheTransformAtOnce()
    {
        PressableStates states;
        PressableController controller;
        controller.setReduced(true);
        controller.setStates(&states);
        states.setValue(hoveredPressed());
        QCOMPARE(controller.transformDuration(), 0);
        QCOMPARE(controller.scale(), 1.0);
        // The wash and glow still follow the state (they fade in QML).
        QVERIFY(controller.active());
    }

    // The two rows reach the same result by separate ways: the surface's own enabled flag, and the
    // disabled member of its states.
    void inertSurfacesShowNothing_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("disabledState");
        QTest::addRow("enabled false") << false << false;
        QTest::addRow("disabled state") << true << true;
    }

    void inertSurfacesShowNothing()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, disabledState);
        PressableInteraction s = hoveredPressed();
        // Hovered, pressed and focused are all set, so the look can only come out empty if being
        // inert overrides each of them.
        s.focused = true;
        s.disabled = disabledState;
        const PressableLook look = pressable::lookFor(s, enabled);
        QVERIFY(look.inert);
        QVERIFY(!look.active);
        QVERIFY(!look.focusRing);
    }

    void focusRingNeedsTheTraditionalHighlight()
    {
        PressableInteraction s;
        s.focused = true;
        // The third argument says whether the traditional focus highlight is in use. Focus alone
        // is not enough for a ring.
        QVERIFY(pressable::lookFor(s, true, true).focusRing);
        QVERIFY(!pressable::lookFor(s, true, false).focusRing);
    }

    void aNewStateSetIsFollowedFromItsOwnValue()
    {
        PressableStates first;
        PressableStates second;
        second.setValue(hovered());
        PressableController controller;
        controller.setStates(&first);
        controller.setStates(&second);
        // second was already hovered before it was attached, so the controller must read the value
        // at once and not wait for the next change.
        QVERIFY(controller.active());
        first.setValue(hoveredPressed());
        // The press goes to the set that was replaced. A connection left in place would give 0.97
        // here instead of the hovered 1.02.
        QCOMPARE(controller.scale(), 1.02);
    }

    void focusRingStandsThreePixelsOutside()
    {
        PressableFocusRingPainter ring;
        ring.setHasShape(true);
        ring.setCutWidth(6);
        ring.setCutHeight(11);
        const QRectF box(0, 0, 100, 40);
        const QRectF bounds = ring.ringPath(box).boundingRect();
        // Three pixels on each side make 100 x 40 into 106 x 46, starting at -3. The cut corners
        // take away area but leave the bounding box unchanged.
        QCOMPARE(bounds, QRectF(-3, -3, 106, 46));
        PressableFocusRingPainter rounded;
        // Without setHasShape the painter follows the rounded outline, and the outer bounds must
        // come out the same.
        rounded.setBorderRadius(8);
        QCOMPARE(rounded.ringPath(box).boundingRect(), QRectF(-3, -3, 106, 46));
    }

    // Background and glow are QVariants so that an invalid one can mean "not given", which differs
    // from an explicit false. The effective column is the variant after isOutlined has been
    // applied.
    void buttonLooks_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("isOutlined");
        QTest::addColumn<QVariant>("background");
        QTest::addColumn<QVariant>("glow");
        QTest::addColumn<int>("effective");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("hoverGlow");
        QTest::addColumn<bool>("restGlow");
        const QVariant none;
        QTest::addRow("filled default") << 0 << false << none << none << 0 << QColor::fromRgba(0xFF04080E)
                                        << QColor::fromRgba(0xFFC5DCFF) << true;
        // A custom fill gives its own colour to the hover glow and loses the rest glow unless the
        // caller asks for it, as the next row does.
        QTest::addRow("filled custom fill") << 0 << false << QVariant(QColor::fromRgba(0xFF3D8BFF)) << none << 0
                                            << QColor::fromRgba(0xFF04080E) << QColor::fromRgba(0xFF3D8BFF) << false;
        QTest::addRow("filled custom fill, glow on")
            << 0 << false << QVariant(QColor::fromRgba(0xFF3D8BFF)) << QVariant(true) << 0
            << QColor::fromRgba(0xFF04080E) << QColor::fromRgba(0xFF3D8BFF) << true;
        // The fill equals the default hover glow colour here, and an explicit false still switches
        // the rest glow off.
        QTest::addRow("primary, glow off")
            << 0 << false << QVariant(QColor::fromRgba(0xFFC5DCFF)) << QVariant(false) << 0
            << QColor::fromRgba(0xFF04080E) << QColor::fromRgba(0xFFC5DCFF) << false;
        // isOutlined turns variant 2 into 1, and the colours then follow the outlined style.
        QTest::addRow("isOutlined wins over text")
            << 2 << true << none << none << 1 << QColor::fromRgba(0xFFC5DCFF) << QColor::fromRgba(0xFFC5DCFF) << false;
        QTest::addRow("text") << 2 << false << none << none << 2 << QColor::fromRgba(0xFF8FA6C4)
                              << QColor::fromRgba(0xFF8FA6C4) << false;
        QTest::addRow("underlined") << 3 << false << none << none << 3 << QColor::fromRgba(0xFF32B4F4)
                                    << QColor::fromRgba(0xFF32B4F4) << false;
    }

    void buttonLooks()
    {
        QFETCH(int, variant);
        QFETCH(bool, isOutlined);
        QFETCH(QVariant, background);
        QFETCH(QVariant, glow);
        QFETCH(int, effective);
        QFETCH(QColor, foreground);
        QFETCH(QColor, hoverGlow);
        QFETCH(bool, restGlow);
        // The two empty arguments stay unset in all rows, and the last is the glow intensity at
        // full strength.
        const QVariantMap look = ButtonStyles::look(variant, isOutlined, background, {}, {}, glow, 1.0);
        QCOMPARE(look.value("variant").toInt(), effective);
        QCOMPARE(look.value("foreground").value<QColor>(), foreground);
        QCOMPARE(look.value("hoverGlow").value<QColor>(), hoverGlow);
        // The rest glow is a list of layers, so an empty list means no glow.
        QCOMPARE(!look.value("restGlow").toList().isEmpty(), restGlow);
        if (effective == 1) {
            // fromRgba reads the alpha byte first: 0x29 is 41 of 255, a white line at about 16
            // percent.
            QCOMPARE(look.value("borderColor").value<QColor>(), QColor::fromRgba(0x29FFFFFF));
            QCOMPARE(look.value("borderWidth").toReal(), 1.0);
        }
        QCOMPARE(look.value("underline").toBool(), effective == 3);
    }

    // At intensity 0.5 the one layer has alpha 0x46, 70 of 255, with a blur radius of 12. At 0 the
    // list is empty and does not hold a transparent layer.
    void restGlowFollowsTheGlowIntensity()
    {
        const QVariantList half = ButtonStyles::look(0, false, {}, {}, {}, {}, 0.5).value("restGlow").toList();
        QCOMPARE(half.size(), 1);
        const QColor c = half.first().toMap().value("color").value<QColor>();
        QCOMPARE(c.alpha(), 0x46);
        QCOMPARE(half.first().toMap().value("blurRadius").toReal(), 12.0);
        QVERIFY(ButtonStyles::look(0, false, {}, {}, {}, {}, 0.0).value("restGlow").toList().isEmpty());
    }

    void buttonSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QSizeF>("cut");
        QTest::addRow("small") << 0 << 36.0 << QSizeF(4, 7);
        QTest::addRow("medium") << 1 << 44.0 << QSizeF(6, 11);
        // A height of -1 stands for "no fixed height", so a caller must check for it before using
        // the number as a size.
        QTest::addRow("large follows the width") << 2 << -1.0 << QSizeF(6, 11);
        QTest::addRow("extra large follows the width") << 3 << -1.0 << QSizeF(9, 16);
    }

    void buttonSizes()
    {
        QFETCH(int, size);
        QFETCH(qreal, height);
        QFETCH(QSizeF, cut);
        const QVariantMap s = ButtonStyles::sizing(size);
        QCOMPARE(s.value("fixedHeight").toReal(), height);
        QCOMPARE(QSizeF(s.value("cutWidth").toReal(), s.value("cutHeight").toReal()), cut);
        // Only the small size, 0, asks for the small label.
        QCOMPARE(s.value("smallLabel").toBool(), size == 0);
    }

    void overlayByState()
    {
        const QColor fg = QColor::fromRgba(0xFFC5DCFF);
        QCOMPARE(custom_button::overlayFor(fg, false, false).alpha(), 0);
        QCOMPARE(custom_button::overlayFor(fg, true, false).alpha(), qRound(0.06 * 255));
        // The second flag is the press, which replaces the hover value and does not add to it:
        // 0.06 gives alpha 15 and 0.10 gives 26, while the two added would give 41.
        QCOMPARE(custom_button::overlayFor(fg, true, true).alpha(), qRound(0.10 * 255));
    }
};

QTEST_MAIN(TestPressable)
#include "tst_pressable.moc"
