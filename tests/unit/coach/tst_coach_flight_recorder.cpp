// The flight recorder as the coach leaves it on disk: rings with lying
// headers, torn and never-written slots, short and long records, absent
// values, and the text twin; then the trajectory thresholds.

#include "core/services/coach/diagnostics/coach_flight_recorder.h"
#include "support/flight_recorder_bytes.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Builds ring files and text lines byte by byte, decodes them, and checks which samples survive
// and what the trajectory code concludes from them. A header spec and a list of record specs
// become the bytes, the decoder turns those into samples, and the comparison mostly looks at
// timestamps, which serve as each sample's identity. The later tests go further down the same
// path: from a directory to its recent samples, then from samples to warning flags and a context
// map. A test with rows has a partner ending in _data that fills its columns.
FlightRecorderRecordSpec at(double ts, float rss = FlightRecorderRecordSpec::kAbsent)
{
    FlightRecorderRecordSpec record;
    // Setting the low bit keeps the commit non-zero for small whole times: 10 gives 11, and 0
    // would give 1. Tests that need a torn or zero commit overwrite it afterwards.
    record.commit = quint32(ts) | 1;
    record.ts = ts;
    record.rssMb = rss;
    return record;
}

// Makes a decoded sample directly, with no bytes involved, for the tests of the window and the
// trajectory. Whatever a test does not set stays at the default of the sample type.
FlightRecorderSample sample(double ts)
{
    FlightRecorderSample s;
    s.ts = ts;
    return s;
}

// Keeps the order it is given, so one comparison checks both which samples survived and how they
// are sorted.
QList<double> times(const QList<FlightRecorderSample> &samples)
{
    QList<double> out;
    for (const FlightRecorderSample &s : samples)
        out << s.ts;
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and calls a _data slot to fill the rows of its partner.
// The class has no fields, so each test builds its own specs and directories and none depends on
// another having run.
class TstCoachFlightRecorder : public QObject
{
    Q_OBJECT

private slots:
    void invalidHeadersGiveNoRing_data();
    void invalidHeadersGiveNoRing();
    void slotsFollowLengthAndCapacity_data();
    void slotsFollowLengthAndCapacity();
    void badRecordsAreSkippedAlone();
    void absentValuesAndShortRecords();
    void fileReaderNeverReadsPastItsBounds();
    void everyCutAndFlippedByteIsSurvived();
    void ndjsonLinesDecodeLeniently();
    void tailPrefersRingThenPreviousThenText();
    void tailWithinWindow();
    void trajectoryThresholds_data();
    void trajectoryThresholds();
    void trajectorySummaryFields();
};

// Apart from the two inputs that are too short, each row changes one header field and keeps a good
// record at time 10, so a refusal can be put down to that field.
void TstCoachFlightRecorder::invalidHeadersGiveNoRing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The generic lambda lets each row edit a default header in place. The default itself decodes,
    // as the slot tests below show.
    const auto with = [](auto change) {
        FlightRecorderHeaderSpec spec;
        change(spec);
        return flightRecorderFile(spec, { at(10) });
    };
    // The header takes 64 bytes, so 63 is the longest prefix that must be refused.
    QTest::addRow("63 bytes") << flightRecorderHeader().left(63);
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("wrong magic") << with([](auto &s) { s.magic = "QFR2"; });
    QTest::addRow("lower-case magic") << with([](auto &s) { s.magic = "qfr1"; });
    QTest::addRow("version 0") << with([](auto &s) { s.version = 0; });
    QTest::addRow("version 2") << with([](auto &s) { s.version = 2; });
    // 23 and 4097 lie one step outside the accepted record sizes; absentValuesAndShortRecords
    // decodes 24 and 4096.
    QTest::addRow("record size 23") << with([](auto &s) { s.recordSize = 23; });
    QTest::addRow("record size 4097") << with([](auto &s) { s.recordSize = 4097; });
    QTest::addRow("record size 65535") << with([](auto &s) { s.recordSize = 65535; });
    QTest::addRow("capacity 0") << with([](auto &s) { s.capacity = 0; });
    // One above the largest accepted capacity, which the slot rows below use with success.
    QTest::addRow("capacity 5000001") << with([](auto &s) { s.capacity = 5'000'001; });
    QTest::addRow("capacity max") << with([](auto &s) { s.capacity = 0xFFFFFFFF; });
}

