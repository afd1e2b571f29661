// The coach's runtime-directory files as the application reads them: files
// caught half-written, wrongly typed keys, bytes that are not UTF-8, files
// far larger than any the coach writes, and the claim-by-rename drains.

#include "core/services/coach/link/coach_runtime_files.h"
#include "support/flight_recorder_bytes.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <qcorotimer.h>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Puts hand-made bytes into a temporary directory and checks what CoachPersistedState and the
// structs parsed from its files make of them. A state is bound to the directory when it is built
// but looks at the disk on each read, so tests can write or replace a file between two reads
// through one state. The drain tests pass in a RecordingSender, run the returned coroutine to its
// end, and compare the list of entries the sender saw with the files left in the folder. The
// judgements on prior sessions and live states work on plain values and touch no file.
CoachPersistedState stateIn(const TempDir &dir)
{
    return CoachPersistedState(CoachRuntimeDir(dir.path()));
}

// Scales to milliseconds before the cast, so fractions down to a millisecond survive: 1.5 becomes
// 1500. Qt::UTC keeps the time zone of the test machine out of the comparison.
QDateTime utc(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

// A sender that records what it was given and answers from a script.
struct RecordingSender
{
    // Held through a shared pointer because sender() hands out lambdas with their own captures.
    // All of them append to this one list, which the test can still read after the drain has
    // finished.
    std::shared_ptr<QList<Json>> seen = std::make_shared<QList<Json>>();
    // True takes the entry out of the folder. False or an exception leaves it there for a later
    // drain.
    std::function<bool(const Json &)> answer = [](const Json &) { return true; };
    // Above zero, the sender suspends before it records anything, which gives a second drain room
    // to run in between.
    std::chrono::milliseconds delay { 0 };

    // The answer and the delay are copied when this is called. Changing them on the struct later
    // does not reach a sender already handed out, so a test that changes its script has to call
    // sender() again. The captures live in the lambda and not in the coroutine frame, so the
    // lambda must outlive a suspended call, while the entry is a by-value parameter and lives in
    // the frame.
    CoachPersistedState::Sender sender() const
    {
        return [seen = seen, answer = answer, delay = delay](Json entry) -> QCoro::Task<bool> {
            if (delay.count() > 0)
                co_await QCoro::sleepFor(delay);
            // Recorded before the answer is asked for, so an entry whose answer throws still
            // counts as seen.
            seen->append(entry);
            co_return answer(entry);
        };
    }
};

} // namespace

// QtTest runs a slot once for each row of the slot with the same name plus "_data". The slots
// share no members, and those that need files make their own TempDir, so no test depends on what
// another left behind.
class TstCoachRuntimeFiles : public QObject
{
    Q_OBJECT

private slots:
    void unreadableFilesGiveNothing_data();
    void unreadableFilesGiveNothing();
    void heartbeatKeysAreReadOneByOne_data();
    void heartbeatKeysAreReadOneByOne();
    void heartbeatAsyncMatchesBlockingRead();
    void heartbeatContextHasOnlyKnownValues();
    void sessionAndHandshake_data();
    void sessionAndHandshake();
    void episodeReadAndWrittenBack();
    void shutdownHintAndMarkers_data();
    void shutdownHintAndMarkers();
    void priorSessionJudgements_data();
    void priorSessionJudgements();
    void faulthandlerTail();
    void incidentIdFallsBackToFlightRecorder();
    void drainSendsJsonFilesInPathOrder();
    void drainKeepsRefusedAndDropsUndecodable();
    void overlappingDrainsSendEachEntryOnce();
    void isLiveStates();
};

