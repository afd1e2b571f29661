// The monitor's number texts and the plain-text report a user pastes into
// a support conversation: the report of a full snapshot against its golden
// file, and the rules a golden file cannot show on its own.

#include "core/services/performance/perf_format.h"
#include "core/services/performance/perf_text_report.h"
#include "perf_snapshot_fixture.h"

#include <QFile>
#include <QTest>

using namespace quorvalis;

namespace {

// A file that cannot be opened reads as an empty text, just like an empty file, so the caller has
// to test for emptiness before it compares.
QString golden(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_FIXTURES_DIR "/perf/") + name);
    // Opened without text mode, so line ends arrive as they are stored: a golden file with CRLF
    // would differ from the report on its lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Empty parts are kept. A text that ends in a newline therefore gives a last empty entry, and
// section() relies on the empty lines to find where a section stops.
QStringList linesOf(const QString &text)
{
    return text.split(u'\n');
}

// The lines of one section, from its heading to the empty line after it.
QStringList section(const QString &text, const QString &heading)
{
    // The heading matches as a prefix, so "SUBPROCESSES" also finds "SUBPROCESSES (children of
    // this app)". It becomes entry 0 and the body starts at entry 1. A missing heading gives an
    // empty list, where value(n) is an empty string and the comparison fails without an
    // out-of-range access.
    const QStringList lines = linesOf(text);
    QStringList out;
    bool inside = false;
    for (const QString &line : lines) {
        if (line.startsWith(heading))
            inside = true;
        else if (inside && line.isEmpty())
            break;
        if (inside)
            out << line;
    }
    return out;
}

} // namespace

// Qt Test calls each slot as its own test and feeds it from the slot of the same name ending in
// _data, if there is one. Tests that change a snapshot start from their own copy of the fixture,
// so none depends on another having run.
class TestPerfTextReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void durations_data();
    void durations();
    void numberTexts_data();
    void numberTexts();
    void fullReportMatchesItsGoldenFile();
    void optionalPartsAreLeftOutWhole();
    void eventsAreTheFortyNewestNewestFirst();
    void phaseWithoutWallTimeHasNoFpsOrShare();
    void longValuesPushTheLineRightUncut();
};

// The rows sit on both sides of each change of unit. Values are cut, not rounded: 59'999 ms stays
// "59s". From one hour on the seconds are dropped, and hours are not turned into days: 90'061'000
// ms is 25 h 1 min 1 s and reads "25h01m".
void TestPerfTextReport::durations_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-5) << "-5ms";
    QTest::newRow("zero") << qint64(0) << "0ms";
    QTest::newRow("999") << qint64(999) << "999ms";
    QTest::newRow("1000") << qint64(1000) << "1s";
    QTest::newRow("59999") << qint64(59'999) << "59s";
    QTest::newRow("60000") << qint64(60'000) << "1m00s";
    QTest::newRow("65000") << qint64(65'000) << "1m05s";
    QTest::newRow("3599999") << qint64(3'599'999) << "59m59s";
    QTest::newRow("3600000") << qint64(3'600'000) << "1h00m";
    QTest::newRow("4020000") << qint64(4'020'000) << "1h07m";
    QTest::newRow("a day and more") << qint64(90'061'000) << "25h01m";
}

void TestPerfTextReport::durations()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(fmtDuration(ms), text);
}

// The formatters run here, while the table is built, so that functions with different arguments
// can share one test that compares two strings.
void TestPerfTextReport::numberTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ms whole") << fmtMs(12) << "12.0";
    QTest::newRow("ms rounds") << fmtMs(16.66) << "16.7";
    QTest::newRow("ms negative") << fmtMs(-3.26) << "-3.3";
    QTest::newRow("mb rounds up") << fmtMb(1499.6) << "1500";
    QTest::newRow("mb no grouping") << fmtMb(123456.4) << "123456";
    // An absent percentage is a dash without a percent sign, whatever number of decimals is asked
    // for. It must stay distinct from a measured zero, which reads "0.0%".
    QTest::newRow("pct absent") << fmtPctValue(std::nullopt) << "—";
    QTest::newRow("pct absent, 0 decimals") << fmtPctValue(std::nullopt, 0) << "—";
    QTest::newRow("pct absent, 3 decimals") << fmtPctValue(std::nullopt, 3) << "—";
    QTest::newRow("pct one decimal") << fmtPctValue(3.46) << "3.5%";
    QTest::newRow("pct no decimals") << fmtPctValue(12.4, 0) << "12%";
    QTest::newRow("pct zero") << fmtPctValue(0.0) << "0.0%";
    // Unlike fmtPctValue, this one takes a fraction and multiplies it by 100: 0.125 becomes
    // "12.5%".
    QTest::newRow("ratio zero") << fmtRatio(0) << "0.0%";
    QTest::newRow("ratio one") << fmtRatio(1) << "100.0%";
    QTest::newRow("ratio eighth") << fmtRatio(0.125) << "12.5%";
}