// Checks both ways in, from memory and from disk, so that the file reader cannot accept a header
// the decoder refuses.
void TstCoachFlightRecorder::invalidHeadersGiveNoRing()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodeFlightRecorder(bytes));
    TempDir dir;
    QVERIFY(!readFlightRecorderFile(dir.write(QStringLiteral("fr.bin"), bytes)));
}

// The number of slots read is the smaller of the header's capacity and the whole slots that fit in
// the file. One spec serves all the rows and is changed between them, so a capacity or record size
// stays in force until it is set again; moving a row can change what it tests.
void TstCoachFlightRecorder::slotsFollowLengthAndCapacity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<double>>("expected");
    FlightRecorderHeaderSpec spec;
    // A ring without records is still a ring: the decoder must return an empty one, not the
    // missing value it gives for a bad header.
    QTest::addRow("header only") << flightRecorderFile(spec, {}) << QList<double> {};
    // 64 + 250 bytes with 96-byte records: two whole slots, the rest ignored.
    QByteArray partial = flightRecorderFile(spec, { at(1), at(2), at(3) }).left(64 + 250);
    QTest::addRow("partial third slot") << partial << QList<double> { 1, 2 };
    spec.capacity = 3;
    QTest::addRow("capacity smaller than the file")
        << flightRecorderFile(spec, { at(1), at(2), at(3), at(4), at(5) }) << QList<double> { 1, 2, 3 };
    // At 96 bytes a record this capacity claims 480,000,000 bytes, while the file holds 192 after
    // the header. The length has to win.
    spec.capacity = 5'000'000;
    QTest::addRow("capacity larger than the file")
        << flightRecorderFile(spec, { at(7), at(8) }) << QList<double> { 7, 8 };
    spec.capacity = 10;
    // The payload is 2 * 40 + 39 = 119 bytes, which holds two whole slots and leaves 39 bytes, one
    // short of a third.
    spec.recordSize = 40;
    // A payload that the record size does not divide: the tail is dropped.
    QTest::addRow("record size does not divide payload")
        << (flightRecorderFile(spec, { at(5), at(6) }) + QByteArray(39, '\x7f')) << QList<double> { 5, 6 };
    spec.recordSize = 96;
    // The oldest record sits in the third slot, as after a writer has gone round. The result must
    // be sorted by time, not left in slot order.
    QTest::addRow("wrapped ring") << flightRecorderFile(spec, { at(400), at(500), at(100), at(200), at(300) })
                                  << QList<double> { 100, 200, 300, 400, 500 };
}

// QVERIFY returns from the test when it fails, so the optional is not dereferenced when there is
// no ring.
void TstCoachFlightRecorder::slotsFollowLengthAndCapacity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<double>, expected);
    const std::optional<FlightRecorderRing> ring = decodeFlightRecorder(bytes);
    QVERIFY(ring);
    QCOMPARE(times(ring->samples), expected);
    TempDir dir;
    const std::optional<FlightRecorderRing> read = readFlightRecorderFile(dir.write(QStringLiteral("fr.bin"), bytes));
    QVERIFY(read);
    QCOMPARE(times(read->samples), expected);
}

