// The one breath per panel: it animates only in the foreground with the
// tickers on, holds its value in the background and carries on from it on
// return, stands still at 0.8 under reduced motion whatever the gate does,
// and answers the gate's diagnostics line until a newer breath takes over.
#include "presentation/screens/performance/role_insights/web_core/ri_web_breath.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quorvalis;

namespace {

QString breathField()
{
    const QString line = ForegroundGateDiagnostics::line();
    const qsizetype at = line.indexOf(QLatin1String(" breath="));
    return at < 0 ? QString() : line.mid(at + 8);
}

} // namespace

class TestRiWebBreath : public QObject
{
    Q_OBJECT

private slots:
    void heldInTheBackgroundAndBackOnReturn()
    {
        MotionEnvironment env(nullptr);
        RiWebBreath breath(env);
        QCOMPARE(breath.state(), QStringLiteral("animating"));
        QCOMPARE(breath.controllerValue(), riWebBreathStillT());
        QVERIFY(std::abs(breath.breath() - 0.8) < 1e-9);
        QSignalSpy changes(&breath, &RiWebBreath::breathChanged);
        QTRY_VERIFY(changes.count() >= 3);
        QVERIFY(breath.controllerValue() != riWebBreathStillT());

        QCOMPARE(env.runningAnimationCount(), 1);
        QSignalSpy states(&breath, &RiWebBreath::stateChanged);
        env.setForeground(false);
        QCOMPARE(breath.state(), QStringLiteral("held"));
        QVERIFY(!breath.ticking());
        QCOMPARE(states.count(), 1);
        // A background window animates nothing.
        QCOMPARE(env.runningAnimationCount(), 0);
        const qreal heldAt = breath.breath();
        changes.clear();
        QTest::qWait(120);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(breath.breath(), heldAt);

        env.setForeground(true);
        QCOMPARE(breath.state(), QStringLiteral("animating"));
        QTRY_VERIFY(changes.count() >= 2);
        // From where it was held, not from the start: within a few frames.
        QVERIFY(std::abs(breath.breath() - heldAt) < 0.2);

        env.setTickersEnabled(false);
        QCOMPARE(breath.state(), QStringLiteral("held"));
        env.setTickersEnabled(true);
        breath.setActive(false);
        QCOMPARE(breath.state(), QStringLiteral("held"));
        breath.setActive(true);
        QCOMPARE(breath.state(), QStringLiteral("animating"));
    }

    void stillUnderReducedMotion()
    {
        MotionEnvironment env(nullptr);
        env.setReduced(true);
        RiWebBreath breath(env);
        QVERIFY(breath.still());
        QCOMPARE(breath.state(), QStringLiteral("still"));
        QCOMPARE(breath.breath(), kRiStillBreath);
        QSignalSpy changes(&breath, &RiWebBreath::breathChanged);
        // The gate's return does not start a still breath.
        env.setForeground(false);
        env.setForeground(true);
        breath.restartGatedAnimations();
        QVERIFY(!breath.ticking());
        breath.setControllerValue(1.0);
        QTest::qWait(60);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(breath.breath(), kRiStillBreath);

        env.setReduced(false);
        QVERIFY(!breath.still());
        QCOMPARE(breath.state(), QStringLiteral("animating"));
        env.setReduced(true);
        QCOMPARE(breath.state(), QStringLiteral("still"));
        QVERIFY(!breath.ticking());
    }

    // A breath placed by hand is what the painter reads; held, it stays.
    void controllerValueByHand()
    {
        MotionEnvironment env(nullptr);
        env.setForeground(false);
        RiWebBreath breath(env);
        QCOMPARE(breath.state(), QStringLiteral("held"));
        breath.setControllerValue(1.0);
        QCOMPARE(breath.breath(), 1.0);
        breath.setControllerValue(0.0);
        QCOMPARE(breath.breath(), 0.15);
        breath.setControllerValue(qQNaN());
        QCOMPARE(breath.controllerValue(), riWebBreathStillT());
        QVERIFY(!breath.ticking());
    }

    void diagnosticsReporter()
    {
        MotionEnvironment env(nullptr);
        auto older = std::make_unique<RiWebBreath>(env);
        QCOMPARE(breathField(), QStringLiteral("animating"));
        env.setForeground(false);
        QCOMPARE(breathField(), QStringLiteral("held"));

        MotionEnvironment reduced(nullptr);
        reduced.setReduced(true);
        auto newer = std::make_unique<RiWebBreath>(reduced);
        QCOMPARE(breathField(), QStringLiteral("still"));
        // The older one going keeps the newer reporter.
        older.reset();
        QCOMPARE(breathField(), QStringLiteral("still"));
        newer.reset();
        QCOMPARE(breathField(), QStringLiteral("none"));
    }
};

QTEST_MAIN(TestRiWebBreath)
#include "tst_ri_web_breath.moc"