// Each row is one reason for a reader to give nothing: no complete JSON, JSON whose top level is
// not an object, invalid bytes, or content beyond a limit. Where it can, a row carries an
// otherwise usable "ts", so that a reader that overlooked the defect would return a value and fail
// the test.
void TstCoachRuntimeFiles::unreadableFilesGiveNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("white space") << QByteArray(" \n\t ");
    QTest::addRow("torn write") << QByteArray(R"({"ts": 1700000000.5, "pid": 12, "sta)");
    // Well-formed, with a usable object inside, but the readers want the object itself at the top
    // level.
    QTest::addRow("json list") << QByteArray(R"([{"ts": 1}])");
    QTest::addRow("json number") << QByteArray("42");
    QTest::addRow("json null") << QByteArray("null");
    // 0xC3 opens a two-byte character and needs a second byte from 0x80 to 0xBF. 0x28 is a plain
    // "(".
    QTest::addRow("bad utf-8") << QByteArray("{\"ts\": 5, \"state\": \"\xC3\x28\"}");
    // 0xC0 0xAF spells "/" (0x2F) in two bytes where one is enough, a form UTF-8 forbids.
    QTest::addRow("overlong utf-8") << QByteArray("{\"ts\": 5, \"state\": \"\xC0\xAF\"}");
    // The object takes 9 bytes and the NULs 3. The explicit length of 12 is needed because
    // QByteArray would otherwise stop at the first NUL and turn this into a valid file.
    QTest::addRow("nul bytes") << QByteArray("{\"ts\": 5}\0\0\0", 12);
    // The brackets balance, so nothing but the depth of 100,000 levels stands in the way of
    // reading it.
    QTest::addRow("deep nesting") << (QByteArray("{\"a\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    // The padding alone is exactly 1 MiB, and the text around it pushes the file over. The JSON is
    // valid and "ts" is usable, so size is the sole ground for giving nothing.
    QByteArray big = "{\"ts\": 1700000000, \"pad\": \"" + QByteArray(1024 * 1024, 'x') + "\"}";
    QTest::addRow("valid but above 1 MiB") << big;
}

// The same bytes go under five names, so all the readers are held to one rule for damaged input.
void TstCoachRuntimeFiles::unreadableFilesGiveNothing()
{
    QFETCH(QByteArray, bytes);
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    for (const QString &name :
        { QStringLiteral("heartbeat.json"), QStringLiteral("session.json"), QStringLiteral("sentinel.json"),
            QStringLiteral("episode.json"), QStringLiteral("shutdown_expected.marker") })
        dir.write(name, bytes);
    QVERIFY(!state.readHeartbeat());
    QVERIFY(!state.readSession());
    QVERIFY(!state.readSentinelInfo());
    QVERIFY(!state.readEpisode());
    QVERIFY(!state.readShutdownExpectedHint());
    // Looks at session.json first and then at the flight recorder. The first is unreadable here
    // and the second does not exist, so no id is left to find.
    QVERIFY(!state.readIncidentId());
}

// One badly typed key must not cost the rest of the heartbeat. "hasWall" says whether "ts" can be
// turned into a date, which is a separate question from whether it was read as a number.
void TstCoachRuntimeFiles::heartbeatKeysAreReadOneByOne_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("ts");
    QTest::addColumn<bool>("hasWall");
    QTest::addColumn<QString>("matchId");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("workers"); // "name=value,..." or "none"

    QTest::addRow("all keys") << QByteArray(
        R"({"ts": 1700000000.25, "pid": 4242, "match_id": "77", "state": "idle", "clock": 12.9, "rss_mb": 512.5,
            "workers": {"gsi": true}})")
                              << 1700000000.25 << true << "77"
                              << "idle"
                              << "gsi=true";
    // A number in quotes is not converted: ts stays at 0.0 and there is no wall time, yet the
    // state from the same file is kept.
    QTest::addRow("ts as text") << QByteArray(R"({"ts": "1700000000", "state": "starting"})") << 0.0 << false << ""
                                << "starting"
                                << "none";
    // Ids are more lenient than "ts": a number is accepted and becomes its decimal text.
    QTest::addRow("numeric match id") << QByteArray(R"({"ts": 10, "match_id": 7712345678})") << 10.0 << true
                                      << "7712345678"
                                      << ""
                                      << "none";
    // An empty object counts as no worker information at all, the same as a missing key or a wrong
    // type.
    QTest::addRow("empty workers") << QByteArray(R"({"ts": 1, "workers": {}})") << 1.0 << true << ""
                                   << ""
                                   << "none";
    QTest::addRow("workers list") << QByteArray(R"({"ts": 1, "workers": [true]})") << 1.0 << true << ""
                                  << ""
                                  << "none";
    // A worker whose value is not a boolean keeps its name but has an unknown state, shown as
    // null. Dropping it would hide that the coach listed it.
    QTest::addRow("mixed workers") << QByteArray(R"({"ts": 1, "workers": {"a": true, "b": "yes"}})") << 1.0 << true
                                   << ""
                                   << ""
                                   << "a=true,b=null";
    // The number is kept as it was written, but a time before the epoch gives no date.
    QTest::addRow("negative ts") << QByteArray(R"({"ts": -5})") << -5.0 << false << ""
                                 << ""
                                 << "none";
    // 1e308 is still a finite double and is kept, though no date can hold it. The pid and the
    // clock do not fit an integer, so they must come out absent. Converting such a double to an
    // int is undefined behaviour in C++.
    QTest::addRow("huge numbers") << QByteArray(R"({"ts": 1e308, "pid": 1e300, "clock": -1e300})") << 1e308 << false
                                  << ""
                                  << ""
                                  << "none";
}