// Puts damaged records between good ones to show that a bad slot costs that slot and does not end
// the scan: of seven whole records and one cut one, times 10 and 60 remain.
void TstCoachFlightRecorder::badRecordsAreSkippedAlone()
{
    FlightRecorderRecordSpec torn = at(20);
    // The commit values at the two ends now differ, 21 against 22, which marks a record caught in
    // the middle of a write.
    torn.tailCommit = torn.commit + 1;
    FlightRecorderRecordSpec zeros;
    zeros.commit = 0;
    // The helper is called with a good time and the bad one is set afterwards, because it converts
    // the time to an unsigned integer, and that conversion is undefined in C++ for negative,
    // infinite or NaN values.
    FlightRecorderRecordSpec negative = at(30);
    negative.ts = -30;
    FlightRecorderRecordSpec infinite = at(40);
    infinite.ts = std::numeric_limits<double>::infinity();
    FlightRecorderRecordSpec notANumber = at(50);
    notANumber.ts = std::numeric_limits<double>::quiet_NaN();
    // A zero commit alone does not disqualify a record. This one has a usable time and is expected
    // in the result, unlike the blank slot above.
    FlightRecorderRecordSpec zeroCommitButTime = at(60);
    zeroCommitButTime.commit = 0;
    FlightRecorderHeaderSpec spec;
    const QByteArray bytes
        = flightRecorderFile(spec, { at(10), torn, zeros, negative, infinite, notANumber, zeroCommitButTime });
    // A torn last record: the file ends in the middle of a slot.
    const QByteArray tornTail = bytes + flightRecorderRecord(at(70)).left(50);
    const std::optional<FlightRecorderRing> ring = decodeFlightRecorder(tornTail);
    QVERIFY(ring);
    QCOMPARE(times(ring->samples), (QList<double> { 10, 60 }));
}

// Covers the ways a value can be missing: a marker value or a non-finite float in the record, or a
// record too short to reach the field. All of them must come out as an empty optional, not as a
// number.
void TstCoachFlightRecorder::absentValuesAndShortRecords()
{
    // 65535 stands for absent here, while 65534 in availableMb below is kept as a real reading, so
    // the marker is one exact value and not a range.
    FlightRecorderRecordSpec full = at(100, 65535.0f);
    full.cpuPct = std::numeric_limits<float>::quiet_NaN();
    full.availableMb = 65534.0f;
    full.commitPct = 91.5f;
    full.gpuTempC = std::numeric_limits<float>::infinity();
    // Both this value and 0xFFFFFFFF in the next record mean that there is no code.
    full.gpuCfgErrorCode = 0xFFFF;
    full.providerInUse = 9;
    full.samplerTimedOut = true;
    FlightRecorderRecordSpec noCode = at(101, 10.0f);
    noCode.gpuCfgErrorCode = 0xFFFFFFFF;
    FlightRecorderRecordSpec code43 = at(102, 11.0f);
    code43.gpuCfgErrorCode = 43;
    // Zero is a real provider value and must come back as 0, not as absent.
    code43.providerInUse = 0;
    const std::optional<FlightRecorderRing> ring
        = decodeFlightRecorder(flightRecorderFile({}, { full, noCode, code43 }));
    // The size is checked before indexing, since a QList index out of range is not a recoverable
    // error.
    QVERIFY(ring && ring->samples.size() == 3);
    const FlightRecorderSample &a = ring->samples[0];
    QVERIFY(!a.rssMb && !a.cpuPct && !a.gpuTempC && !a.gpuCfgErrorCode);
    // The chosen readings are exact in a float, so widening them to double leaves them equal to
    // these literals.
    QCOMPARE(a.availableMb, 65534.0);
    QCOMPARE(a.commitPct, 91.5);
    QCOMPARE(a.providerInUse, 9);
    QCOMPARE(a.samplerTimedOut, true);
    QVERIFY(!ring->samples[1].gpuCfgErrorCode);
    QCOMPARE(ring->samples[2].gpuCfgErrorCode, 43);
    QCOMPARE(ring->samples[2].providerInUse, 0);

    // 48-byte records end at byte 44: commit_pct is there, nothing after it.
    FlightRecorderHeaderSpec shortSpec;
    shortSpec.recordSize = 48;
    FlightRecorderRecordSpec brief = at(5, 1.0f);
    brief.commitPct = 50;
    brief.sysCpuPct = 60;
    // The fields past the end of a short record get real values in the spec, so their absence
    // below comes from the record's length and not from unset input.
    brief.gpuUtil = 70;
    brief.providerInUse = 2;
    const std::optional<FlightRecorderRing> shortRing = decodeFlightRecorder(flightRecorderFile(shortSpec, { brief }));
    QVERIFY(shortRing && shortRing->samples.size() == 1);
    QCOMPARE(shortRing->samples[0].commitPct, 50.0);
    QVERIFY(!shortRing->samples[0].gpuUtil);
    QVERIFY(!shortRing->samples[0].providerInUse);
    // The flag has three states: a record that does not reach it gives absent, not false.
    QVERIFY(!shortRing->samples[0].samplerTimedOut);

    // The smallest record holds ts and rss_mb only; the longest still decodes.
    for (quint16 size : { quint16(24), quint16(4096) }) {
        FlightRecorderHeaderSpec spec;
        spec.recordSize = size;
        FlightRecorderRecordSpec record = at(9, 3.0f);
        record.availableMb = 4;
        const std::optional<FlightRecorderRing> r = decodeFlightRecorder(flightRecorderFile(spec, { record }));
        QVERIFY(r && r->samples.size() == 1);
        QCOMPARE(r->samples[0].rssMb, 3.0);
        // One check serves both sizes: availableMb must be missing at 24 bytes and present at
        // 4096.
        QCOMPARE(r->samples[0].availableMb.has_value(), size == 4096);
    }
}

