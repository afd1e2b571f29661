/*
 * Checks frame, operation and alert bookkeeping by feeding it hand-made times and comparing
 * counters, event texts and alerts with fixed results. Small helpers build frame stamps and batch
 * contexts, and copy the containers out oldest first, so a test can compare whole lists. Frame
 * tests push boundaries into a ledger, hand it a batch, then read the counters; alerts raised on
 * the way pass through a callback that lists, logs and sinks them. Times are plain numbers given
 * by the tests, microseconds for frame stamps and milliseconds for batches, so no result depends
 * on a real clock. The objects under test are local to a test, so the tests may run in any order.
 */
#include "core/network/normalize_route.h"
#include "core/services/performance/frame_stats.h"
#include "core/services/performance/operation_stats.h"
#include "core/services/performance/perf_alerts.h"
#include "core/services/performance/perf_events.h"
#include "core/services/performance/perf_math.h"
#include "core/services/performance/ring_buffer.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace quorvalis;

// Makes the type known to Qt's metatype system, through which the data table of cpuPercent stores
// its cells and QFETCH reads them back.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Copies through the ring's own iterators, so a comparison checks the iteration order (oldest
// first) as well as the contents.
QList<int> items(const RingBuffer<int> &ring)
{
    QList<int> out;
    for (int v : ring)
        out.append(v);
    return out;
}

// A frame of `workMs` build (raster 1 ms) starting at `vsyncUs`, whose span
// is the work plus one millisecond unless given.
FrameTiming frameAt(qint64 vsyncUs, double workMs = 5, std::optional<double> spanMs = std::nullopt)
{
    // frameAt(0, 10) builds from 0 to 10000 µs and rasters from 10000 to 11000 µs, which gives a
    // work of 10 ms and a span of 11 ms.
    FrameTiming t;
    t.vsyncStartUs = vsyncUs;
    t.buildStartUs = vsyncUs;
    t.buildEndUs = vsyncUs + qint64(workMs * 1000);
    t.rasterStartUs = t.buildEndUs;
    t.rasterEndUs = t.rasterStartUs + 1000;
    // A given span moves only the raster stage: frameAt(400000, 3, 600) still builds for 3 ms but
    // rasters from 999000 to 1000000 µs. The gap before raster lengthens the span and leaves the
    // work at 3 ms, so tests can vary the two apart.
    if (spanMs) {
        t.rasterEndUs = vsyncUs + qint64(*spanMs * 1000);
        t.rasterStartUs = t.rasterEndUs - 1000;
    }
    return t;
}

// Oldest first, like items, so that tests can address events by index in the order in which they
// were logged.
QList<PerfEvent> eventList(const PerfEventLog &log)
{
    QList<PerfEvent> out;
    for (const PerfEvent &e : log.events())
        out.append(e);
    return out;
}

// The monitor's hand-off of alerts, as a batch drives it.
struct Raised
{
    // Kept across batches, because a kind of alert that has fired stays spent in its policy; a new
    // Raised starts with nothing spent.
    PerfAlertPolicy policy;
    // Takes both the freeze events that a batch logs and the alert events added by raisePerfAlert.
    PerfEventLog events;
    QStringList wireNames;
    QList<PerfAlert> sunk;
    // Stamp for alert events, read when an alert is raised. It is separate from the context's
    // nowMs, so a test that cares about both sets both.
    qint64 nowMs = 0;

    // The callback holds a pointer to this object, so the Raised must outlive it and must not be
    // moved while it is in use.
    FrameLedger::Raise raise()
    {
        return [this](const std::optional<PerfAlert> &alert) {
            raisePerfAlert(alert, wireNames, events, nowMs, [this](const PerfAlert &a) { sunk.append(a); });
        };
    }
};

