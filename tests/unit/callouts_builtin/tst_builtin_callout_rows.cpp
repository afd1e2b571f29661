// What the built-in callout rows show for a rule and its override: the tags
// in their order per row kind, fire lists moved with the callout, the meta
// lines, the smart sentence, the event moment, and which controls a row
// offers.

#include "presentation/screens/coach_callouts/builtin/builtin_callout_rows.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Leaves thresholdEditable and durationEditable alone, so a test that needs them sets them itself,
// as smartMeta does for the threshold.
CatalogRule rule(const QString &type, const QString &id = QStringLiteral("first_wave"))
{
    CatalogRule r;
    r.id = id;
    r.role = QStringLiteral("Carry");
    r.text = QStringLiteral("Pull the wave");
    r.trigger.type = type;
    r.timeEditable = r.enabledEditable = r.textEditable = true;
    return r;
}

// Compares only wording and order; the amber and info flags are checked on the tags themselves.
QStringList labels(const BuiltinRowView &v)
{
    QStringList out;
    for (const CalloutRowTag &t : v.tags)
        out << t.label;
    return out;
}

// An empty optional means the field is not overridden, which differs from an explicit false for
// enabled. The threshold has no parameter here, so smartMeta fills it directly.
BuiltinOverride with(std::optional<qint64> at, std::optional<bool> enabled = std::nullopt,
    std::optional<QString> text = std::nullopt)
{
    BuiltinOverride o;
    o.atTimeSeconds = at;
    o.enabled = enabled;
    o.text = text;
    return o;
}

} // namespace