// Tests the size limit from both sides with one file, first a byte over it and then exactly on it.
void TstCoachFlightRecorder::fileReaderNeverReadsPastItsBounds()
{
    TempDir dir;
    // Above 64 MiB: refused without being read, whatever it holds.
    FlightRecorderHeaderSpec spec;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(flightRecorderFile(spec, { at(1) }));
        // Growing the file with resize avoids writing 64 MiB. The ring at its start is good, so
        // the size is the sole reason to refuse it.
        QVERIFY(file.resize(flight_recorder::kMaxFileBytes + 1));
    }
    QVERIFY(!readFlightRecorderFile(big));
    QVERIFY(readFlightRecorderTail(CoachRuntimeDir(dir.path())).isEmpty());

    // Exactly 64 MiB of a sparse ring is read, only as far as the header's
    // capacity allows.
    {
        QFile file(big);
        // Cuts the file by one byte, to the limit itself. The file is not open here; QFile then
        // resizes it by name.
        QVERIFY(file.resize(flight_recorder::kMaxFileBytes));
    }
    const std::optional<FlightRecorderRing> ring = readFlightRecorderFile(big);
    QVERIFY(ring);
    // The bytes added by resize read as zeros, so the slots after the first look never written and
    // add no samples.
    QCOMPARE(times(ring->samples), QList<double> { 1 });

    QVERIFY(!readFlightRecorderFile(dir.filePath(QStringLiteral("missing.bin"))));
}

// Looks for crashes and surplus samples in two sweeps over a file of 64 + 5 * 96 = 544 bytes:
// first cut at every length, then with random damage and a random cut.
void TstCoachFlightRecorder::everyCutAndFlippedByteIsSurvived()
{
    FlightRecorderHeaderSpec spec;
    spec.capacity = 5;
    const QByteArray whole = flightRecorderFile(spec, { at(1, 5), at(2, 6), at(3, 7), at(4, 8), at(5, 9) });
    // A file caught at every length while it grows: never more samples than
    // whole slots, and the header-only prefixes still decode.
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        const std::optional<FlightRecorderRing> ring = decodeFlightRecorder(whole.left(length));
        // At length 255 the payload is 191 bytes and gives one sample; at 256 it is 192 and gives
        // two.
        QCOMPARE(ring.has_value(), length >= 64);
        if (ring)
            QCOMPARE(ring->samples.size(), (length - 64) / 96);
    }
    // Damage anywhere: a wrong header gives no ring, a wrong record only
    // loses that record (or its values).
    QRandomGenerator random(20261226);
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = whole;
        // Between one and four bytes are overwritten. A new byte may equal the old one, so a round
        // can also leave the file as it was.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            damaged[int(random.bounded(int(damaged.size())))] = char(random.bounded(256));
        // The upper bound is exclusive, so adding one lets the cut keep the whole file; zero bytes
        // is possible too.
        const std::optional<FlightRecorderRing> ring
            = decodeFlightRecorder(damaged.left(random.bounded(int(damaged.size()) + 1)));
        // Capacity limits the count even when the record size is hit: at 24 bytes a record the
        // 480-byte payload would divide into 20 slots, yet five is the most that may be read.
        if (ring)
            QVERIFY(ring->samples.size() <= 5);
    }
}

