/*
 * Checks interface scaling from the plain arithmetic up to the keyboard. A number is snapped to
 * one of five steps, 0.9, 1.0, 1.15, 1.3 and 1.5, and a window size and a factor together give the
 * zoom. The controller holds the user's choice or, without one, the display default, announces
 * changes of the value and passes choices to a persist hook. The shortcuts act on a controller, so
 * their rows check the resulting value. Each case that needs a controller makes its own, so the
 * order of the cases does not matter.
 */
#include "core/services/ui_scale/ui_scale.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/ui_scale/ui_scale_setting.h"
#include "core/services/ui_scale/ui_scale_shortcuts.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;

class TestUiScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snap_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // Zero, negative, infinite and NaN input gives Normal, 1.0, and not the nearest step,
        // which for zero would be 0.9.
        QTest::addRow("zero") << 0.0 << 1.0;
        QTest::addRow("negative") << -2.0 << 1.0;
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << 1.0;
        QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1.0;
        QTest::addRow("0.95 to small") << 0.95 << 0.9;
        QTest::addRow("1.4 to larger") << 1.4 << 1.3;
        // 1.075 is halfway between 1.0 and 1.15. The rows for 0.95 and 1.4 are midpoints too and
        // also go down.
        QTest::addRow("1.075 tie to the smaller step") << 1.075 << 1.0;
        QTest::addRow("7") << 7.0 << 1.5;
        QTest::addRow("exact 1.15") << 1.15 << 1.15;
        // Any positive finite number is snapped by distance, so 0.01 gives 0.9 where 0 gives 1.0.
        QTest::addRow("tiny positive") << 0.01 << 0.9;
    }

    void snap()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(UiScaleSetting::snap(x), expected);
    }

    void stepsAndLabels()
    {
        QCOMPARE(UiScaleSetting::stepFor(1.15).label, QStringLiteral("Large"));
        QCOMPARE(UiScaleSetting::stepFor(1.15).percentLabel(), QStringLiteral("115%"));
        QCOMPARE(UiScaleSetting::indexOf(1.5), 4);
        // At either end of the list the value stays where it is and does not wrap round.
        QCOMPARE(UiScaleSetting::larger(1.5), 1.5);
        QCOMPARE(UiScaleSetting::smaller(0.9), 0.9);
        // 1.2 is not a step itself: its nearest step is 1.15, and one up from there is 1.3.
        QCOMPARE(UiScaleSetting::larger(1.2), 1.3);
    }

    void controllerPersistsChoices()
    {
        UiScaleController controller;
        QList<std::optional<double>> stored;
        // The hook receives the chosen step, or nullopt when the stored choice is to be removed.
        controller.setPersistHook([&stored](std::optional<double> v) -> QCoro::Task<> {
            stored << v;
            co_return;
        });
        QSignalSpy spy(&controller, &UiScaleController::valueChanged);

        controller.load(1.28); // restores without storing, snapped
        QCOMPARE(controller.value(), 1.3);
        QVERIFY(stored.isEmpty());
        controller.setDisplayDefault(1.0); // a choice is kept over the default
        QCOMPARE(controller.value(), 1.3);

        // The first call goes from 1.3 to 1.5. The second changes nothing and emits nothing, but
        // the hook still runs, hence 1.5 twice in stored.
        controller.increase();
        controller.increase(); // at "Largest": stays and still stores
        QCOMPARE(controller.value(), 1.5);
        QCOMPARE(stored, (QList<std::optional<double>> { 1.5, 1.5 }));

        controller.choose(1.3);
        controller.reset(); // back to the default, the stored key removed
        QCOMPARE(controller.value(), 1.0);
        QCOMPARE(stored.last(), std::optional<double>());
        QVERIFY(!controller.choice());
        // The default set while a choice was held and the increase at the top left the value
        // alone, so neither adds a signal.
        QCOMPARE(spy.count(), 4); // 1.3, 1.5, 1.3, 1.0

        controller.load(std::nullopt);
        controller.setDisplayDefault(0.93); // no choice: the default applies
        QCOMPARE(controller.value(), 0.9);
        controller.decrease();
        QCOMPARE(controller.value(), 0.9);
        // The result is 1.0 although the display default is 0.9 by now: a bad stored number does
        // not count as no choice.
        controller.load(-4); // not a positive finite number: loads as Normal
        QCOMPARE(controller.value(), 1.0);
    }

    void failingPersistHookLeavesTheValue()
    {
        UiScaleController controller;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the exception is held in the task and not thrown at the caller.
        controller.setPersistHook([](std::optional<double>) -> QCoro::Task<> {
            throw std::runtime_error("disk full");
            co_return;
        });
        controller.choose(1.15);
        QCOMPARE(controller.value(), 1.15);
    }

    // The layout is the window divided by the zoom. For 2880x1800 at Normal the window is twice
    // 1440x900, so the zoom is 2 * 0.9 = 1.8 and the layout 1600x1000.
    void zoom_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSizeF>("layout");
        QTest::addRow("1440x900 Normal") << QSizeF(1440, 900) << 1.0 << 0.9 << QSizeF(1600, 1000);
        QTest::addRow("2880x1800 Normal") << QSizeF(2880, 1800) << 1.0 << 1.8 << QSizeF(1600, 1000);
        QTest::addRow("1440x900 Small") << QSizeF(1440, 900) << 0.9 << 0.81 << QSizeF(1777.78, 1111.11);
        QTest::addRow("1440x900 Largest") << QSizeF(1440, 900) << 1.5 << 1.35 << QSizeF(1066.67, 666.67);
        // Uncapped, this would be 1.5 * 0.9 = 1.35. The minimum logical size holds it at 1.33333,
        // which leaves a layout of 960x600.
        QTest::addRow("1280x800 Largest capped") << QSizeF(1280, 800) << 1.5 << 1.33333 << QSizeF(960, 600);
        QTest::addRow("1440x900 Larger") << QSizeF(1440, 900) << 1.3 << 1.17 << QSizeF(1230.77, 769.23);
    }

    void zoom()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, step);
        QFETCH(double, zoom);
        QFETCH(QSizeF, layout);
        const double a = UiScale::effectiveZoomFor(window, UiScale::kMinimumLogicalSize, step * 0.9);
        // The tolerance is needed because expected values such as 1.33333 are rounded.
        QVERIFY2(qAbs(a - zoom) < 1e-4, qPrintable(QString::number(a)));
        QVERIFY(qAbs(window.width() / a - layout.width()) < 0.01);
        QVERIFY(qAbs(window.height() / a - layout.height()) < 0.01);
    }

    void designBaseSize()
    {
        QCOMPARE(UiScale::designBaseSizeFor(QSizeF(2560, 1080)), QSizeF(1440, 900));
        QCOMPARE(UiScale::zoomFor(QSizeF(1000, 700)), 1.0); // never below 1
        QVERIFY(!UiScale::rescaleNeeded(QSizeF(2880, 1800), QSizeF(1440, 900)));
        QVERIFY(UiScale::rescaleNeeded(QSizeF(1440, 900), QSizeF(1280, 800)));
        // Without a minimum size there is no cap. A factor of -1 in the next line is not applied;
        // the zoom stays 1.
        QCOMPARE(UiScale::effectiveZoomFor(QSizeF(1440, 900), std::nullopt, 1.0), 1.0);
        QCOMPARE(UiScale::effectiveZoomFor(QSizeF(1440, 900), std::nullopt, -1.0), 1.0);
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // 0 can stand for "no binding" because no step has that value.
        QTest::addColumn<double>("expected"); // from Normal; 0: no binding
        const int ctrl = Qt::ControlModifier;
        QTest::addRow("ctrl =") << int(Qt::Key_Equal) << ctrl << 1.15;
        QTest::addRow("ctrl shift =") << int(Qt::Key_Equal) << int(ctrl | Qt::ShiftModifier) << 1.15;
        QTest::addRow("ctrl +") << int(Qt::Key_Plus) << ctrl << 1.15;
        QTest::addRow("ctrl shift +") << int(Qt::Key_Plus) << int(ctrl | Qt::ShiftModifier) << 1.15;
        QTest::addRow("ctrl numpad +") << int(Qt::Key_Plus) << int(ctrl | Qt::KeypadModifier) << 1.15;
        QTest::addRow("ctrl -") << int(Qt::Key_Minus) << ctrl << 0.9;
        QTest::addRow("ctrl numpad -") << int(Qt::Key_Minus) << int(ctrl | Qt::KeypadModifier) << 0.9;
        QTest::addRow("ctrl 0") << int(Qt::Key_0) << ctrl << 1.0;
        QTest::addRow("ctrl alt = is not bound") << int(Qt::Key_Equal) << int(ctrl | Qt::AltModifier) << 0.0;
        QTest::addRow("ctrl shift - is not bound") << int(Qt::Key_Minus) << int(ctrl | Qt::ShiftModifier) << 0.0;
        QTest::addRow("plain = is not bound") << int(Qt::Key_Equal) << 0 << 0.0;
    }

    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(double, expected);
        UiScaleController controller;
        // Ctrl+0 ends at the 1.0 it starts from, so for that row only the handled result shows
        // that the key is bound.
        controller.choose(1.0);
        const bool handled = UiScaleShortcuts::handle(controller, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(handled, expected != 0.0);
        if (handled)
            QCOMPARE(controller.value(), expected);
        // Eight of the rows above are handled while the list holds nine, so a change to the
        // bindings has to be matched here as well as in the rows.
        QCOMPARE(UiScaleShortcuts::bindingsFor(controller, false).size(), 9);
    }
};

QTEST_GUILESS_MAIN(TestUiScale)
#include "tst_ui_scale.moc"