// Absent texts are folded into an empty string by value_or, which lets the table use "" for a
// missing key. Workers need the separate word "none", since a missing map and a map with unknown
// entries are different results.
void TstCoachRuntimeFiles::heartbeatKeysAreReadOneByOne()
{
    QFETCH(QByteArray, json);
    QFETCH(double, ts);
    QFETCH(bool, hasWall);
    QFETCH(QString, matchId);
    QFETCH(QString, state);
    QFETCH(QString, workers);
    TempDir dir;
    dir.write(QStringLiteral("heartbeat.json"), json);
    const std::optional<CoachHeartbeat> heartbeat = stateIn(dir).readHeartbeat();
    QVERIFY(heartbeat);
    QCOMPARE(heartbeat->ts, ts);
    QCOMPARE(heartbeat->tsWall().has_value(), hasWall);
    QCOMPARE(heartbeat->matchId.value_or(QString()), matchId);
    QCOMPARE(heartbeat->state.value_or(QString()), state);
    QStringList got;
    // Flattens the map into text in its own order, so the table's "a=true,b=null" fixes that order
    // as well as the three possible states of a worker.
    if (heartbeat->workers)
        for (const auto &[name, alive] : *heartbeat->workers)
            got << name + QLatin1Char('=') + (alive ? (*alive ? "true" : "false") : "null");
    QCOMPARE(heartbeat->workers ? got.join(QLatin1Char(',')) : QStringLiteral("none"), workers);
    // These checks hang on the row's tag. Renaming the row in the data function would skip them
    // without any failure.
    if (QTest::currentDataTag() == QLatin1String("all keys")) {
        QCOMPARE(heartbeat->pid, 4242);
        QCOMPARE(heartbeat->clock, 12); // truncated toward zero
        QCOMPARE(heartbeat->rssMb, 512.5);
        // 1700000000.25 s times 1000 is 1700000000250 ms, which shows that the quarter second is
        // not lost on the way to a date.
        QCOMPARE(heartbeat->tsWall()->toMSecsSinceEpoch(), 1700000000250LL);
    }
    if (QTest::currentDataTag() == QLatin1String("huge numbers")) {
        QVERIFY(!heartbeat->pid);
        QVERIFY(!heartbeat->clock);
    }
}

// There are two layers of optional here. The outer one says that the task delivered a result, the
// inner one whether a heartbeat was found. A missing file must end the task normally with an empty
// inner value, not with an error.
void TstCoachRuntimeFiles::heartbeatAsyncMatchesBlockingRead()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    auto missing = runUntilDone(state.readHeartbeatAsync());
    QVERIFY(missing->done && missing->value && !missing->value->has_value());
    dir.write(QStringLiteral("heartbeat.json"), R"({"ts": 99.5, "state": "idle"})");
    auto present = runUntilDone(state.readHeartbeatAsync());
    QVERIFY(present->done && present->value && present->value->has_value());
    QCOMPARE((*present->value)->ts, 99.5);
    QCOMPARE((*present->value)->state, QStringLiteral("idle"));
}