// Covers what the text decoder forgives and what it does not. The lines stand in the order 30, 10,
// 20 and must come out sorted by time.
void TstCoachFlightRecorder::ndjsonLinesDecodeLeniently()
{
    // The text mixes CRLF, LF and a lone CR as line ends and leaves the last line open. The blank
    // line, the plain words, the array, the zero time and the time given as a string must each be
    // skipped without hurting their neighbours.
    const QString text = QStringLiteral("{\"ts\": 30, \"rss_mb\": 5, \"sampler_timed_out\": 1}\r\n"
                                        "\r\n"
                                        "not json\n"
                                        "[1, 2]\n"
                                        "{\"ts\": 0, \"rss_mb\": 9}\n"
                                        "{\"ts\": \"12\"}\n"
                                        "   {\"ts\": 10, \"gpu_cfg_error_code\": 43.7, \"provider_in_use\": 3, "
                                        "\"sampler_timed_out\": true, \"cpu_pct\": \"high\"}   \r"
                                        "{\"ts\": 20, \"commit_pct\": 93}");
    const QList<FlightRecorderSample> samples = decodeFlightRecorderNdjson(text);
    QCOMPARE(times(samples), (QList<double> { 10, 20, 30 }));
    // 43.7 is cut to 43; rounding would give 44.
    QCOMPARE(samples[0].gpuCfgErrorCode, 43);
    QCOMPARE(samples[0].providerInUse, 3);
    QCOMPARE(samples[0].samplerTimedOut, true);
    // A value of the wrong type is lost alone, and the line's other values stay.
    QVERIFY(!samples[0].cpuPct);
    QCOMPARE(samples[1].commitPct, 93.0);
    // The number 1 is not taken for true, so the flag is absent.
    QVERIFY(!samples[2].samplerTimedOut);
    QCOMPARE(samples[2].rssMb, 5.0);

    // A value that cannot become an integer ends the decode; earlier lines stay.
    const QString overflow = QStringLiteral("{\"ts\": 5}\n{\"ts\": 6, \"provider_in_use\": 1e300}\n{\"ts\": 7}");
    // Time 7 is lost along with 6, although its own line is good. A line that is not JSON, by
    // contrast, costs just itself.
    QCOMPARE(times(decodeFlightRecorderNdjson(overflow)), QList<double> { 5 });
    // Deep nesting on one line is skipped, not recursed into.
    const QString deep = QString(20000, QLatin1Char('[')) + QStringLiteral("\n{\"ts\": 8}");
    QCOMPARE(times(decodeFlightRecorderNdjson(deep)), QList<double> { 8 });
    // A line cut short by a preallocated file's zeros is not a sample.
    const QString zeros = QStringLiteral("{\"ts\": 9}") + QString(3, QChar(0)) + QStringLiteral("\n{\"ts\": 11}");
    QCOMPARE(times(decodeFlightRecorderNdjson(zeros)), QList<double> { 11 });
}

