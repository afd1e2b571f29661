// The settings kit's rules: how long an outcome stays on the result line,
// when a field shakes, and that the standard confirmation never answers
// anything but true or false.

#include "presentation/widgets/settings/field_shake_rule.h"
#include "presentation/widgets/settings/result_line_controller.h"
#include "presentation/widgets/settings/settings_confirm.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// One step of a result line script: at `atMs` (from the start) show a
// text, dispose, or only look at the line.
struct Step
{
    // Times count from the start of the script and must not go down, because the runner advances
    // the clock by the difference to the previous step: 0, 1999, 2000 become advances of 0, 1999
    // and 1 ms.
    int atMs;
    enum Kind { show, dispose, look } kind;
    QString text;
    // What the line holds after the step.
    QString expected;
};

} // namespace

// This stays outside the unnamed namespace because the macro specialises a Qt template. It lets a
// whole script travel as one column of the test data.
Q_DECLARE_METATYPE(QList<Step>)

class TestSettingsKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultLineKeepsEachTextForTwoSeconds_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("a text clears after 2 s") << QList<Step> {
            { 0, Step::show, "Saved", "Saved" },
            { 1999, Step::look, {}, "Saved" },
            { 2000, Step::look, {}, {} },
        };
        // The second text moves the end from 2000 to 1500 + 2000 = 3500 ms. The look at 2000
        // catches a first timer that was left running and would wipe the second text early.
        QTest::newRow("a second text 1.5 s later stays 2 s after it") << QList<Step> {
            { 0, Step::show, "First", "First" },
            { 1500, Step::show, "Second", "Second" },
            { 2000, Step::look, {}, "Second" },
            { 3499, Step::look, {}, "Second" },
            { 3500, Step::look, {}, {} },
        };
        // Equal text must still count as a new outcome. A controller that returned early on an
        // unchanged text would clear at 2000 and fail the look at 3000.
        QTest::newRow("the same text again restarts the 2 s") << QList<Step> {
            { 0, Step::show, "Reset", "Reset" },
            { 1500, Step::show, "Reset", "Reset" },
            { 3000, Step::look, {}, "Reset" },
            { 3500, Step::look, {}, {} },
        };
        // Disposal freezes the line instead of clearing it: "Saved" would have ended at 2000 ms
        // but is still there at 5000, and the later show is ignored.
        QTest::newRow("after dispose nothing fires and nothing shows") << QList<Step> {
            { 0, Step::show, "Saved", "Saved" },
            { 500, Step::dispose, {}, "Saved" },
            { 5000, Step::look, {}, "Saved" },
            { 5001, Step::show, "Later", "Saved" },
        };
    }

    void resultLineKeepsEachTextForTwoSeconds()
    {
        QFETCH(QList<Step>, steps);
        ManualClock clock;
        ResultLineController line(clock);
        int now = 0;
        for (const Step &step : steps) {
            // The clock moves before the step acts, so a text whose time ends exactly at this step
            // is already gone when the line is read.
            clock.advance(std::chrono::milliseconds(step.atMs - now));
            now = step.atMs;
            switch (step.kind) {
            case Step::show:
                line.show(step.text);
                break;
            case Step::dispose:
                line.dispose();
                break;
            case Step::look:
                break;
            }
            // One row runs many steps, so the message carries the script time and the text found;
            // a plain compare would not tell which step failed.
            QVERIFY2(
                line.text() == step.expected, qPrintable(QStringLiteral("at %1 ms: \"%2\"").arg(now).arg(line.text())));
            QCOMPARE(line.shown(), !step.expected.isEmpty());
        }
        // This runs after the show at 5001 ms, so it proves two things: disposal cancelled the
        // pending timer, and the refused show started no new one.
        if (line.isDisposed())
            QCOMPARE(clock.activeTimerCount(), 0);
    }

    void resultLineColoursErrorsRedAndAnnouncesBothChanges()
    {
        ManualClock clock;
        ResultLineController line(clock);
        QCOMPARE(line.color(), ResultLineController::kMutedColor);
        QSignalSpy changes(&line, &ResultLineController::changed);
        // The second argument marks an error. The next show leaves it out and must bring the muted
        // colour back, so the error state may not stick to the line.
        line.show(QStringLiteral("The setting was not saved."), true);
        QCOMPARE(line.color(), QColor::fromRgba(0xFFFF4D4D));
        line.show(QStringLiteral("Saved"));
        QCOMPARE(line.color(), QColor::fromRgba(0xFF8FA6C4));
        clock.advance(2s);
        // Three signals: one for each show and one when the text ends after 2 s. Text and colour
        // change together under a single signal.
        QCOMPARE(changes.count(), 3);
        QVERIFY(!line.shown());
    }

    void fieldShakesOnlyForANewNonEmptyError_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("shakes");
        QTest::newRow("A then B shakes twice") << QString() << QStringList { "A", "B" } << 2;
        // Clearing forgets the last error, so the same text counts as new afterwards: 1 for "A", 0
        // for the empty text, 1 for "A" again.
        QTest::newRow("A, cleared, A again shakes again") << QString() << QStringList { "A", "", "A" } << 2;
        QTest::newRow("clearing never shakes") << QStringLiteral("A") << QStringList { "" } << 0;
        // The error given at construction is the baseline, so repeating it any number of times
        // adds nothing to the count.
        QTest::newRow("the same error rebuilt does not shake") << QStringLiteral("A") << QStringList { "A", "A" } << 0;
        QTest::newRow("built with an error, then a new one") << QStringLiteral("A") << QStringList { "B" } << 1;
    }

    void fieldShakesOnlyForANewNonEmptyError()
    {
        QFETCH(QString, initial);
        QFETCH(QStringList, errors);
        QFETCH(int, shakes);
        SettingsFieldShake rule(initial);
        for (const QString &error : errors)
            rule.setError(error);
        QCOMPARE(rule.count(), shakes);
    }

    void aFieldBuiltByQmlWithAnErrorDoesNotShake()
    {
        // QML sets the first error while it builds the field.
        SettingsFieldShake rule;
        // QML calls classBegin before it sets properties and componentComplete after them. An
        // error set in between becomes the baseline without a shake; the first different one after
        // it counts.
        rule.classBegin();
        rule.setError(QStringLiteral("Too long"));
        rule.componentComplete();
        QCOMPARE(rule.count(), 0);
        rule.setError(QStringLiteral("Too short"));
        QCOMPARE(rule.count(), 1);
    }

    void theConfirmationWithoutADialogHostAnswersFalse()
    {
        // The spy can only connect once show has returned, so the answer has to arrive later
        // through the event loop. An answer emitted inside show would be missed and the wait below
        // would time out.
        DialogResult *answer = SettingsConfirm::instance().show(QStringLiteral("Restart?"), QStringLiteral("Body"));
        QSignalSpy resolved(answer, &DialogResult::resolved);
        QTRY_COMPARE(resolved.count(), 1);
        QCOMPARE(resolved.first().first(), QVariant(false));
    }
};

QTEST_GUILESS_MAIN(TestSettingsKit)
#include "tst_settings_kit.moc"
