// Reduced motion comes from the platform: read at start, again when the
// window regains focus, and followed by the motion environment.
#include "native/reduced_motion.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/reduced_motion_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <atomic>

using namespace quorvalis;

class TestReducedMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsThePlatformValue()
    {
        MotionEnvironment motion(nullptr);
        // Atomic because the test thread changes it while the watcher may be reading it on another
        // thread.
        std::atomic<int> platform { 1 }; // 1 disabled, 0 enabled, -1 not reported
        ReducedMotionWatcher watcher(motion, [&platform]() -> std::optional<bool> {
            const int v = platform.load();
            return v < 0 ? std::nullopt : std::optional<bool>(v == 1);
        });
        // Building the watcher reads nothing into the environment; the platform's 1 shows only
        // after start().
        QVERIFY(!motion.reduced());
        watcher.start();
        QTRY_VERIFY(motion.reduced());
        QVERIFY(!motion.animate());

        platform = 0;
        watcher.refresh();
        QTRY_VERIFY(!motion.reduced());

        // Not reported: animations stay on.
        platform = 1;
        // Goes back to reduced first, so that the switch to -1 below has a visible change to make.
        watcher.refresh();
        QTRY_VERIFY(motion.reduced());
        platform = -1;
        watcher.refresh();
        QTRY_VERIFY(!motion.reduced());
    }

    void rereadsWhenTheWindowRegainsFocus()
    {
        MotionEnvironment motion(nullptr);
        std::atomic<bool> disabled { false };
        ReducedMotionWatcher watcher(motion, [&disabled]() -> std::optional<bool> { return disabled.load(); });
        QWindow window;
        watcher.watchWindow(&window);
        watcher.start();
        QSignalSpy applied(&watcher, &ReducedMotionWatcher::applied);
        // Waits for the first answer, false, before the flag flips. Otherwise the read at start
        // could already see true, and the test would pass without any reread on focus.
        QTRY_COMPARE(applied.count(), 1);
        disabled = true;
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(motion.reduced());
        // One read from start() and at least one from the activation; a platform may report focus
        // more than once, so the count is a lower bound.
        QVERIFY(watcher.readCount() >= 2);
    }

    void anOlderAnswerArrivingLateIsDropped()
    {
        MotionEnvironment motion(nullptr);
        std::atomic<int> calls { 0 };
        ReducedMotionWatcher watcher(motion, [&calls]() -> std::optional<bool> {
            // The first read is slow and says "disabled"; the second is quick
            // and says "enabled".
            if (calls.fetch_add(1) == 0) {
                QThread::msleep(150);
                return true;
            }
            return false;
        });
        watcher.refresh();
        // Gives the first read time to take call number 0. If the second got there first, the slow
        // and quick answers would swap places.
        QThread::msleep(20);
        watcher.refresh();
        QSignalSpy applied(&watcher, &ReducedMotionWatcher::applied);
        // Outlasts the 150 ms sleep, so the slow answer has come back by the time of the check.
        // Had it been applied, the count would be 2 and motion would be reduced.
        QTest::qWait(300);
        QCOMPARE(applied.count(), 1);
        QVERIFY(!motion.reduced());
    }

    void gnomeAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("expected"); // 1 disabled, 0 enabled, -1 none
        QTest::addRow("animations on") << "true\n" << 0;
        // The sense flips here: the setting says whether animations are enabled, the result
        // whether they are disabled, so "false" gives 1.
        QTest::addRow("animations off") << "false\n" << 1;
        QTest::addRow("padded") << "  false \r\n" << 1;
        QTest::addRow("empty") << "" << -1;
        QTest::addRow("no such key") << "No such key “enable-animations”\n" << -1;
        // Surrounding whitespace is ignored but quotes are not, so this counts as no answer rather
        // than as false.
        QTest::addRow("quoted") << "'false'" << -1;
    }

    void gnomeAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(int, expected);
        const std::optional<bool> got = native::animationsDisabledFromGnomeAnswer(answer.toStdString());
        // Folds the optional into one number: true gives 1, false gives 0, and no value gives -1.
        QCOMPARE(got ? int(*got) : -1, expected);
    }
};

QTEST_MAIN(TestReducedMotion)
#include "tst_reduced_motion.moc"