// Walks through the order in which the reader tries its sources. The steps share one directory and
// build on each other's files, so they cannot be reordered freely.
void TstCoachFlightRecorder::tailPrefersRingThenPreviousThenText()
{
    TempDir dir;
    const CoachRuntimeDir runtime(dir.path());
    QVERIFY(readFlightRecorderTail(runtime).isEmpty());

    dir.write(QStringLiteral("flight_recorder.ndjson"), "{\"ts\": 1000}\n{\"ts\": 1400}\n");
    // The two lines are 400 s apart and the older one is dropped, so the reader applies a window
    // that ends at its newest sample.
    QCOMPARE(times(readFlightRecorderTail(runtime)), QList<double> { 1400 });
    // A text twin that is not UTF-8 counts as absent.
    dir.write(QStringLiteral("flight_recorder.ndjson"), "{\"ts\": 1000}\n\xff\xfe\n");
    // The bytes ff and fe cannot occur in UTF-8, and they cost the whole file, including the good
    // first line.
    QVERIFY(readFlightRecorderTail(runtime).isEmpty());
    // Puts the good text back, so the steps below show rings chosen ahead of a text that is usable
    // and newer.
    dir.write(QStringLiteral("flight_recorder.ndjson"), "{\"ts\": 1000}\n{\"ts\": 1400}\n");

    // An empty current ring falls through to the previous one; the rings
    // are never merged.
    dir.write(QStringLiteral("flight_recorder.bin"), flightRecorderFile({}, {}));
    dir.write(QStringLiteral("flight_recorder.bin.prev"), flightRecorderFile({}, { at(500), at(600) }));
    QCOMPARE(times(readFlightRecorderTail(runtime)), (QList<double> { 500, 600 }));
    dir.write(QStringLiteral("flight_recorder.bin"), flightRecorderFile({}, { at(900) }));
    QCOMPARE(times(readFlightRecorderTail(runtime)), QList<double> { 900 });

    // The asynchronous reader works on the same directory and must agree with the direct call
    // above.
    auto async = runUntilDone(readFlightRecorderTailAsync(runtime, std::chrono::seconds(120)));
    QVERIFY(async->done && async->value);
    QCOMPARE(times(*async->value), QList<double> { 900 });
}

// The window is measured back from the newest sample, not from the present, and includes its far
// edge: 400 - 300 = 100, so the sample at 100 stays.
void TstCoachFlightRecorder::tailWithinWindow()
{
    const QList<FlightRecorderSample> samples { sample(0), sample(100), sample(400) };
    QCOMPARE(times(tailWithin(samples, std::chrono::seconds(300))), (QList<double> { 100, 400 }));
    // The newest sample has age zero, so even an empty window keeps it.
    QCOMPARE(times(tailWithin(samples, std::chrono::milliseconds(0))), QList<double> { 400 });
    QCOMPARE(times(tailWithin(samples, std::chrono::hours(1))), (QList<double> { 0, 100, 400 }));
    QVERIFY(tailWithin({}, std::chrono::seconds(300)).isEmpty());
}

// The rows sit on or just beside each threshold, to fix both its value and whether the value
// itself counts.
void TstCoachFlightRecorder::trajectoryThresholds_data()
{
    QTest::addColumn<QList<FlightRecorderSample>>("samples");
    QTest::addColumn<bool>("oom");
    QTest::addColumn<bool>("thermal");
    QTest::addColumn<bool>("vram");

    const auto rss = [](double ts, double mb) {
        FlightRecorderSample s = sample(ts);
        s.rssMb = mb;
        return s;
    };
    // Wraps one edited sample in a list, which shows that these warnings need no history.
    const auto with = [](auto change) {
        FlightRecorderSample s = sample(10);
        change(s);
        return QList<FlightRecorderSample> { s };
    };
    QTest::addRow("slope 30, last 1030") << QList { rss(0, 1000), rss(60, 1030) } << false << false << false;
    // Same slope as the row above, 30 MB in one minute, but at a higher level. Growth raises the
    // warning when resident memory is already high, not by itself.
    QTest::addRow("slope 30, last 1600") << QList { rss(0, 1570), rss(60, 1600) } << true << false << false;
    // The last value matches the row above while the slope is 25, so growth has to exceed 25 MB
    // per minute.
    QTest::addRow("slope 25 exactly") << QList { rss(0, 1575), rss(60, 1600) } << false << false << false;
    // Available memory must be below 500 to warn, whereas commit 92, GPU 87 and the video memory
    // share below warn on reaching their value.
    QTest::addRow("available 499.9") << with([](auto &s) { s.availableMb = 499.9; }) << true << false << false;
    QTest::addRow("available 500") << with([](auto &s) { s.availableMb = 500; }) << false << false << false;
    QTest::addRow("commit 92") << with([](auto &s) { s.commitPct = 92; }) << true << false << false;
    QTest::addRow("commit 91.99") << with([](auto &s) { s.commitPct = 91.99; }) << false << false << false;
    QTest::addRow("gpu 87 C") << with([](auto &s) { s.gpuTempC = 87; }) << false << true << false;
    QTest::addRow("gpu 86.9 C") << with([](auto &s) { s.gpuTempC = 86.9; }) << false << false << false;
    // 7600 / 8000 is 0.95, which is enough to count as exhausted.
    QTest::addRow("vram 7600 of 8000") << with([](auto &s) {
        s.gpuMemUsedMb = 7600;
        s.gpuMemTotalMb = 8000;
    }) << false << false << true;
    // A total of zero gives no usable share, so the row expects no warning.
    QTest::addRow("vram total 0") << with([](auto &s) {
        s.gpuMemUsedMb = 7600;
        s.gpuMemTotalMb = 0;
    }) << false << false << false;
    QTest::addRow("nothing known") << with([](auto &) {}) << false << false << false;
}