void TestPerfTextReport::numberTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestPerfTextReport::fullReportMatchesItsGoldenFile()
{
    const QString expected = golden(QStringLiteral("perf_text_report.txt"));
    QVERIFY2(!expected.isEmpty(), "golden file missing");
    const QString actual = toText(test::fixtureSnapshot());
    if (actual != expected) {
        const QStringList a = linesOf(actual);
        const QStringList e = linesOf(expected);
        for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
            const QString got = a.value(i, QStringLiteral("<none>"));
            const QString want = e.value(i, QStringLiteral("<none>"));
            // The two texts go into a single arg() call, which fills %2 and %3 in one pass. With
            // chained calls, a percent sign and digit inside the first text could be taken for a
            // placeholder.
            QVERIFY2(got == want, qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(got, want)));
        }
    }
    QVERIFY(actual.endsWith(QStringLiteral("\n")));
    QVERIFY(!actual.endsWith(QStringLiteral("\n\n")));
}

// Starts from the full snapshot and empties it piece by piece. STARTUP and ALERTS vanish with
// their headings, while the subprocess, route, operation and event sections keep theirs and say
// that there is nothing to show.
void TestPerfTextReport::optionalPartsAreLeftOutWhole()
{
    PerfSnapshot s = test::fixtureSnapshot();
    s.cpuPct.reset();
    s.marks.clear();
    s.alerts.clear();
    s.events.clear();
    s.processes.clear();
    s.routes.clear();
    s.operations.clear();
    s.coachLive = false;
    s.coachVersion.reset();
    s.hibernating = true;
    const QString text = toText(s);
    // Without a CPU figure the line begins at rss, with no dash in its place.
    QCOMPARE(section(text, QStringLiteral("RESOURCES")).value(1), QStringLiteral("  rss 412 MB  max 499 MB"));
    QVERIFY(!text.contains(QStringLiteral("STARTUP")));
    QVERIFY(!text.contains(QStringLiteral("ALERTS")));
    QVERIFY(text.contains(QStringLiteral("  phase: focused (hibernating)  route: /game-analysis\n")));
    QCOMPARE(section(text, QStringLiteral("SUBPROCESSES")),
        QStringList({ "SUBPROCESSES (children of this app)", "  (none observed)" }));
    QCOMPARE(section(text, QStringLiteral("WHERE")),
        QStringList({ "WHERE (routes, worst first)", "  (no frames recorded)" }));
    // Without marks and alerts the operations' empty line leads straight
    // to the events: no heading and no extra empty line in between.
    QVERIFY(text.endsWith(QStringLiteral("OPERATIONS (p95, slowest first)\n  (none recorded)\n\n"
                                         "RECENT EVENTS (newest first)\n  (none)\n")));
}

void TestPerfTextReport::eventsAreTheFortyNewestNewestFirst()
{
    PerfSnapshot s = test::fixtureSnapshot();
    s.events.clear();
    // The events are appended oldest first, one second apart. Of 0 to 44 the report keeps 44 down
    // to 5, so the five oldest are dropped.
    for (int i = 0; i < 45; ++i)
        s.events.append({ qint64(i) * 1000, PerfEventKind::operation, QStringLiteral("/goals"),
            QStringLiteral("event %1").arg(i), std::nullopt });
    const QStringList lines = linesOf(toText(s));
    const qsizetype heading = lines.indexOf(QStringLiteral("RECENT EVENTS (newest first)"));
    QVERIFY(heading > 0);
    const QStringList events = lines.mid(heading + 1).filter(QStringLiteral("event "));
    QCOMPARE(events.size(), 40);
    QVERIFY(events.first().endsWith(QStringLiteral(" event 44")));
    QVERIFY(events.last().endsWith(QStringLiteral(" event 5")));
    QCOMPARE(events.first(), QStringLiteral("        44s  operation /goals                         event 44"));
}

void TestPerfTextReport::phaseWithoutWallTimeHasNoFpsOrShare()
{
    PerfSnapshot s = test::fixtureSnapshot();
    // The hidden phase has frames and CPU time but no wall time, so both rates would divide by
    // zero.
    s.phases = { { PerfPhase::hidden, 0, 12, 500.0 }, { PerfPhase::focused, 1000, 60, 4000.0 } };
    s.cores = 0;
    const QStringList resources = section(toText(s), QStringLiteral("RESOURCES"));
    // No cores: no share either, even with CPU time and wall time.
    QCOMPARE(resources.value(2), QStringLiteral("  hidden           0ms     0.0 fps"));
    QCOMPARE(resources.value(3), QStringLiteral("  focused           1s    60.0 fps"));
    s.cores = 2;
    // 60 frames in 1000 ms give 60.0 fps. 4000 ms of CPU time against 1000 ms on 2 cores would be
    // 200%, so the expected 100.00% also shows that the share is capped.
    QCOMPARE(section(toText(s), QStringLiteral("RESOURCES")).value(3),
        QStringLiteral("  focused           1s    60.0 fps  100.00% cpu"));
}

void TestPerfTextReport::longValuesPushTheLineRightUncut()
{
    PerfSnapshot s = test::fixtureSnapshot();
    // Only the name and the largest memory are set. Each absent figure must show as a dash, while
    // restarts is a plain count and shows 0.
    ProcessSnapshot p;
    p.name = QStringLiteral("a-process-name-of-thirty-one-ch");
    p.rssMaxMb = 1;
    s.processes = { p };
    const QStringList lines = section(toText(s), QStringLiteral("SUBPROCESSES"));
    QCOMPARE(lines.value(1),
        QStringLiteral("  a-process-name-of-thirty-one-ch pid      -  cpu - now / - live / - idle  rss - / max 1.0 MB  "
                       "threads -  restarts 0"));
}

QTEST_GUILESS_MAIN(TestPerfTextReport)
#include "tst_perf_text_report.moc"