// The context map leaves out what is unknown instead of filling in defaults, so whoever reads it
// can tell "no pid" from "pid 0".
void TstCoachRuntimeFiles::heartbeatContextHasOnlyKnownValues()
{
    const CoachHeartbeat sparse = CoachHeartbeat::fromJson(Json::parse(R"({"ts": 3, "pid": "x"})"));
    QCOMPARE(sparse.toContext().keys(), QStringList { QStringLiteral("ts") });
    const CoachHeartbeat full = CoachHeartbeat::fromJson(Json::parse(
        R"({"ts": 3, "pid": 9, "match_id": 5, "state": "s", "clock": 1, "rss_mb": 2, "workers": {"w": false, "v": 1}})"));
    const QVariantMap context = full.toContext();
    // QVariantMap returns its keys sorted, so this list is alphabetical and not in the order of
    // the JSON.
    QCOMPARE(context.keys(), (QStringList { "clock", "match_id", "pid", "rss_mb", "state", "ts", "workers" }));
    const QVariantMap workers = context.value("workers").toMap();
    QCOMPARE(workers.value("w"), QVariant(false));
    // The value 1 is not a boolean, so "v" is present with a null value. Testing contains() as
    // well matters, because value() also gives a null variant for a key that is not there.
    QVERIFY(workers.contains("v") && workers.value("v").isNull());
}

// "appDir" is the directory the application believes in, to be compared with the one the coach
// reported. "problems" is compared as a list, so both the wording and the order of the messages
// are fixed.
void TstCoachRuntimeFiles::sessionAndHandshake_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QStringList>("problems");

    const QString app = QStringLiteral("C:\\Users\\p\\AppData\\Local\\Quorvalis\\runtime");
    QTest::addRow("agrees") << QByteArray(
        R"({"session_id": "s1", "runtime_dir": "C:\\Users\\p\\AppData\\Local\\Quorvalis\\runtime",
            "runtime_dir_injected": true, "schema_version": 1})")
                            << app << "s1" << QStringList();
    // Surrounding spaces, letter case and trailing backslashes do not count as a difference. This
    // row also leaves out the injected flag and the schema version, and neither absence is a
    // problem.
    QTest::addRow("case and trailing backslash") << QByteArray(
        R"({"session_id": "s", "runtime_dir": "  c:\\users\\P\\appdata\\local\\quorvalis\\RUNTIME\\\\ "})")
                                                 << app << "s" << QStringList();
    // The kind of slash is not evened out, so the same folder written with "/" is a mismatch. The
    // message quotes both paths as they were given, not in the form used for comparing.
    QTest::addRow("forward slash differs")
        << QByteArray(R"({"session_id": "s", "runtime_dir": "C:/Users/p/AppData/Local/Quorvalis/runtime"})") << app
        << "s"
        << QStringList { QStringLiteral("runtime dir mismatch: coach=\"C:/Users/p/AppData/Local/Quorvalis/runtime\" "
                                        "app=\"C:\\Users\\p\\AppData\\Local\\Quorvalis\\runtime\"") };
    // A null session id falls through to incident_id. The text "false" is not the boolean false,
    // so it raises no complaint, and the trailing slash in "/r/" is ignored on the application's
    // side too.
    QTest::addRow("incident id fallback, injected as text")
        << QByteArray(R"({"session_id": null, "incident_id": "inc-9", "runtime_dir": "/r",
            "runtime_dir_injected": "false"})")
        << "/r/"
        << "inc-9" << QStringList();
    // Problems add up instead of stopping at the first, in the order injection, directory, schema.
    // The numeric session id becomes the text "17".
    QTest::addRow("every problem")
        << QByteArray(R"({"session_id": 17, "runtime_dir": "", "runtime_dir_injected": false, "schema_version": 2})")
        << "/r"
        << "17"
        << QStringList { QStringLiteral("coach did not receive the injected runtime dir (fell back to its own)"),
               QStringLiteral("coach did not report a runtime_dir"), QStringLiteral("schema mismatch: coach=2 app=1") };
    // A schema version given as text is treated as not reported, so just the missing directory
    // remains.
    QTest::addRow("no runtime dir key, schema text")
        << QByteArray(R"({"schema_version": "2"})") << "/r"
        << "" << QStringList { QStringLiteral("coach did not report a runtime_dir") };
}