// The context holds what is in force now, at the time of the batch. What held earlier comes from
// the ledger's boundary lists. Fields not set here, such as hibernating, keep their defaults
// unless the test sets them.
FrameLedger::BatchContext context(qint64 nowMs, PerfPhase phase = PerfPhase::focused, QString route = "/")
{
    FrameLedger::BatchContext c;
    c.nowMs = nowMs;
    c.phase = phase;
    c.route = std::move(route);
    return c;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The class has no fields, so nothing
// carries over between rows.
class TestPerfStats : public QObject
{
    Q_OBJECT

private slots:
    // ---- ring buffer, percentile, CPU percent, route key

    void ringBufferOverwritesOldestAndClears()
    {
        // Three slots for four values: adding 4 overwrites the slot of 1, and reading must then
        // start at the slot of 2 to come out in order.
        RingBuffer<int> ring(3);
        QVERIFY(ring.isEmpty());
        QVERIFY(ring.tail().isEmpty());
        for (int v : { 1, 2, 3, 4 })
            ring.add(v);
        QCOMPARE(items(ring), (QList<int> { 2, 3, 4 }));
        QCOMPARE(ring.length(), 3);
        QCOMPARE(ring.last(), 4);
        QCOMPARE(ring.tail(), (QList<int> { 2, 3, 4 }));
        ring.clear();
        QVERIFY(ring.isEmpty());
        QVERIFY(items(ring).isEmpty());
        // Reading the last item of an empty ring throws instead of returning a default value, so
        // callers must check isEmpty first.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ring.last());
        // Usable again after a clear, from its first slot.
        ring.add(7);
        QCOMPARE(items(ring), QList<int> { 7 });
    }

    void ringBufferTailIsTheNewest600()
    {
        // The capacity is above 600 so that the tail's own limit shows. After 1000 adds the ring
        // holds 280 to 999 (1000 - 720 = 280), while the tail starts at 400 (1000 - 600).
        RingBuffer<int> ring(720);
        for (int v = 0; v < 1000; ++v)
            ring.add(v);
        const QList<int> tail = ring.tail();
        QCOMPARE(tail.size(), 600);
        QCOMPARE(tail.front(), 400);
        QCOMPARE(tail.back(), 999);
        QCOMPARE(items(ring).front(), 280);
    }

    void percentile_data()
    {
        QTest::addColumn<QList<double>>("sorted");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("expected");
        // The result is an element of the sorted list, at index round(p / 100 * (n - 1)). For p50
        // of four values that is 0.5 * 3 = 1.5, rounded to 2, which picks 30; for p95 it is 2.85,
        // rounded to 3, which picks 40.
        const QList<double> four { 10, 20, 30, 40 };
        QTest::addRow("p50 rounds 1.5 up") << four << 50.0 << 30.0;
        QTest::addRow("p95 rounds 2.85") << four << 95.0 << 40.0;
        QTest::addRow("p0") << four << 0.0 << 10.0;
        QTest::addRow("p100") << four << 100.0 << 40.0;
        QTest::addRow("clamped below") << four << -20.0 << 10.0;
        QTest::addRow("clamped above") << four << 250.0 << 40.0;
        // A NaN passes through ordinary comparisons as false, so a plain clamp may not catch it;
        // it has to end at the first element.
        QTest::addRow("not a number") << four << qQNaN() << 10.0;
        QTest::addRow("empty") << QList<double> {} << 50.0 << 0.0;
        QTest::addRow("one") << QList<double> { 7.5 } << 95.0 << 7.5;
        // 0.4 * 1 = 0.4 rounds to index 0, so the answer is 1 and not the 40.6 that interpolation
        // would give.
        QTest::addRow("no interpolation") << QList<double> { 1, 100 } << 40.0 << 1.0;
    }
    void percentile()
    {
        QFETCH(QList<double>, sorted);
        QFETCH(double, p);
        QFETCH(double, expected);
        // The namespace is spelled out because the slot has the same name and would hide the free
        // function inside the class.
        QCOMPARE(quorvalis::percentile(sorted, p), expected);
    }

    void cpuPercent_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<std::optional<double>>("nowMs");
        QTest::addColumn<std::optional<double>>("beforeMs");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> none;
        // CPU time grew by 2000 ms while four cores offered 4 * 1000 ms, hence 50 %. The next row
        // grows by 8000 ms, which would be 200 % and is cut to 100.
        QTest::addRow("half of four cores")
            << 4 << std::optional(3000.0) << std::optional(1000.0) << qint64(1000) << std::optional(50.0);
        QTest::addRow("clamped") << 4 << std::optional(9000.0) << std::optional(1000.0) << qint64(1000)
                                 << std::optional(100.0);
        // CPU time that went down gives no value at all, whereas unchanged CPU time is a real
        // reading of 0 %. Callers can so tell idle from unknown.
        QTest::addRow("backwards") << 4 << std::optional(1000.0) << std::optional(2000.0) << qint64(1000) << none;
        QTest::addRow("no change") << 2 << std::optional(5.0) << std::optional(5.0) << qint64(1000)
                                   << std::optional(0.0);
        QTest::addRow("no reading now") << 4 << none << std::optional(0.0) << qint64(1000) << none;
        QTest::addRow("no earlier reading") << 4 << std::optional(1.0) << none << qint64(1000) << none;
        // Wall time and cores make up the divisor, so a zero in either one gives no value instead
        // of a division by zero.
        QTest::addRow("no wall time") << 4 << std::optional(10.0) << std::optional(0.0) << qint64(0) << none;
        QTest::addRow("no cores") << 0 << std::optional(10.0) << std::optional(0.0) << qint64(1000) << none;
    }
    void cpuPercent()
    {
        QFETCH(int, cores);
        QFETCH(std::optional<double>, nowMs);
        QFETCH(std::optional<double>, beforeMs);
        QFETCH(qint64, wallMs);
        QFETCH(std::optional<double>, expected);
        // The table holds milliseconds for easy reading, while cpuPercent takes microseconds. A
        // missing reading stays missing. The return type is written out because the two returns
        // have different types.
        auto us = [](std::optional<double> ms) -> std::optional<std::chrono::microseconds> {
            if (!ms)
                return std::nullopt;
            return std::chrono::microseconds(qint64(*ms * 1000));
        };
        QCOMPARE(quorvalis::cpuPercent(cores, us(nowMs), us(beforeMs), wallMs), expected);
    }

    void normalizeRoute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty") << ""
                               << "/";
        QTest::addRow("lone slash") << "/"
                                    << "/";
        // The query goes first and the digits are replaced after that; with the query still
        // attached, the last segment would not be all digits.
        QTest::addRow("digits and query") << "/match/12345?tab=2"
                                          << "/match/:id";
        // The id mixes upper and lower case hex digits, so matching must ignore case.
        QTest::addRow("uuid") << "/coach/123e4567-e89b-12d3-A456-426614174000/log"
                              << "/coach/:id/log";
        // Hex characters alone don't make an id: a short segment like this could be a readable
        // name, and even the 19 characters of the next row are kept.
        QTest::addRow("short hex") << "/goals/abc123"
                                   << "/goals/abc123";
        QTest::addRow("19 hex kept") << "/x/0123456789abcdef012"
                                     << "/x/0123456789abcdef012";
        QTest::addRow("fragment") << "/goals#x"
                                  << "/goals";
        // Here the question mark belongs to the fragment. Cutting at the question mark alone would
        // leave "1#b", which is not a number, so the cut has to fall at the hash.
        QTest::addRow("fragment before query") << "/a/1#b?c"
                                               << "/a/:id";
        // Nothing is left once the query is cut, and an empty result becomes the root route, as it
        // does for an empty path.
        QTest::addRow("only a query") << "?tab=2"
                                      << "/";
        QTest::addRow("empty segments kept") << "/a//b/"
                                             << "/a//b/";
        // These are Arabic-Indic digits, which QChar::isDigit accepts. The row pins the digit test
        // to ASCII 0 to 9.
        QTest::addRow("non-ascii digits kept")
            << QString::fromUtf8("/m/\u0661\u0662") << QString::fromUtf8("/m/\u0661\u0662");
        // A path without a leading slash gets none added, though its segments are still replaced.
        QTest::addRow("relative") << "match/7"
                                  << "match/:id";
    }
    void normalizeRoute()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(quorvalis::normalizeRoute(path), expected);
    }

    // ---- operations, marks, events

    void slowOperationsAreEvents_data()
    {
        // An event needs at least 500 ms, that limit included. Failing does not earn an event by
        // itself; it only adds " (failed)" to the text of a slow one.
        QTest::addColumn<double>("ms");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("event");
        QTest::addRow("exactly 500") << 500.0 << false << "wake";
        QTest::addRow("499.9") << 499.9 << false << "";
        QTest::addRow("slow failure") << 812.0 << true << "wake (failed)";
        QTest::addRow("fast failure") << 12.0 << true << "";
    }
    void slowOperationsAreEvents()
    {
        QFETCH(double, ms);
        QFETCH(bool, failed);
        QFETCH(QString, event);
        OperationTable table;
        PerfEventLog log;
        table.record("wake", ms, failed, 4200, "/goals", log);
        const OperationStats *stats = table.find("wake");
        QVERIFY(stats);
        // The failure is counted in the table even when the operation was too fast for an event,
        // as in the last row.
        QCOMPARE(stats->failures, failed ? 1 : 0);
        const QList<PerfEvent> events = eventList(log);
        QCOMPARE(events.size(), event.isEmpty() ? 0 : 1);
        if (!event.isEmpty()) {
            QCOMPARE(events[0].kind, PerfEventKind::operation);
            QCOMPARE(events[0].message, event);
            QCOMPARE(events[0].valueMs, std::optional(ms));
            QCOMPARE(events[0].tMs, 4200);
            QCOMPARE(events[0].route, QStringLiteral("/goals"));
        }
    }

    void operationNamesAreCappedAt128()
    {
        OperationTable table;
        PerfEventLog log;
        for (int i = 0; i < 128; ++i)
            table.record(QStringLiteral("http GET /r%1").arg(i), 1, false, 0, "/", log);
        // The table is full with 128 names, so these two new names share one "(other)" entry: two
        // recordings, one of them failed. The third call uses a name that is already listed and
        // still reaches its own entry.
        table.record("hibernate", 600, false, 10, "/", log);
        table.record("coach.ready_wait", 2, true, 11, "/", log);
        table.record("http GET /r5", 3, false, 12, "/", log);

        // The 128 names plus "(other)", which does not count towards the cap.
        QCOMPARE(table.stats().size(), size_t(129));
        QVERIFY(!table.find("hibernate"));
        const OperationStats *other = table.find("(other)");
        QVERIFY(other);
        QCOMPARE(other->name, QStringLiteral("(other)"));
        QCOMPARE(other->count, 2);
        QCOMPARE(other->failures, 1);
        QCOMPARE(table.find("http GET /r5")->count, 2);
        QCOMPARE(eventList(log).size(), 1);
        // The 600 ms operation is logged under the name it was filed under, so the event does not
        // carry "hibernate". The two short ones are under 500 ms and log nothing.
        QCOMPARE(eventList(log)[0].message, QStringLiteral("(other)"));
    }

    void percentilesCoverTheLatest64WhileTotalsCoverAll()
    {
        OperationStats stats("http GET /x");
        // With no recordings the figures are 0, so the average must not divide by a count of zero.
        QCOMPARE(stats.p50(), 0.0);
        QCOMPARE(stats.p95(), 0.0);
        QCOMPARE(stats.avgMs(), 0.0);
        stats.add(42);
        QCOMPARE(stats.p50(), 42.0);
        QCOMPARE(stats.p95(), 42.0);

        // Six very slow recordings first, then 64 fast ones: only the fast
        // ones are left for the percentiles.
        OperationStats mixed("wake");
        for (int i = 0; i < 6; ++i)
            mixed.add(1000);
        for (int i = 1; i <= 64; ++i)
            mixed.add(i);
        QCOMPARE(mixed.count, 70);
        // The running totals keep counting past the 64 kept samples; here six samples have been
        // overwritten while both counters read 70.
        QCOMPARE(mixed.writes, 70);
        QCOMPARE(mixed.maxMs, 1000.0);
        QCOMPARE(mixed.lastMs, 64.0);
        // The average covers the overwritten recordings too: (6000 + 2080) / 70, about 115 ms,
        // although the percentiles see nothing above 64.
        QCOMPARE(mixed.avgMs(), (6 * 1000.0 + 64 * 65 / 2.0) / 70);
        QCOMPARE(mixed.sortedRecent().size(), 64);
        // The kept samples are 1 to 64, so the value at an index is that index plus one.
        QCOMPARE(mixed.p95(), 61.0); // index round(0.95 * 63) = 60
        QCOMPARE(mixed.p50(), 33.0); // index round(31.5) = 32

        // A recording after a percentile was read drops the sorted cache.
        mixed.add(5000);
        // 5000 has replaced the oldest sample, 1, leaving 2 to 64 and 5000. Index 60 is now 62.
        // The p95 read above matters, since it fills the cache that this add has to drop.
        QCOMPARE(mixed.p95(), 62.0);
        QCOMPARE(mixed.sortedRecent().back(), 5000.0);
    }

    void marksKeepTheFirst64AndEveryMarkIsAnEvent()
    {
        PerfMarks marks;
        PerfEventLog log;
        for (int i = 0; i < 65; ++i)
            marks.mark(QStringLiteral("m%1").arg(i), 100 + i, "/", log);
        // The list of marks fills up and then ignores newcomers, the reverse of the event ring,
        // which drops its oldest. Startup marks therefore survive, and m64 is found only among the
        // events.
        QCOMPARE(marks.marks().size(), 64);
        QCOMPARE(marks.marks().back().name, QStringLiteral("m63"));
        QCOMPARE(marks.marks().front().tMs, 100);
        const PerfEvent last = log.events().last();
        QCOMPARE(last.kind, PerfEventKind::mark);
        QCOMPARE(last.message, QStringLiteral("m64"));
        // The event carries the mark's own time as its value: 100 + 64 = 164.
        QCOMPARE(last.valueMs, std::optional(164.0));
        QCOMPARE(log.events().length(), 65);
    }

    void eventRingHolds200()
    {
        PerfEventLog log;
        for (int i = 0; i < 201; ++i)
            log.add(PerfEventKind::stall, QString::number(i), "/", i);
        // Of 201 events the first, "0", has been overwritten, so index 0 means the oldest one
        // still held.
        QCOMPARE(log.events().length(), 200);
        QCOMPARE(log.events().at(0).message, QStringLiteral("1"));
        QCOMPARE(log.events().last().message, QStringLiteral("200"));
        // No value was passed to add, and the event leaves it unset instead of storing 0, which
        // could be read as a measurement.
        QVERIFY(!log.events().last().valueMs);
    }

    void eventTexts()
    {
        QCOMPARE(perfRouteChangeText("/goals", "/match/:id"), QString::fromUtf8("/goals \u2192 /match/:id"));
        // The text for unfocusedVisible is the shorter "unfocused", so it can't be derived from
        // the enumerator's name.
        QCOMPARE(perfPhaseChangeText(PerfPhase::focused, PerfPhase::unfocusedVisible),
            QString::fromUtf8("focused \u2192 unfocused"));
        QCOMPARE(perfCoachLiveText(true, "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"),
            QStringLiteral("coach live: DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
        // The game state is dropped when the coach is not live, whatever was passed.
        QCOMPARE(perfCoachLiveText(false, "x"), QStringLiteral("coach idle"));
        QCOMPARE(perfCoachReadyText(false), QStringLiteral("coach starting"));
        QCOMPARE(perfHibernationText(false), QStringLiteral("awake from hibernation"));
        // Durations are rounded to whole numbers with halves going up: 2500.5 reads 2501, and 99.5
        // below reads 100. The sleep gap is shown in seconds, so 91500 ms is 91.5 s and reads 92.
        QCOMPARE(perfStallText(2500.5, PerfPhase::hidden), QStringLiteral("main isolate blocked 2501 ms (hidden)"));
        QCOMPARE(perfFreezeText(99.5, 612.4), QStringLiteral("frame work 100 ms, span 612 ms"));
        QCOMPARE(perfSleepGapText(91500), QStringLiteral("sleep_gap 92 s (machine asleep or process frozen)"));
        QCOMPARE(perfEventKindName(PerfEventKind::sleepGap), QStringLiteral("sleepGap"));
    }

    // ---- frames

    void frameClass_data()
    {
        QTest::addColumn<double>("workMs");
        QTest::addColumn<double>("spanMs");
        QTest::addColumn<FrameClass>("expected");
        // The limits differ in kind. A work of exactly 16.7 ms is still smooth and jank starts
        // above it, while 33.4 and 100 already belong to the worse class.
        QTest::addRow("16.7 smooth") << 16.7 << 20.0 << FrameClass::smooth;
        QTest::addRow("16.71 jank") << 16.71 << 20.0 << FrameClass::jank;
        QTest::addRow("33.39 jank") << 33.39 << 40.0 << FrameClass::jank;
        QTest::addRow("33.4 severe") << 33.4 << 40.0 << FrameClass::severe;
        QTest::addRow("99.9 severe") << 99.9 << 120.0 << FrameClass::severe;
        QTest::addRow("100 freeze") << 100.0 << 120.0 << FrameClass::freeze;
        // Span can make a frame a freeze from 500 ms on, however little work it did. Below that it
        // has no effect: 5 ms of work with a span of 499.9 ms is smooth, not jank.
        QTest::addRow("long span freeze") << 5.0 << 500.0 << FrameClass::freeze;
        QTest::addRow("span 499.9 smooth") << 5.0 << 499.9 << FrameClass::smooth;
    }
    void frameClass()
    {
        QFETCH(double, workMs);
        QFETCH(double, spanMs);
        QFETCH(FrameClass, expected);
        QCOMPARE(classifyFrame(workMs, spanMs), expected);
    }

    void framesBelongToWhatWasInForceWhenTheyBegan()
    {
        FrameLedger ledger;
        Raised r;
        // At 2000 µs the window lost focus and the route changed; at 3000 µs
        // hibernation began. The batch arrives after all of it.
        ledger.phaseBoundaries.push(PerfPhase::focused, 2000);
        ledger.routeBoundaries.push("/goals", 2000);
        ledger.hibernationBoundaries.push(false, 3000);
        // Phase and route change at 2000, so the frames at 1000 and 2000 count as focused on
        // /goals and those at 2500 and 3500 as unfocused on /match/:id. Hibernation changes at
        // 3000, so only the last frame counts as hibernating.
        const QList<FrameTiming> batch { frameAt(1000), frameAt(2000), frameAt(2500), frameAt(3500) };
        auto c = context(777, PerfPhase::unfocusedVisible, "/match/:id");
        c.hibernating = true;
        QVERIFY(ledger.handleFrameTimings(batch, c, r.policy, r.events, r.raise()));

        QCOMPARE(ledger.totalFrames, 4);
        // The frame at exactly 2000 µs still belongs to before the change.
        QCOMPARE(ledger.phaseFrames[size_t(PerfPhase::focused)], 2);
        QCOMPARE(ledger.phaseFrames[size_t(PerfPhase::unfocusedVisible)], 2);
        QCOMPARE(ledger.unfocusedFrames, 2);
        QCOMPARE(ledger.hibernatingFrames, 1);
        QCOMPARE(ledger.routeStats.routes().at("/goals").frames, 2);
        QCOMPARE(ledger.routeStats.routes().at("/match/:id").frames, 2);
        QCOMPARE(ledger.lastVsyncUs, 3500);
        QCOMPARE(ledger.frames.length(), 4);
        // Samples are stamped with the batch's time in milliseconds, not with the frame's vsync,
        // which is on a different clock.
        QCOMPARE(ledger.frames.last().tMs, 777);
        // Every change at or before the latest frame is spent.
        QCOMPARE(ledger.phaseBoundaries.size(), 0);
        QCOMPARE(ledger.hibernationBoundaries.size(), 0);
    }

    void laterChangesStayForLaterFrames()
    {
        FrameLedger ledger;
        Raised r;
        // Read together: /a until 1000, /b until 5000, /c from then on. The frame at 500 therefore
        // goes to /a and the one at 3000 to /b, although /c is current when the batch arrives.
        ledger.routeBoundaries.push("/a", 1000);
        ledger.routeBoundaries.push("/b", 5000);
        QVERIFY(ledger.handleFrameTimings(
            { frameAt(500), frameAt(3000) }, context(1, PerfPhase::focused, "/c"), r.policy, r.events, r.raise()));
        QCOMPARE(ledger.routeStats.routes().at("/a").frames, 1);
        QCOMPARE(ledger.routeStats.routes().at("/b").frames, 1);
        // The route current at the batch has its entry, with nothing on it.
        QCOMPARE(ledger.routeStats.routes().at("/c").frames, 0);
        // The latest frame is at 3000, so the change at 1000 is spent. The one at 5000 must stay,
        // or a later frame at 4000 would be put on /c.
        QCOMPARE(ledger.routeBoundaries.size(), 1);
        QCOMPARE(ledger.routeBoundaries.entries().front().before, QStringLiteral("/b"));
        QCOMPARE(ledger.routeBoundaries.valueAt(4000, "/c"), QStringLiteral("/b"));
        QCOMPARE(ledger.routeBoundaries.valueAt(5001, "/c"), QStringLiteral("/c"));
    }

    void boundaryListsHoldEight()
    {
        BoundaryList<int> list;
        for (int i = 0; i < 10; ++i)
            list.push(i, 100 * (i + 1));
        // Ten changes were pushed, at 100 to 1000, and the two oldest were dropped. A time before
        // the first kept change gets that change's value, so 50 reads 2 although 0 held then.
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.entries().front().before, 2);
        QCOMPARE(list.valueAt(50, -1), 2);
        // A change's own time still belongs to the old value, so 1000 reads 9. One microsecond
        // later no change is left to apply and the fallback is returned.
        QCOMPARE(list.valueAt(1000, -1), 9);
        QCOMPARE(list.valueAt(1001, -1), -1);
    }

    void routeStatsAddUpFramesAndStalls()
    {
        FrameLedger ledger;
        Raised r;
        // One frame for each class in turn: smooth, jank, severe, a freeze by work and a freeze by
        // span. The spacing of 100 ms is less than some of the frames last, which is fine because
        // stamps are read per frame.
        const QList<FrameTiming> batch { frameAt(0, 10), frameAt(100000, 20), frameAt(200000, 40), frameAt(300000, 150),
            frameAt(400000, 3, 600) };
        QVERIFY(ledger.handleFrameTimings(
            batch, context(9000, PerfPhase::focused, "/goals"), r.policy, r.events, r.raise()));
        // statsFor returns a reference into the map, so the stalls land in the same entry that the
        // batch has just filled.
        RouteStats &goals = ledger.routeStats.statsFor("/goals");
        goals.addStall(300);
        goals.addStall(1200);
        QCOMPARE(goals.frames, 5);
        // The classes are exclusive: a freeze is not counted again as severe or jank, so the five
        // frames give 1, 1 and 2 plus one smooth frame.
        QCOMPARE(goals.jank, 1);
        QCOMPARE(goals.severe, 1);
        QCOMPARE(goals.freeze, 2);
        // The two worst values come from different frames: the fourth has the most work, and the
        // fifth, with 3 ms of work, has the longest span.
        QCOMPARE(goals.worstWorkMs, 150.0);
        QCOMPARE(goals.worstFrameMs, 600.0);
        QCOMPARE(goals.buildSumMs, 10.0 + 20 + 40 + 150 + 3);
        QCOMPARE(goals.rasterSumMs, 5.0);
        QCOMPARE(goals.stalls, 2);
        QCOMPARE(goals.worstStallMs, 1200.0);
        QCOMPARE(ledger.jankFrames, 1);
        QCOMPARE(ledger.severeFrames, 1);
        QCOMPARE(ledger.freezeFrames, 2);

        const QList<PerfEvent> events = eventList(r.events);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].kind, PerfEventKind::freeze);
        // Work is 150 and not 151, so build and raster times are not added up; the raster
        // millisecond shows in the span alone.
        QCOMPARE(events[0].message, QStringLiteral("frame work 150 ms, span 151 ms"));
        QCOMPARE(events[1].message, QStringLiteral("frame work 3 ms, span 600 ms"));
        QCOMPARE(events[1].valueMs, std::optional(600.0));
        QCOMPARE(events[1].route, QStringLiteral("/goals"));
        QCOMPARE(events[1].tMs, 9000);
        // Under a second: no freeze-frame alert.
        QVERIFY(r.wireNames.isEmpty());
    }

    void the65thRouteAndLaterAreOther()
    {
        RouteStatsMap map;
        for (int i = 0; i < 64; ++i)
            map.statsFor(QStringLiteral("/r%1").arg(i)).frames = 1;
        // The map already holds 64 routes, so these two share "(other)". Route /r3 has an entry
        // from before and keeps counting there.
        map.statsFor("/late-1").frames += 1;
        map.statsFor("/late-2").frames += 1;
        map.statsFor("/r3").frames += 1;
        // As with operation names, the shared entry comes on top of the cap.
        QCOMPARE(map.routes().size(), size_t(65));
        QCOMPARE(map.routes().at("(other)").frames, 2);
        QCOMPARE(map.routes().at("(other)").route, QStringLiteral("(other)"));
        QCOMPARE(map.routes().at("/r3").frames, 2);
        QVERIFY(!map.routes().count("/late-1"));
    }

    void routesSortBySeverityThenWorstWork()
    {
        RouteStatsMap map;
        RouteStats &a = map.statsFor("/a");
        a.jank = 4; // score 4
        a.worstWorkMs = 20;
        RouteStats &b = map.statsFor("/b");
        b.stalls = 1; // score 4
        b.worstWorkMs = 30;
        RouteStats &c = map.statsFor("/c");
        c.severe = 1;
        c.freeze = 1; // score 6
        map.statsFor("/d");
        QStringList order;
        // /b and /a tie on a score of 4, and the worst work of 30 against 20 puts /b first. /d has
        // recorded nothing and is still listed, at the end.
        for (const RouteStats &s : map.bySeverity())
            order.append(s.route);
        QCOMPARE(order, (QStringList { "/c", "/b", "/a", "/d" }));
    }

    void attributionNamesTheDriver_data()
    {
        QTest::addColumn<int>("ticker");
        QTest::addColumn<int>("rebuild");
        QTest::addColumn<QString>("driver");
        // With equal counts the ticker is named, so rebuilds need a strict lead. With no frames of
        // either kind no driver is given at all.
        QTest::addRow("tie is ticker") << 10 << 10 << "ticker";
        QTest::addRow("more rebuilds") << 10 << 11 << "rebuild";
        QTest::addRow("rebuild only") << 0 << 1 << "rebuild";
        QTest::addRow("none") << 0 << 0 << "";
    }
    void attributionNamesTheDriver()
    {
        QFETCH(int, ticker);
        QFETCH(int, rebuild);
        QFETCH(QString, driver);
        FrameDrivers drivers;
        // The last argument tells ticker frames (true) from rebuild frames (false). The two loops
        // use different phases, and both are unfocused, which is what makes the frames count.
        for (int i = 0; i < ticker; ++i)
            drivers.onFrameRendered(1000 + i, true, PerfPhase::hidden, true);
        for (int i = 0; i < rebuild; ++i)
            drivers.onFrameRendered(1000 + i, true, PerfPhase::unfocusedVisible, false);
        const Json a = drivers.attribution(2000);
        QCOMPARE(jsonAt(a, "ticker_frames").get<int>(), ticker);
        QCOMPARE(jsonAt(a, "rebuild_frames").get<int>(), rebuild);
        // A missing key reads as an empty string here, which is how the row with no frames is
        // checked.
        QCOMPARE(asString(jsonAt(a, "driver")).value_or(QString()), driver);
        QVERIFY(!a.contains("sources"));
        // Insertion order has to survive in the object; sorted keys would put driver or
        // rebuild_frames first.
        QCOMPARE(a.begin().key(), std::string("ticker_frames"));
    }

    void attributionCountsSourcesOfTheLastMinute()
    {
        FrameDrivers drivers;
        // At 70010 the last minute reaches back to 10010, so this note is too old to be listed.
        drivers.noteFrameSource(1000, PerfPhase::unfocusedVisible, "stale");
        drivers.noteFrameSource(70000, PerfPhase::hidden, "gsi");
        drivers.noteFrameSource(70001, PerfPhase::hidden, "coach");
        drivers.noteFrameSource(70002, PerfPhase::hidden, "coach");
        drivers.noteFrameSource(70003, PerfPhase::hidden, "gsi");
        drivers.noteFrameSource(70004, PerfPhase::hidden, "stats");
        // The frame is outside the minute as well, which leaves a ticker count of 0 and no driver.
        drivers.onFrameRendered(5000, true, PerfPhase::hidden, true);
        const Json a = drivers.attribution(70010);
        // Sources are sorted by count. gsi and coach tie at two and keep the order in which they
        // were first seen, which is not the alphabetical one.
        QCOMPARE(asString(jsonAt(a, "sources")), std::optional<QString>("gsi x2, coach x2, stats x1"));
        QCOMPARE(jsonAt(a, "ticker_frames").get<int>(), 0);
        QVERIFY(!a.contains("driver"));
        // Six notes were made; the stale one has left the list itself and is not merely skipped in
        // the text.
        QCOMPARE(int(drivers.frameSources().size()), 5);

        for (int i = 0; i < 70; ++i)
            drivers.noteFrameSource(80000, PerfPhase::hidden, "poll");
        // These 70 notes are all recent, so age can't remove enough of them and the cap of 64
        // must.
        QCOMPARE(int(drivers.frameSources().size()), 64);
    }

    void focusedOrStoppedRecordsNoDriversOrSources()
    {
        FrameDrivers drivers;
        drivers.noteFrameSource(10, PerfPhase::focused, "gsi");
        // A focused phase, or false as the second argument, is enough for a frame to be ignored.
        // The two calls test one reason each.
        drivers.onFrameRendered(10, true, PerfPhase::focused, true);
        drivers.onFrameRendered(10, false, PerfPhase::hidden, true);
        QVERIFY(drivers.frameSources().empty());
        QVERIFY(drivers.tickerFrameTimes().empty());
        QVERIFY(drivers.rebuildFrameTimes().empty());
        const Json a = drivers.attribution(20);
        QVERIFY(!a.contains("driver"));
        QVERIFY(!a.contains("sources"));

        // The stamps lie within 700 ms, so nothing is too old and only the cap of 600 applies. The
        // first 100 are dropped, which leaves 100 at the front.
        for (int i = 0; i < 700; ++i)
            drivers.onFrameRendered(i, true, PerfPhase::hidden, false);
        QCOMPARE(int(drivers.rebuildFrameTimes().size()), 600);
        QCOMPARE(drivers.rebuildFrameTimes().front(), 100);
    }

    void unfocusedFramesRaiseTheAnimationLeakOnce()
    {
        FrameLedger ledger;
        Raised r;
        // Stamped 1000, these are still within the minute that ends at 60300, when the alert is
        // raised, so they can appear in its message.
        for (int i = 0; i < 12; ++i)
            ledger.drivers.onFrameRendered(1000, true, PerfPhase::hidden, true);
        ledger.drivers.noteFrameSource(1000, PerfPhase::hidden, "gsi_poll");
        // A full minute ago: these fall out of the window.
        QList<FrameTiming> old;
        for (int i = 0; i < 200; ++i)
            old.append(frameAt(i * 1000));
        QVERIFY(
            ledger.handleFrameTimings(old, context(100, PerfPhase::hidden, "/home"), r.policy, r.events, r.raise()));
        QList<FrameTiming> batch;
        // One frame short of the 300 that raise the alert. The 200 older ones arrived at 100,
        // which is 60100 ms before this batch; were they still counted, the alert would come too
        // early.
        for (int i = 0; i < 299; ++i)
            batch.append(frameAt(1000000 + i * 1000));
        QVERIFY(ledger.handleFrameTimings(
            batch, context(60200, PerfPhase::hidden, "/home"), r.policy, r.events, r.raise()));
        QVERIFY(r.sunk.isEmpty());
        QCOMPARE(int(ledger.unfocusedFrameTimes.size()), 299);

        r.nowMs = 60300;
        // The first of these is the 300th in the window and the second the 301st. An alert value
        // of 300 shows that the limit is checked after each frame, not once for the batch, and the
        // second frame does not raise it again.
        QVERIFY(ledger.handleFrameTimings({ frameAt(2000000), frameAt(2001000) },
            context(60300, PerfPhase::hidden, "/home"), r.policy, r.events, r.raise()));
        QCOMPARE(r.sunk.size(), 1);
        const PerfAlert &alert = r.sunk[0];
        QCOMPARE(alert.kind, PerfAlertKind::animationLeak);
        QCOMPARE(alert.value, 300.0);
        QCOMPARE(alert.phase, PerfPhase::hidden);
        QCOMPARE(alert.message,
            QStringLiteral("300 frames rendered in one minute while unfocused on /home (something is still "
                           "animating behind the game); driven by ticker frames (ticker 12, rebuild 0); "
                           "pollers: gsi_poll x1"));
        QCOMPARE(asString(jsonAt(alert.context, "driver")), std::optional<QString>("ticker"));
        QCOMPARE(asString(jsonAt(alert.context, "sources")), std::optional<QString>("gsi_poll x1"));
        QCOMPARE(r.wireNames, QStringList { "animation_leak" });
        // The total is not cut to the window: 200 + 299 + 2 frames.
        QCOMPARE(ledger.hiddenFrames, 501);
    }

    void aSecondLongFrameRaisesTheFreezeFrameAlert()
    {
        FrameLedger ledger;
        Raised r;
        r.nowMs = 50;
        // /pga/:id was in force up to 5000 and /home after it. The alert must name the route on
        // which the long frame began, even though the batch arrives on /home.
        ledger.routeBoundaries.push("/pga/:id", 5000);
        // 999.9 is just short of a second and raises nothing, 1000.4 raises the alert and reads
        // 1000 in its text, and 3000 is longer still but finds the alert spent.
        QVERIFY(ledger.handleFrameTimings({ frameAt(1000, 4, 999.9), frameAt(5000, 4, 1000.4), frameAt(9000, 4, 3000) },
            context(50, PerfPhase::focused, "/home"), r.policy, r.events, r.raise()));
        QCOMPARE(r.sunk.size(), 1);
        QCOMPARE(r.sunk[0].kind, PerfAlertKind::freezeFrame);
        QCOMPARE(r.sunk[0].message, QStringLiteral("a single frame took 1000 ms on /pga/:id"));
        QCOMPARE(r.sunk[0].route, QStringLiteral("/pga/:id"));
        // With spans of 500 ms or more the three frames are freezes; the alert has a limit of its
        // own at one second.
        QCOMPARE(ledger.freezeFrames, 3);
    }

    void aFailingBatchKeepsWhatItCountedAndItsBoundaries()
    {
        FrameLedger ledger;
        Raised r;
        ledger.routeBoundaries.push("/old", 100);
        int calls = 0;
        // Stands in for an alert hand-off that fails in the middle of a batch.
        const FrameLedger::Raise throwing = [&calls](const std::optional<PerfAlert> &) {
            ++calls;
            throw std::runtime_error("boom");
        };
        const QList<FrameTiming> batch { frameAt(50), frameAt(200, 4, 1500), frameAt(300) };
        // handleFrameTimings catches the exception and answers false, so a caller must look at the
        // result to learn that frames were left out.
        QVERIFY(!ledger.handleFrameTimings(batch, context(1), r.policy, r.events, throwing));
        QCOMPARE(calls, 1);
        // The frame at 200 was counted before its alert was raised, and the frame at 300 was not
        // reached. The first frame did not call the callback, or the count would have stopped at
        // 1.
        QCOMPARE(ledger.totalFrames, 2);
        // Spent boundaries are dropped at the end of a batch that went through. This one lies
        // before 200 and would otherwise be gone.
        QCOMPARE(ledger.routeBoundaries.size(), 1);
        QCOMPARE(ledger.lastVsyncUs, 200);
    }

    void stampsOutOfOrderReadAsZeroNotNegative()
    {
        FrameLedger ledger;
        Raised r;
        FrameTiming t;
        t.vsyncStartUs = 50000;
        t.buildStartUs = 50000;
        // The build ends 10 ms before it starts, and raster ends 30 ms before the vsync; both
        // differences must be held at 0, or the sums per route would shrink. Raster alone runs
        // forwards, from 0 to 20000 µs.
        t.buildEndUs = 40000;
        t.rasterStartUs = 0;
        t.rasterEndUs = 20000;
        QVERIFY(ledger.handleFrameTimings({ t }, context(1), r.policy, r.events, r.raise()));
        const FrameSample &s = ledger.frames.last();
        QCOMPARE(s.buildMs, 0.0);
        QCOMPARE(s.rasterMs, 20.0);
        QCOMPARE(s.spanMs, 0.0);
        // The raster time of 20 ms makes the frame jank although its build time is 0, so work
        // takes the raster stage into account.
        QCOMPARE(ledger.jankFrames, 1);
        QCOMPARE(ledger.routeStats.routes().at("/").buildSumMs, 0.0);
    }

    void resetEmptiesTheFrameRecords()
    {
        FrameLedger ledger;
        Raised r;
        // Later than the frame below, so the batch leaves it in the list and only the reset can
        // remove it. It also makes that frame count as focused, in a batch that arrives hidden.
        ledger.phaseBoundaries.push(PerfPhase::focused, 99999);
        ledger.drivers.onFrameRendered(1, true, PerfPhase::hidden, true);
        QVERIFY(ledger.handleFrameTimings(
            { frameAt(10, 50) }, context(5, PerfPhase::hidden), r.policy, r.events, r.raise()));
        ledger.reset();
        QCOMPARE(ledger.totalFrames, 0);
        QCOMPARE(ledger.severeFrames, 0);
        QCOMPARE(ledger.phaseFrames[size_t(PerfPhase::focused)], 0);
        QVERIFY(ledger.frames.isEmpty());
        QVERIFY(ledger.routeStats.routes().empty());
        QVERIFY(ledger.unfocusedFrameTimes.empty());
        QVERIFY(ledger.drivers.tickerFrameTimes().empty());
        QCOMPARE(ledger.phaseBoundaries.size(), 0);
        // The last vsync is deliberately left standing by the reset. engineNowUs falls back on it
        // when it gets no time, and returns the 40 it is given in the last call.
        QCOMPARE(ledger.lastVsyncUs, 10);
        QCOMPARE(ledger.engineNowUs(), 10);
        QCOMPARE(ledger.engineNowUs(40), 40);
    }

    // ---- alerts

    void memoryAndStallThresholds()
    {
        PerfAlertPolicy policy;
        // A reading below the limit does not use up the alert, so the next one, at exactly 1500,
        // can still raise it.
        QVERIFY(!policy.onRss(PerfPhase::focused, "/", 1499.9));
        const auto memory = policy.onRss(PerfPhase::focused, "/goals", 1500.0);
        QVERIFY(memory);
        QCOMPARE(memory->message, QStringLiteral("resident memory reached 1500 MB on /goals"));
        QCOMPARE(memory->value, 1500.0);
        // Each kind of alert fires once, even if the figure grows afterwards. Memory and stalls
        // are spent separately, as the stall below still fires.
        QVERIFY(!policy.onRss(PerfPhase::focused, "/", 2000));

        QVERIFY(!policy.onStall(PerfPhase::focused, "/", 1999));
        const auto stall = policy.onStall(PerfPhase::unfocusedVisible, "/match/:id", 2000);
        QVERIFY(stall);
        QCOMPARE(stall->kind, PerfAlertKind::mainIsolateStall);
        QCOMPARE(stall->message, QStringLiteral("main isolate blocked for 2000 ms on /match/:id"));
        QCOMPARE(stall->phase, PerfPhase::unfocusedVisible);
        // The context must be an empty object and not null, because withCoachContext and other
        // code add keys to it. empty alone would also hold for a null value.
        QVERIFY(stall->context.is_object() && stall->context.empty());
        QVERIFY(!policy.onStall(PerfPhase::focused, "/", 9000));

        // A reset lets every kind fire once more.
        policy.reset();
        QVERIFY(policy.onRss(PerfPhase::focused, "/", 2000));
        QVERIFY(policy.onStall(PerfPhase::focused, "/", 9000));
    }

    void coachIdleCpuNeeds24Samples()
    {
        PerfAlertPolicy policy;
        // The fields are game state, ready flag, lifecycle and version. Being ready without a
        // state is what puts "unknown" in the message below.
        const Json context = coachAlertContext({ std::nullopt, true, QString("ready"), std::nullopt });
        // 20 % of all four cores is 80 % of one.
        QVERIFY(policy.onProcess("coach", context, 4, 20.0, 23, true, PerfPhase::hidden, "/", 900).isEmpty());
        // The same call with one more sample fires. Its value is the share of one core, 20 % * 4 =
        // 80, while the message gives both figures.
        const QList<PerfAlert> alerts
            = policy.onProcess("coach", context, 4, 20.0, 24, true, PerfPhase::hidden, "/", 900);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, PerfAlertKind::coachCpuIdleHigh);
        QCOMPARE(alerts[0].value, 80.0);
        QCOMPARE(alerts[0].message,
            QStringLiteral("subprocess coach averaged 80 % of one core (20.0 % of 4 cores) while idle for 2 min on / "
                           "(coach state: unknown)"));
        QCOMPARE(asString(jsonAt(alerts[0].context, "coach_lifecycle")), std::optional<QString>("ready"));
        QVERIFY(policy.onProcess("coach", context, 4, 30.0, 99, true, PerfPhase::hidden, "/", 900).isEmpty());

        // A second policy, since the first has spent this alert and would answer with nothing for
        // the wrong reason.
        PerfAlertPolicy low;
        // 12.4 % * 4 = 49.6 % of one core is too little, however many samples there are. The next
        // two calls have no cores or no average, so there is no share to compute.
        QVERIFY(low.onProcess("coach", context, 4, 12.4, 50, true, PerfPhase::hidden, "/", 900).isEmpty());
        QVERIFY(low.onProcess("coach", context, 0, 90.0, 50, true, PerfPhase::hidden, "/", 900).isEmpty());
        QVERIFY(low.onProcess("coach", context, 4, std::nullopt, 50, true, PerfPhase::hidden, "/", 900).isEmpty());
    }

    void coachMemoryAndIdleInOnePass()
    {
        PerfAlertPolicy policy;
        const Json context
            = coachAlertContext({ QString("DOTA_GAMERULES_STATE_INIT"), true, QString("ready"), QString("2.4.1") });
        // Both limits are met at once: 3000 MB resident, and 40 % * 2 = 80 % of one core. The list
        // holds memory first, and one alert does not hold back the other.
        const QList<PerfAlert> alerts
            = policy.onProcess("coach", context, 2, 40.0, 30, true, PerfPhase::unfocusedVisible, "/home", 3000.0);
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[0].kind, PerfAlertKind::coachMemoryHigh);
        QCOMPARE(alerts[0].message,
            QStringLiteral("subprocess coach reached 3000 MB resident (coach state: DOTA_GAMERULES_STATE_INIT)"));
        QCOMPARE(alerts[1].kind, PerfAlertKind::coachCpuIdleHigh);
        QVERIFY(alerts[1].message.endsWith(" (coach state: DOTA_GAMERULES_STATE_INIT)"));
        QCOMPARE(
            alerts[1].message.left(60), QStringLiteral("subprocess coach averaged 80 % of one core (40.0 % of 2 core"));
        QCOMPARE(asString(jsonAt(alerts[0].context, "coach_version")), std::optional<QString>("2.4.1"));

        PerfAlertPolicy other;
        // The false flag marks a process that is not the coach; it raises nothing, though its CPU
        // and memory are far above the limits.
        QVERIFY(other.onProcess("helper", context, 2, 90.0, 100, false, PerfPhase::focused, "/", 5000).isEmpty());
        // Just under the memory limit, and below it an unknown memory size. Neither may raise an
        // alert.
        QVERIFY(other.onProcess("coach", context, 2, std::nullopt, 0, true, PerfPhase::focused, "/", 2999.9).isEmpty());
        QVERIFY(other.onProcess("coach", context, 2, std::nullopt, 0, true, PerfPhase::focused, "/", std::nullopt)
                    .isEmpty());
    }

    void animationLeakAsksForItsAttributionOnlyWhenFiring()
    {
        PerfAlertPolicy policy;
        int asked = 0;
        // Counts its calls, because building the attribution is work that should be done only for
        // an alert that really fires. It must not be asked below the limit, nor once the alert is
        // spent.
        const auto attribution = [&asked] {
            ++asked;
            Json a = Json::object();
            a["ticker_frames"] = 0;
            a["rebuild_frames"] = 0;
            return a;
        };
        QVERIFY(!policy.onUnfocusedFrames(299, attribution, PerfPhase::hidden, "/"));
        QCOMPARE(asked, 0);
        const auto alert = policy.onUnfocusedFrames(300, attribution, PerfPhase::hidden, "/goals");
        QVERIFY(alert);
        QCOMPARE(asked, 1);
        // Without a driver or sources in the attribution, the message ends after the fixed text
        // instead of adding an empty clause.
        QCOMPARE(alert->message,
            QStringLiteral("300 frames rendered in one minute while unfocused on /goals "
                           "(something is still animating behind the game)"));
        QCOMPARE(alert->context.dump(), std::string(R"({"ticker_frames":0,"rebuild_frames":0})"));
        QVERIFY(!policy.onUnfocusedFrames(600, attribution, PerfPhase::hidden, "/"));
        QCOMPARE(asked, 1);
    }

    void coachAlertContextKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("state");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<std::optional<QString>>("lifecycle");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        // A missing state reads "not_ready" or "unknown" depending on the ready flag. A missing
        // lifecycle or version leaves its key out instead of writing null.
        QTest::addRow("not ready") << none << false << none << none
                                   << R"({"coach_state":"not_ready","coach_ready":false})";
        QTest::addRow("ready, no state") << none << true << std::optional<QString>("ready") << none
                                         << R"({"coach_state":"unknown","coach_ready":true,"coach_lifecycle":"ready"})";
        QTest::addRow("everything")
            << std::optional<QString>("live") << true << std::optional<QString>("ready")
            << std::optional<QString>("1.2")
            << R"({"coach_state":"live","coach_ready":true,"coach_lifecycle":"ready","coach_version":"1.2"})";
    }
    void coachAlertContextKeys()
    {
        QFETCH(std::optional<QString>, state);
        QFETCH(bool, ready);
        QFETCH(std::optional<QString>, lifecycle);
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, expected);
        // Comparing the dumped text fixes the order of the keys as well as their values.
        QCOMPARE(QString::fromStdString(coachAlertContext({ state, ready, lifecycle, version }).dump()), expected);
    }

    void coachContextIsAddedAndWins()
    {
        PerfAlert alert { PerfAlertKind::animationLeak, "/", PerfPhase::hidden, "m", 1, Json::object() };
        alert.context["driver"] = "ticker";
        // Same key as in the coach context below, with a value of another type, to show which side
        // wins.
        alert.context["coach_ready"] = "stale";
        QCOMPARE(withCoachContext(alert, Json::object()).message, QStringLiteral("m"));
        Json coach = Json::object();
        coach["coach_ready"] = true;
        // The coach's value replaces the old one in place, so coach_ready stays after driver. The
        // message is left alone, because its suffix depends on coach_state, which is added further
        // down.
        const PerfAlert noState = withCoachContext(alert, coach);
        QCOMPARE(noState.message, QStringLiteral("m"));
        QCOMPARE(noState.context.dump(), std::string(R"({"driver":"ticker","coach_ready":true})"));
        coach["coach_state"] = "idle";
        QCOMPARE(withCoachContext(alert, coach).message, QStringLiteral("m (coach state: idle)"));
    }

    void raisingListsLogsAndSurvivesAThrowingSink()
    {
        QStringList alerts;
        PerfEventLog events;
        // No alert means no list entry, no event and no call of the sink, so callers may pass on a
        // policy's answer without checking it.
        raisePerfAlert(std::nullopt, alerts, events, 5, [](const PerfAlert &) { QFAIL("no alert to sink"); });
        QVERIFY(alerts.isEmpty());
        QVERIFY(events.events().isEmpty());

        const PerfAlert alert { PerfAlertKind::coachCpuIdleHigh, "/pga/:id", PerfPhase::hidden, "busy", 77,
            Json::object() };
        int sunk = 0;
        // The exception must stop inside raisePerfAlert, and the alert must still be listed and
        // logged, so a broken sink costs no records.
        raisePerfAlert(alert, alerts, events, 12345, [&sunk](const PerfAlert &a) {
            ++sunk;
            QCOMPARE(a.message, QStringLiteral("busy"));
            throw std::runtime_error("sink down");
        });
        // An empty function is a valid sink. The same alert is listed twice, because holding back
        // repeats is the policy's task and not done here.
        raisePerfAlert(alert, alerts, events, 12346, {});
        QCOMPARE(sunk, 1);
        QCOMPARE(alerts, (QStringList { "coach_cpu_idle_high", "coach_cpu_idle_high" }));
        const PerfEvent first = events.events().at(0);
        QCOMPARE(first.kind, PerfEventKind::alert);
        QCOMPARE(first.route, QStringLiteral("/pga/:id"));
        QCOMPARE(first.message, QStringLiteral("busy"));
        // The alert's value goes into valueMs whatever its unit; for this kind it is a percentage.
        QCOMPARE(first.valueMs, std::optional(77.0));
        QCOMPARE(first.tMs, 12345);
    }

    void wireNames()
    {
        // Wire names use snake case and are fixed text, unlike event kind names such as sleepGap.
        // Listing the pairs here makes a changed name show up as a failure.
        const QList<QPair<PerfAlertKind, QString>> table { { PerfAlertKind::animationLeak, "animation_leak" },
            { PerfAlertKind::mainIsolateStall, "main_isolate_stall" }, { PerfAlertKind::memoryHigh, "memory_high" },
            { PerfAlertKind::freezeFrame, "freeze_frame" }, { PerfAlertKind::coachMemoryHigh, "coach_memory_high" },
            { PerfAlertKind::coachCpuIdleHigh, "coach_cpu_idle_high" } };
        for (const auto &[kind, name] : table)
            QCOMPARE(perfAlertWireName(kind), name);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPerfStats)
#include "tst_perf_stats.moc"
