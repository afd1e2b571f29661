// The coach health chip's states and the voice warm-up progress read from
// the watcher-status reply.

#include "core/services/coach/supervision/coach_health.h"
#include "core/services/coach/supervision/coach_recovery_supervisor.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

// Checks the coach chip in three layers: warm-up progress parsed from JSON, the pure mapping from
// lifecycle and cause to a chip view, and the live chip model over a real supervisor. The first
// two run from data rows and keep no state. In the last, events enter at the supervisor, the
// shared notifier holds the lifecycle, and the chip's text and Retry offer are read after each
// step, so the order of the calls matters.
class TstCoachHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty progress text means that the reply must be refused; the other rows must parse,
    // active or not.
    void warmupFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("active");
        QTest::addRow("active") << QByteArray(R"({"state":"synthesising","done":3,"total":10})")
                                << "VoiceWarmupProgress(synthesising, 3/10)" << true;
        // Done is capped at the total, 12 of 10 becoming 10 of 10, and with nothing left the
        // warm-up is no longer active.
        QTest::addRow("done capped") << QByteArray(R"({"state":"loading","done":12,"total":10})")
                                     << "VoiceWarmupProgress(loading, 10/10)" << false;
        // Open work is not enough to be active: 3 of 10 is unfinished, but the state is not one of
        // the warm-up states.
        QTest::addRow("not a warm-up state")
            << QByteArray(R"({"state":"ready","done":3,"total":10})") << "VoiceWarmupProgress(ready, 3/10)" << false;
        QTest::addRow("nothing to do") << QByteArray(R"({"state":"waiting","done":0,"total":0})")
                                       << "VoiceWarmupProgress(waiting, 0/0)" << false;
        // Counts must be whole, non-negative JSON numbers. A bad one refuses the whole reply
        // instead of being converted or set to zero.
        QTest::addRow("done as text") << QByteArray(R"({"state":"waiting","done":"3","total":10})") << "" << false;
        QTest::addRow("fraction") << QByteArray(R"({"state":"waiting","done":1.5,"total":10})") << "" << false;
        QTest::addRow("negative") << QByteArray(R"({"state":"waiting","done":-1,"total":10})") << "" << false;
        // This is the largest unsigned 64-bit value, too big for a signed 64-bit integer.
        QTest::addRow("huge") << QByteArray(R"({"state":"waiting","done":1,"total":18446744073709551615})") << ""
                              << false;
        QTest::addRow("state missing") << QByteArray(R"({"done":1,"total":10})") << "" << false;
        QTest::addRow("list") << QByteArray(R"([1,2])") << "" << false;
        QTest::addRow("null") << QByteArray("null") << "" << false;
    }
    void warmupFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, progress);
        QFETCH(bool, active);
        // The parse result is dereferenced unchecked, so every row must be valid JSON. The null
        // row is a parsed JSON null, not a failed parse.
        const std::optional<VoiceWarmupProgress> read = VoiceWarmupProgress::fromJson(*parseJson(json));
        // A refused reply becomes a null QString, which compares equal to the empty text in the
        // row.
        QCOMPARE(read ? read->toString() : QString(), progress);
        QCOMPARE(read && read->isActive(), active);
    }

    void warmupTexts()
    {
        const VoiceWarmupProgress progress { QStringLiteral("loading"), 4, 9 };
        QCOMPARE(progress.label(), QStringLiteral("Preparing voice lines 4/9"));
        QCOMPARE(progress.tooltip(),
            QStringLiteral("Coach connected. Preparing voice lines in the background (4 of 9). Coaching works now; any "
                           "line that is not ready yet is prepared when it is needed."));
        QVERIFY(progress == (VoiceWarmupProgress { QStringLiteral("loading"), 4, 9 }));
        QVERIFY(!(progress == (VoiceWarmupProgress { QStringLiteral("loading"), 5, 9 })));
    }

    // Lifecycle and cause travel as plain integers, so the two enums need no metatype declaration.
    void chipByLifecycle_data()
    {
        QTest::addColumn<int>("lifecycle");
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<bool>("showReconnecting");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("retry");
        // Stands for having no cause; the test turns a negative number into an empty optional
        // before the call.
        const int none = -1;
        using L = CoachLifecycle;
        using C = CoachRecoveryCause;
        QTest::addRow("hung") << int(L::reconnecting) << int(C::hung) << false << true
                              << "Coach not responding — restarting…" << false;
        QTest::addRow("crashed") << int(L::reconnecting) << int(C::crashed) << false << true
                                 << "Coach stopped — restarting…" << false;
        // An unknown cause shares the wording for a crash.
        QTest::addRow("no cause") << int(L::reconnecting) << none << false << true << "Coach stopped — restarting…"
                                  << false;
        // These three causes share one general label, and each row takes its name from the cause.
        for (const C cause : { C::wontStart, C::wontLaunch, C::pluginLoop })
            QTest::addRow("%s", qPrintable(coachRecoveryCauseName(cause)))
                << int(L::reconnecting) << int(cause) << false << true << "Coach restarting…" << false;
        // With showReconnecting off, a restart in progress shows nothing, even for a cause that
        // has its own label.
        QTest::addRow("reconnecting in the app bar")
            << int(L::reconnecting) << int(C::hung) << false << false << "" << false;
        QTest::addRow("paused after a ready")
            << int(L::degraded) << int(C::crashed) << true << false << "Coach unavailable" << true;
        QTest::addRow("never started") << int(L::degraded) << int(C::wontLaunch) << false << false
                                       << "Coach unavailable" << false;
        // Both flags are set here, to show that neither brings up a chip in these lifecycles.
        for (const L lifecycle : { L::starting, L::ready, L::stopped })
            QTest::addRow("%s", qPrintable(coachLifecycleName(lifecycle)))
                << int(lifecycle) << none << true << true << "" << false;
    }
    void chipByLifecycle()
    {
        QFETCH(int, lifecycle);
        QFETCH(int, cause);
        QFETCH(bool, canRetry);
        QFETCH(bool, showReconnecting);
        QFETCH(QString, label);
        QFETCH(bool, retry);
        const CoachHealthView view = coachHealthView(CoachLifecycle(lifecycle),
            cause < 0 ? std::nullopt : std::optional(CoachRecoveryCause(cause)), canRetry, showReconnecting);
        QCOMPARE(view.label, label);
        QCOMPARE(view.retryOffered, retry);
        // Ties the chip to its label in both directions: no chip without a label, and no label
        // without a chip.
        QCOMPARE(view.chip == CoachHealthChip::none, label.isEmpty());
        if (retry)
            QCOMPARE(view.tooltip,
                QStringLiteral("The coach kept stopping, so automatic restart is paused. Click Retry, or restart "
                               "Quorvalis."));
        else if (view.chip == CoachHealthChip::unavailable)
            QCOMPARE(view.tooltip, QStringLiteral("The coach could not be started. Restart Quorvalis to try again."));
    }

    // The app bar's chip over a real supervisor: no Retry before the first
    // ready; after one, Retry, which hides the chip again.
    void appBarChipFollowsRecovery()
    {
        // The supervisor and the chip refer to these locals, which are declared first and so are
        // destroyed last.
        test::ManualClock clock;
        CoachLifecycleNotifier notifier;
        bool alive = false;
        int relaunches = 0;
        CoachRecoverySupervisor::Collaborators c;
        c.notifier = &notifier;
        c.clock = &clock;
        c.isProcessAlive = [&] { return alive; };
        // The coroutine counts and ends without waiting on anything, so the count can be read
        // directly after a retry.
        c.relaunch = [&]() -> QCoro::Task<> {
            ++relaunches;
            co_return;
        };
        CoachRecoverySupervisor supervisor(std::move(c));
        CoachHealthIndicatorModel chip(
            notifier, [&] { return supervisor.canRetry(); }, [&] { supervisor.retry(); }, false);
        // The spy is attached before the first event, so the count at the end covers every step.
        QSignalSpy changes(&chip, &CoachHealthIndicatorModel::changed);

        supervisor.onPluginRestartSuppressed();
        QCOMPARE(chip.chipName(), QStringLiteral("unavailable"));
        QVERIFY(!chip.retryOffered());
        // Calling retry while it is not offered must have no effect, so hiding the button is not
        // the only guard.
        chip.retry();
        QCOMPARE(relaunches, 0);

        supervisor.onSpawned();
        QCOMPARE(chip.chipName(), QStringLiteral("none"));
        supervisor.onReady();
        // The same event as at the start, but a ready has been seen in between, and now Retry is
        // offered.
        supervisor.onPluginRestartSuppressed();
        QCOMPARE(chip.label(), QStringLiteral("Coach unavailable"));
        QVERIFY(chip.retryOffered());
        chip.retry();
        QCOMPARE(relaunches, 1);
        QCOMPARE(notifier.value(), CoachLifecycle::reconnecting);
        // The lifecycle is reconnecting, yet the chip is hidden, because the model was built with
        // false as its last argument.
        QCOMPARE(chip.chipName(), QStringLiteral("none"));
        // The four changes are chip shown, hidden on spawn, shown again and hidden on retry.
        // Becoming ready changes nothing visible and must not signal.
        QCOMPARE(changes.count(), 4);
    }
};

QTEST_GUILESS_MAIN(TstCoachHealth)
#include "tst_coach_health.moc"