void TstCoachRuntimeFiles::sessionAndHandshake()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, appDir);
    QFETCH(QString, sessionId);
    QFETCH(QStringList, problems);
    TempDir dir;
    dir.write(QStringLiteral("session.json"), json);
    const CoachPersistedState state = stateIn(dir);
    const std::optional<CoachSession> session = state.readSession();
    QVERIFY(session);
    QCOMPARE(session->sessionId.value_or(QString()), sessionId);
    QCOMPARE(session->handshakeProblems(appDir), problems);
    // The directory holds no flight recorder, so the incident id can come from session.json alone
    // and has to agree with the session's own id.
    QCOMPARE(state.readIncidentId().value_or(QString()), sessionId);
}

// Covers the round trip of an episode: lenient reading, then writing back what was understood.
// Reading the file and having a current episode are different things, since the latter also needs
// an id.
void TstCoachRuntimeFiles::episodeReadAndWrittenBack()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    QVERIFY(!currentEpisode(state));
    // The object is readable, so readEpisode succeeds, but a null id means that no episode is
    // current.
    dir.write(QStringLiteral("episode.json"), R"({"owner": "sentinel", "episode_id": null})");
    QVERIFY(state.readEpisode());
    QVERIFY(!currentEpisode(state));

    // Mixes the conversions: 77.9 is cut to 77, the text "soon" is not a time and is left out, and
    // the list entries 3 and null become "3" and "".
    dir.write(QStringLiteral("episode.json"),
        R"({"episode_id": "ep-1", "owner": "sentinel", "coach_pid": 77.9, "detected_at": "soon",
            "failure_class": "coach_hung", "reported_by": ["sentinel", 3, null]})");
    const std::optional<Episode> episode = currentEpisode(state);
    QVERIFY(episode);
    QCOMPARE(episode->episodeId, QStringLiteral("ep-1"));
    QCOMPARE(episode->coachPid, 77);
    QVERIFY(!episode->detectedAt);
    QVERIFY(!episode->killOwner);
    QCOMPARE(episode->reportedBy, (QStringList { "sentinel", "3", "" }));
    const Json back = episode->toJson();
    // Compared as text, so the key order is part of what is checked. Keys without a value, such as
    // detected_at, are not written at all, where writing null would be another result.
    QCOMPARE(back.dump(),
        std::string(R"({"episode_id":"ep-1","owner":"sentinel","coach_pid":77,"failure_class":"coach_hung",)"
                    R"("reported_by":["sentinel","3",""]})"));

    // A reported_by that is not a list becomes an empty one. Unlike the other absent keys it is
    // still written, as [].
    const std::optional<Episode> bare = Episode::fromJson(Json::parse(R"({"episode_id": 5, "reported_by": "x"})"));
    QVERIFY(bare);
    QCOMPARE(bare->toJson().dump(), std::string(R"({"episode_id":"5","reported_by":[]})"));
}

// A hint needs an object with a numeric "ts" above zero. Zero, negative, quoted and bare numbers
// all count as no hint.
void TstCoachRuntimeFiles::shutdownHintAndMarkers_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<double>("hint"); // 0: none
    QTest::addRow("positive") << QByteArray(R"({"ts": 1700000000.5})") << 1700000000.5;
    QTest::addRow("zero") << QByteArray(R"({"ts": 0})") << 0.0;
    QTest::addRow("negative") << QByteArray(R"({"ts": -3})") << 0.0;
    QTest::addRow("text") << QByteArray(R"({"ts": "1700000000"})") << 0.0;
    QTest::addRow("not an object") << QByteArray("1700000000") << 0.0;
}

// The two markers are read differently: the clean exit is a matter of the file existing, so bytes
// that are not even text are enough, while the shutdown marker has to be parsed.
void TstCoachRuntimeFiles::shutdownHintAndMarkers()
{
    QFETCH(QByteArray, marker);
    QFETCH(double, hint);
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    QVERIFY(!state.hasCleanExitMarker());
    dir.write(QStringLiteral("shutdown_expected.marker"), marker);
    dir.write(QStringLiteral("clean_exit.marker"), "not json at all \xff");
    QVERIFY(state.hasCleanExitMarker());
    QCOMPARE(state.readShutdownExpectedHint().value_or(0), hint);
}