void TstCoachFlightRecorder::trajectoryThresholds()
{
    QFETCH(QList<FlightRecorderSample>, samples);
    QFETCH(bool, oom);
    QFETCH(bool, thermal);
    QFETCH(bool, vram);
    const TrajectorySummary summary = analyzeTrajectory(samples);
    QCOMPARE(summary.oomSuspected, oom);
    QCOMPARE(summary.thermalRamp, thermal);
    QCOMPARE(summary.vramExhaustion, vram);
    // The slope is checked for one row, found by its name; if the row is renamed, this check no
    // longer runs.
    if (QTest::currentDataTag() == QLatin1String("slope 30, last 1030"))
        QCOMPARE(summary.rssSlopeMbPerMin, 30.0);
}

// Checks the map form of the summary: which keys are there without data, and which sample each
// value comes from.
void TstCoachFlightRecorder::trajectorySummaryFields()
{
    const QVariantMap empty = analyzeTrajectory({}).toContext();
    // QVariantMap keeps its keys sorted, so the list must be alphabetical. Optional readings are
    // left out instead of being stored as empty values.
    QCOMPARE(empty.keys(),
        (QStringList { "last_sample_ts", "oom_suspected", "sample_count", "sampler_ever_timed_out", "span_sec",
            "thermal_ramp", "vram_exhaustion" }));
    QCOMPARE(empty.value("sample_count").toLongLong(), 0);

    FlightRecorderSample first = sample(1000);
    first.rssMb = 800;
    first.providerInUse = 3;
    first.gpuCfgErrorCode = 43;
    first.samplerTimedOut = true;
    FlightRecorderSample middle = sample(1000.5);
    middle.rssMb = 900;
    FlightRecorderSample last = sample(1090);
    last.providerInUse = 0;
    last.availableMb = 2048;
    const QVariantMap context = analyzeTrajectory({ first, middle, last }).toContext();
    QCOMPARE(context.value("sample_count").toLongLong(), 3);
    QCOMPARE(context.value("span_sec").toDouble(), 90.0);
    QCOMPARE(context.value("last_sample_ts").toDouble(), 1090.0);
    // The last sample has no resident memory, so the value comes from the newest sample that does.
    QCOMPARE(context.value("rss_last_mb").toDouble(), 900.0);
    // The two resident-memory samples are only 0.5 s apart: no slope.
    QVERIFY(!context.contains("rss_slope_mb_per_min"));
    // The newest sample's zero is a real provider number, and the context gives a name in place of
    // a number.
    QCOMPARE(context.value("last_provider").toString(), QStringLiteral("cuda"));
    // The code and the timeout flag were set in the first sample alone and must still reach the
    // summary.
    QCOMPARE(context.value("gpu_cfg_error_code").toLongLong(), 43);
    QCOMPARE(context.value("sampler_ever_timed_out").toBool(), true);
    QCOMPARE(context.value("sys_avail_min_mb").toDouble(), 2048.0);
    QVERIFY(!context.contains("gpu_temp_max_c"));

    FlightRecorderSample single = sample(5);
    single.rssMb = 100;
    // One point has no slope, so the field is absent and not zero.
    QVERIFY(!analyzeTrajectory({ single }).rssSlopeMbPerMin);
}

// Runs the tests under a core application without a GUI. The moc output has to be included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstCoachFlightRecorder)
#include "tst_coach_flight_recorder.moc"