// Lets QTest carry the optional through a data column and back out with QFETCH; smartSentence_data
// needs it for the row with no fact.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestBuiltinCalloutRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timedTags()
    {
        CatalogRule r = rule(QStringLiteral("time"));
        r.trigger.atTimeSeconds = 300;
        r.trigger.repeatIntervalSeconds = 120;
        // The override moves the callout from 300 to 330, so each fire time moves by 30 seconds:
        // 300, 400 and 500 become 5:30, 7:10 and 8:50. The last two of the five are cut to an
        // ellipsis.
        r.trigger.fireTimes = QList<qint64> { 300, 400, 500, 600, 700 };
        BuiltinRowInputs in { r, with(330, std::nullopt, QStringLiteral("Go")), true, false, true, {} };
        BuiltinRowView v = timedRowView(in);
        QCOMPARE(labels(v),
            (QStringList { "Unsaved", "Repeats 2:00", "5 times \u00B7 5:30, 7:10, 8:50\u2026", "Reworded" }));
        QVERIFY(v.tags.first().amber);
        QCOMPARE(v.meta, QStringLiteral(" \u00B7 default 5:00"));
        QCOMPARE(v.words, QStringLiteral("Go"));

        // Saved, it is "Customised" and no longer "Unsaved".
        in.pending = false;
        v = timedRowView(in);
        QCOMPARE(labels(v).last(), QStringLiteral("Customised"));
        QVERIFY(!labels(v).contains(QStringLiteral("Unsaved")));

        // A fire time moved below the horn shows 0:00; three times, no "…".
        r.trigger.fireTimes = QList<qint64> { 10, 320, 330 };
        r.trigger.repeatIntervalSeconds.reset();
        // The shift is 270 - 300 = -30: 10 would become -20 and is held at 0:00, 320 becomes 4:50
        // and 330 becomes 5:00.
        QCOMPARE(calloutFireTimesTag(r.trigger, with(270)), QStringLiteral("3 times \u00B7 0:00, 4:50, 5:00"));
        // A huge time, 2^62, must still yield the tag; only its ten-character prefix is compared,
        // so the times after it are left open.
        QCOMPARE(calloutFireTimesTag(r.trigger, with(qint64(1) << 62)).left(10), QStringLiteral("3 times \u00B7 "));
    }

    // An override that holds only enabled = false is enough to make the row modified. Being
    // pending, it shows "Unsaved", and no tag says that the callout is off.
    void timedOffAndCountdown()
    {
        CatalogRule r = rule(QStringLiteral("time"));
        r.trigger.atTimeSeconds = -30;
        r.trigger.countdown = true;
        const BuiltinRowView v = timedRowView({ r, with(std::nullopt, false), true, false, false, {} });
        QVERIFY(!v.on);
        QVERIFY(v.modified);
        QCOMPARE(labels(v), (QStringList { "Unsaved", "Countdown" }));
        QCOMPARE(v.meta, QStringLiteral(" \u00B7 spoken during the pre-horn countdown"));
        QVERIFY(!v.showEdit);
    }

    void stepper_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<QString>("shown");

        // Minus is off at 10 seconds and on at 15, so these two rows enclose its lower limit. The
        // saving row sits at 10:00, far from that edge, so there the save alone turns both buttons
        // off.
        QTest::newRow("0:10") << qint64(10) << false << false << true << QStringLiteral("0:10");
        QTest::newRow("0:15") << qint64(15) << false << true << true << QStringLiteral("0:15");
        QTest::newRow("saving") << qint64(600) << true << false << false << QStringLiteral("10:00");
    }
    void stepper()
    {
        QFETCH(qint64, time);
        QFETCH(bool, saving);
        QFETCH(bool, minus);
        QFETCH(bool, plus);
        QFETCH(QString, shown);
        CatalogRule r = rule(QStringLiteral("time"));
        r.trigger.atTimeSeconds = time;
        const BuiltinRowView v = timedRowView({ r, std::nullopt, false, saving, true, {} });
        QCOMPARE(v.minusEnabled, minus);
        QCOMPARE(v.plusEnabled, plus);
        QCOMPARE(v.controlsEnabled, !saving);
        QCOMPARE(v.stepperValue, shown);
    }

    // Reset follows the override and not the editable flags: the same locked rule gains it once a
    // 60-second override exists.
    void nothingEditable()
    {
        CatalogRule r = rule(QStringLiteral("time"));
        r.timeEditable = r.enabledEditable = r.textEditable = false;
        BuiltinRowView v = timedRowView({ r, std::nullopt, false, false, false, {} });
        QVERIFY(!v.showEdit && !v.showStepper && !v.showSwitch && !v.showReset);
        v = timedRowView({ r, with(60), false, false, false, {} });
        QVERIFY(v.showReset && !v.showEdit && !v.showStepper && !v.showSwitch);
    }

    // The fact loses its part up to the dot and its underscores become spaces, so hero.health_pct
    // reads "health pct", but player.gold has its own wording. gt and gte share "goes over", and a
    // missing fact reads "value".
    void smartSentence_data()
    {
        QTest::addColumn<std::optional<QString>>("fact");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("lead");

        QTest::newRow("health") << std::optional<QString>(QStringLiteral("hero.health_pct")) << QStringLiteral("lt")
                                << QStringLiteral("Speaks when health pct drops below");
        QTest::newRow("gold") << std::optional<QString>(QStringLiteral("player.gold")) << QStringLiteral("gte")
                              << QStringLiteral("Speaks when unspent gold goes over");
        QTest::newRow("no dot") << std::optional<QString>(QStringLiteral("net_worth")) << QStringLiteral("eq")
                                << QStringLiteral("Speaks when net worth is");
        QTest::newRow("no fact") << std::optional<QString>() << QStringLiteral("gt")
                                 << QStringLiteral("Speaks when value goes over");
    }
    void smartSentence()
    {
        QFETCH(std::optional<QString>, fact);
        QFETCH(QString, op);
        QFETCH(QString, lead);
        CatalogRule r = rule(QStringLiteral("condition"));
        r.trigger.fact = fact;
        r.trigger.op = op;
        QCOMPARE(smartRowView({ r, std::nullopt, false, false, false, {} }).sentenceLead, lead);
    }

    void smartMeta()
    {
        CatalogRule r = rule(QStringLiteral("condition"));
        r.trigger.value = 800;
        r.trigger.durationSeconds = 10;
        r.trigger.notBeforeSeconds = 600;
        r.trigger.rearmSeconds = 300;
        r.thresholdEditable = true;
        BuiltinOverride value;
        // Overriding 800 with 1200 shows 1200 as the threshold and moves 800 to the default part
        // of the meta line, beside the rule's own 10-second hold. The 600 and 300 seconds read as
        // 10:00 and 5:00.
        value.value = 1200;
        BuiltinRowView v = smartRowView({ r, value, false, false, true, {} });
        QCOMPARE(v.meta, QStringLiteral(" \u00B7 from 10:00 \u00B7 at most every 5:00 \u00B7 default 800 for 0:10"));
        QCOMPARE(v.thresholdText, QStringLiteral("1200"));
        QVERIFY(v.thresholdEditable && !v.holdEditable);
        QCOMPARE(v.holdText, QStringLiteral("0:10"));
        QCOMPARE(labels(v), (QStringList { "Condition", "Customised" }));

        // Only the words changed: no default part.
        v = smartRowView({ r, with(std::nullopt, std::nullopt, QStringLiteral("Spend it")), false, false, true, {} });
        QCOMPARE(v.meta, QStringLiteral(" \u00B7 from 10:00 \u00B7 at most every 5:00"));
        QCOMPARE(labels(v), (QStringList { "Condition", "Reworded", "Customised" }));
    }

    // The saved override both mutes and rewords, and the order of the resulting tags is fixed
    // here. "Customised" is not among them, unlike on the saved timed and smart rows above. The
    // last input, "Carry only", comes out as the final tag.
    void eventTags()
    {
        CatalogRule r = rule(QStringLiteral("event"), QStringLiteral("roshan_spawn_imminent"));
        BuiltinRowView v
            = eventRowView({ r, with(std::nullopt, false, QStringLiteral("Rosh")), false, false, true, "Carry only" });
        QCOMPARE(labels(v),
            (QStringList { "Plays about eight minutes after Roshan dies.", "On event", "Reworded", "Muted",
                "Carry only" }));
        QVERIFY(v.tags.first().info);
        // While staged it is "Unsaved", not "Muted".
        v = eventRowView({ r, with(std::nullopt, false), true, false, true, {} });
        QCOMPARE(labels(v), (QStringList { "Plays about eight minutes after Roshan dies.", "On event", "Unsaved" }));
        // An id with no wording of its own gets a general phrase, so an unfamiliar event still
        // shows something.
        QCOMPARE(calloutEventMoment(QStringLiteral("something_new")), QStringLiteral("when the moment happens in game"));
    }
};

// The row builders are called directly, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestBuiltinCalloutRows)
#include "tst_builtin_callout_rows.moc"