// The limit is 90 s of silence. Below it, the heartbeat is recent enough for the session to pass
// as normal, and a clean exit marker settles the matter whatever the age.
void TstCoachRuntimeFiles::priorSessionJudgements_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<double>("heartbeatAgeSec"); // -1: no heartbeat
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("abnormal");
    QTest::addRow("89 s old") << false << 89.0 << true << false;
    QTest::addRow("91 s old") << false << 91.0 << false << true;
    // The limit itself already counts as abnormal, so the comparison is "90 or more".
    QTest::addRow("exactly 90 s") << false << 90.0 << false << true;
    QTest::addRow("from the future") << false << -30.0 << false << false;
    // A session that left no heartbeat is abnormal, whereas with neither file there was no session
    // to judge.
    QTest::addRow("session, no heartbeat") << false << -1.0 << true << true;
    QTest::addRow("neither") << false << -1.0 << false << false;
    QTest::addRow("clean marker") << true << 600.0 << true << false;
}

// The value -1 stands for "no heartbeat" and is compared exactly, so the row with -30 still yields
// a real heartbeat, 30 s ahead of now.
void TstCoachRuntimeFiles::priorSessionJudgements()
{
    QFETCH(bool, marker);
    QFETCH(double, heartbeatAgeSec);
    QFETCH(bool, session);
    QFETCH(bool, abnormal);
    const double now = 1'700'000'000.0;
    const std::optional<double> beat
        = heartbeatAgeSec == -1.0 ? std::nullopt : std::optional<double>(now - heartbeatAgeSec);
    QCOMPARE(isAbnormalPriorSession(marker, beat, utc(now), session), abnormal);

    // The announced end: up to 120 s before the last sign of life counts.
    const double alive = 1'700'000'000.0;
    QVERIFY(priorExitWasExpected(alive - 119, alive));
    QVERIFY(priorExitWasExpected(alive - 120, alive));
    // The window includes its edge: 120 s before the last sign of life is accepted, 121 s is not.
    // A hint later than that sign, here by 5 s, is accepted as well.
    QVERIFY(!priorExitWasExpected(alive - 121, alive));
    QVERIFY(priorExitWasExpected(alive + 5, alive));
    // Without a heartbeat time, or with one of 0, there is nothing to measure against, so a hint
    // as small as 5 is enough.
    QVERIFY(priorExitWasExpected(5, std::nullopt));
    QVERIFY(priorExitWasExpected(5, 0.0));
    // The hint itself must exist and be above zero, however recent the last sign of life was.
    QVERIFY(!priorExitWasExpected(std::nullopt, alive));
    QVERIFY(!priorExitWasExpected(0.0, alive));
}

void TstCoachRuntimeFiles::faulthandlerTail()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    QVERIFY(!state.readFaulthandlerTail());
    dir.write(QStringLiteral("faulthandler.dump"), "");
    QVERIFY(!state.readFaulthandlerTail());
    dir.write(QStringLiteral("faulthandler.dump"), " \n\t \n");
    QVERIFY(!state.readFaulthandlerTail());

    // 20,000 bytes: the head is dropped, the tail trimmed.
    QByteArray dump = QByteArray(20000 - 16384, 'H') + QByteArray(16384 - 2, 'T') + " \n";
    // The dump is 3616 "H", 16382 "T" and two blanks. The last 16384 bytes start exactly at the
    // first "T", and trimming removes the blanks, which leaves 16382 characters.
    dir.write(QStringLiteral("faulthandler.dump"), dump);
    QCOMPARE(state.readFaulthandlerTail(), QString(16384 - 2, QLatin1Char('T')));

    // A cut through a character at the start of the tail is replaced, not fatal.
    QByteArray cut = QByteArray(100, 'x') + QByteArray("\xE2\x82\xAC").repeated(6000);
    // The file has 100 + 18000 = 18100 bytes, so the tail starts at offset 1716. That is 1616
    // bytes into the three-byte characters, and 1616 leaves a remainder of 2, so the tail begins
    // with the last byte of a split character.
    dir.write(QStringLiteral("faulthandler.dump"), cut);
    const std::optional<QString> tail = state.readFaulthandlerTail();
    QVERIFY(tail);
    // Checks just the end of the text, which leaves open how many replacement characters stand at
    // the start.
    QVERIFY(tail->endsWith(QString(10, QChar(0x20AC))));
}

void TstCoachRuntimeFiles::incidentIdFallsBackToFlightRecorder()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    FlightRecorderHeaderSpec header;
    header.sessionId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    FlightRecorderRecordSpec sample;
    sample.ts = 1'700'000'000.0;
    sample.rssMb = 100;

    // A ring without samples does not name the incident.
    dir.write(QStringLiteral("flight_recorder.bin"), flightRecorderFile(header, {}));
    QVERIFY(!state.readIncidentId());
    // The older ring is consulted when the current one has no samples. Its 16 id bytes are shown
    // in the usual grouped UUID form.
    dir.write(QStringLiteral("flight_recorder.bin.prev"), flightRecorderFile(header, { sample }));
    QCOMPARE(state.readIncidentId(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));

    header.sessionId = QByteArray(16, '\0');
    dir.write(QStringLiteral("flight_recorder.bin"), flightRecorderFile(header, { sample }));
    QVERIFY(!state.readIncidentId());

    dir.write(QStringLiteral("session.json"), R"({"session_id": ""})");
    QVERIFY(!state.readIncidentId());
    // An id in session.json is enough by itself, whatever the rings contain.
    dir.write(QStringLiteral("session.json"), R"({"session_id": "sess-1"})");
    QCOMPARE(state.readIncidentId(), QStringLiteral("sess-1"));
}

// A drain takes regular files ending in .json, sends them one after another sorted by path, and
// removes those that were accepted. Its result is the number accepted.
void TstCoachRuntimeFiles::drainSendsJsonFilesInPathOrder()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    RecordingSender recording;
    // The spool folder does not exist yet. That is an empty drain with the result 0, not an error.
    auto none = runUntilDone(state.drainSpool(recording.sender()));
    QCOMPARE(none->value, 0);

    // "b" is written before "a", so sending in order of creation would give a different sequence
    // from sending by name.
    dir.write(QStringLiteral("spool/b.json"), R"({"id": "b"})");
    dir.write(QStringLiteral("spool/a.json"), R"({"id": "a"})");
    dir.write(QStringLiteral("spool/c.txt"), R"({"id": "c"})");
    dir.write(QStringLiteral("spool/d.json.sending"), R"({"id": "d"})");
    // A directory whose name ends in .json must be neither read nor removed.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("spool/folder.json")));
    auto outcome = runUntilDone(state.drainSpool(recording.sender()));
    QVERIFY(outcome->done);
    QCOMPARE(outcome->value, 2);
    QCOMPARE(recording.seen->size(), 2);
    QVERIFY(recording.seen->at(0).at("id") == "a");
    QVERIFY(recording.seen->at(1).at("id") == "b");
    QCOMPARE(QDir(dir.filePath("spool")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { "c.txt", "d.json.sending", "folder.json" }));

    // The outbox is its own folder.
    dir.write(QStringLiteral("outbox/1.json"), R"({"endpoint": "/match_end", "payload": {}})");
    auto outbox = runUntilDone(state.drainOutbox(recording.sender()));
    QCOMPARE(outbox->value, 1);
    QVERIFY(!QFile::exists(dir.filePath("outbox/1.json")));
}

// The digits in the names fix the sending order. Entries that can be decoded but are not accepted
// stay for another try, while those that no later try could decode are removed, so they do not
// come up again in every drain.
void TstCoachRuntimeFiles::drainKeepsRefusedAndDropsUndecodable()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    dir.write(QStringLiteral("spool/1-refused.json"), R"({"id": "refused"})");
    dir.write(QStringLiteral("spool/2-list.json"), R"([{"id": "list"}])");
    dir.write(QStringLiteral("spool/3-torn.json"), R"({"id": "to)");
    dir.write(QStringLiteral("spool/4-throws.json"), R"({"id": "throws"})");
    // Valid JSON, dropped because of its size alone: the padding is already 10 bytes over 1 MiB.
    dir.write(QStringLiteral("spool/5-huge.json"), "{\"p\": \"" + QByteArray(1024 * 1024 + 10, 'x') + "\"}");
    dir.write(QStringLiteral("spool/6-ok.json"), R"({"id": "ok"})");

    RecordingSender recording;
    // An exception has to be treated like a refusal. It may not leave the drain or keep 5-huge and
    // 6-ok, which follow it, from being handled.
    recording.answer = [](const Json &entry) {
        if (entry.at("id") == "throws")
            throw std::runtime_error("relay failed");
        return entry.at("id") == "ok";
    };
    auto outcome = runUntilDone(state.drainSpool(recording.sender()));
    QVERIFY(outcome->done && !outcome->error);
    QCOMPARE(outcome->value, 1);
    QCOMPARE(recording.seen->size(), 3); // refused, throws, ok: never the list, torn or oversized entry
    QCOMPARE(QDir(dir.filePath("spool")).entryList(QDir::Files), (QStringList { "1-refused.json", "4-throws.json" }));

    // A later drain finds the refused entries again under their old names.
    recording.answer = [](const Json &) { return true; };
    // sender() is called again because the first sender still holds a copy of the old answer. Both
    // remaining files are now accepted, 1-refused and 4-throws.
    auto again = runUntilDone(state.drainSpool(recording.sender()));
    QCOMPARE(again->value, 2);
    QVERIFY(QDir(dir.filePath("spool")).entryList(QDir::Files).isEmpty());
}

// Two drains of one folder run at the same time. Each of the six entries must go to exactly one of
// them, which depends on a drain claiming a file before it suspends in the sender.
void TstCoachRuntimeFiles::overlappingDrainsSendEachEntryOnce()
{
    TempDir dir;
    const CoachPersistedState state = stateIn(dir);
    for (int i = 0; i < 6; ++i)
        dir.write(QStringLiteral("outbox/%1.json").arg(i), QByteArray("{\"n\": ") + QByteArray::number(i) + "}");
    RecordingSender recording;
    recording.delay = std::chrono::milliseconds(20);
    // startTask returns while the task is still suspended, so the second drain begins while the
    // first waits in its 20 ms delay. Running the first to its end would leave nothing to overlap.
    auto first = startTask(state.drainOutbox(recording.sender()));
    auto second = startTask(state.drainOutbox(recording.sender()));
    // Keeps the event loop turning, which the timers behind the delay need. One drain alone would
    // take about 6 × 20 = 120 ms, far below the 5 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, 5000);
    QCOMPARE(*first->value + *second->value, 6);
    QVERIFY(*second->value > 0); // they really interleaved
    // The set shows that no entry was missed. The list having the same size shows that none was
    // sent twice.
    QSet<int> seen;
    for (const Json &entry : *recording.seen)
        seen.insert(entry.at("n").get<int>());
    QCOMPARE(seen.size(), 6);
    QCOMPARE(recording.seen->size(), 6);
}

// The comparison is exact and case-sensitive. Hero selection and strategy time already count as
// live, before the game clock runs, while the state after the game does not. An unknown state is
// not live.
void TstCoachRuntimeFiles::isLiveStates()
{
    QVERIFY(CoachPersistedState::isLive(QStringLiteral("DOTA_GAMERULES_STATE_HERO_SELECTION")));
    QVERIFY(CoachPersistedState::isLive(QStringLiteral("DOTA_GAMERULES_STATE_STRATEGY_TIME")));
    QVERIFY(CoachPersistedState::isLive(QStringLiteral("DOTA_GAMERULES_STATE_PRE_GAME")));
    QVERIFY(CoachPersistedState::isLive(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS")));
    QVERIFY(!CoachPersistedState::isLive(QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME")));
    QVERIFY(!CoachPersistedState::isLive(QStringLiteral("dota_gamerules_state_game_in_progress")));
    QVERIFY(!CoachPersistedState::isLive(QStringLiteral("starting")));
    QVERIFY(!CoachPersistedState::isLive(std::nullopt));
}

// Gives the tests a QCoreApplication, whose event loop the coroutine timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TstCoachRuntimeFiles)
#include "tst_coach_runtime_files.moc"
