// The patch service's rules on virtual time: the texts it builds from coach
// replies, where the plugins folder is, the restart wait and retry, the
// error-report throttle, the shortest visible check and the reset that
// finds no plugins folder. The coach's answers are scripted per path.

#include "core/network/http_types.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/link/coach_http_client.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Answers each request from `answer`: a reply, or a thrown transport error.
class ScriptedCoach final : public CoachHttpClient
{
public:
    // The base class gets a pointer to the manual clock, so the clock must outlive this object.
    explicit ScriptedCoach(test::ManualClock &clock) : CoachHttpClient({ &clock, nullptr, {} }) { }

    // Called for each request and free to be replaced between them. It must be set before the
    // first request, since calling an empty std::function throws.
    std::function<CoachReply(const QString &path)> answer;
    QStringList paths;

protected:
    // Stands in for the network: method, headers, body and timeout are ignored and the path alone
    // picks the answer. An exception thrown by answer leaves through the coroutine and reaches
    // whoever awaits the task, as a real transport error would.
    QCoro::Task<CoachReply> send(
        QByteArray, QUrl uri, HttpHeaders, std::optional<QByteArray>, std::chrono::milliseconds) override
    {
        // Recorded before the answer is asked for, so refused requests are counted too. The retry
        // test relies on this.
        paths << uri.path();
        co_return answer(uri.path());
    }
};

CoachReply reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
{
    CoachReply r;
    r.status = status;
    r.body = body;
    r.headers.set("Content-Type", contentType);
    return r;
}

// Always throws. Being noreturn, it can be the whole body of a lambda that is declared to return a
// CoachReply. The kind varies but the text stays the same, which is why the expected messages end
// in "Connection refused".
[[noreturn]] CoachReply refuse(HttpErrorKind kind = HttpErrorKind::connectionError)
{
    throw HttpClientError(kind, std::make_shared<HttpRequest>(), QStringLiteral("Connection refused"));
}

// One patch service with all its surroundings under test control. Members are destroyed in reverse
// order, so service goes first, while the clock and coach it points to still exist. The callbacks
// capture this, so a Rig has to stay where it was built.
struct Rig
{
    test::ManualClock clock;
    ScriptedCoach coach { clock };
    // Read through a callback each time the service asks, so a test can change it between
    // operations. nullopt stands for a lifecycle that could not be read.
    std::optional<CoachLifecycle> lifecycle = CoachLifecycle::ready;
    QStringList log;
    QList<QVariantMap> reports;
    QList<QStringList> fingerprints;
    // Stays 0 unless a test installs its own waitForCoachReady that counts.
    int readyWaits = 0;
    std::unique_ptr<CoachPatchService> service;

    explicit Rig(QProcessEnvironment env = {})
    {
        CoachPatchService::Dependencies deps;
        deps.clock = &clock;
        deps.client = &coach;
        deps.coachPort = [] { return 39144; };
        deps.lifecycle = [this] { return lifecycle; };
        // The spawn time is always unknown, hence the dash in the expected log line and the null
        // seconds_since_spawn in the reports.
        deps.coachSpawnedAt = [] { return std::optional<QDateTime>(); };
        deps.log = [this](const QString &line) { log << line; };
        deps.environment = [env] { return env; };
        // Keeps the fingerprint and the extras, one entry each per report, so the last entries of
        // both lists belong together. The other two arguments are dropped.
        deps.reportWarning
            = [this](QString, QStringList fingerprint, QMap<QString, QString>, QVariantMap extras) -> QCoro::Task<> {
            fingerprints << fingerprint;
            reports << extras;
            co_return;
        };
        service = std::make_unique<CoachPatchService>(deps);
        // Finishes at once, so no operation of the service depends on a real status refresh.
        service->refreshStatus = []() -> QCoro::Task<> { co_return; };
    }

    // Runs the operation to its end, moving virtual time on in small steps
    // while it waits.
    void drive(QCoro::Task<> task, std::chrono::milliseconds limit = 10min)
    {
        auto outcome = test::startTask(std::move(task));
        // Pending events run before each step, and the clock moves only if the task is still
        // unfinished, so a finished operation costs no more virtual time. The limit counts virtual
        // time: ten minutes is 6000 steps of 100ms, after which a stuck task fails the test
        // instead of hanging it.
        for (auto spent = 0ms; !outcome->done && spent < limit; spent += 100ms) {
            QCoreApplication::processEvents();
            if (!outcome->done)
                clock.advance(100ms);
        }
        QVERIFY(outcome->done);
        // A task that ends by throwing fails here: the service is expected to turn transport
        // errors into its own state, not pass them on.
        QVERIFY(!outcome->error);
    }
};

} // namespace

// Each test that needs a service builds its own Rig, so tests share no state and need no cleanup
// slot.
class CoachPatchRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers how HTTP status and body combine. 401 and 429 are decided by the status alone, even
    // with an empty body, while the 404 row shows that a well-formed body cannot rescue another
    // error status.
    void replyClasses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<CoachUpdateReply>("expected");
        QTest::addRow("401") << 401 << QByteArray() << CoachUpdateReply::unauthorized;
        QTest::addRow("429") << 429 << QByteArray() << CoachUpdateReply::busy;
        QTest::addRow("current, no list") << 200 << QByteArray(R"({"status":"current"})") << CoachUpdateReply::current;
        QTest::addRow("current, null list")
            << 200 << QByteArray(R"({"status":"current","updated":null})") << CoachUpdateReply::current;
        // A reply that says nothing changed and also lists an update contradicts itself, so it is
        // an error. A missing or null list is fine.
        QTest::addRow("current, something updated")
            << 200 << QByteArray(R"({"status":"current","updated":["a"]})") << CoachUpdateReply::error;
        QTest::addRow("current, updated not a list")
            << 200 << QByteArray(R"({"status":"current","updated":{}})") << CoachUpdateReply::error;
        QTest::addRow("kill_switch") << 200 << QByteArray(R"({"status":"kill_switch"})")
                                     << CoachUpdateReply::killSwitch;
        QTest::addRow("unknown status") << 200 << QByteArray(R"({"status":"done"})") << CoachUpdateReply::error;
        QTest::addRow("status not text") << 200 << QByteArray(R"({"status":1})") << CoachUpdateReply::error;
        // Valid JSON, but an array at the top level and not an object, so the word inside it must
        // not be taken for a status.
        QTest::addRow("a list") << 200 << QByteArray(R"(["restarting"])") << CoachUpdateReply::error;
        // 600 opening brackets that are never closed have to come back as an ordinary error.
        QTest::addRow("deep nesting") << 200 << QByteArray(600, '[') << CoachUpdateReply::error;
        QTest::addRow("404") << 404 << QByteArray(R"({"status":"current"})") << CoachUpdateReply::error;
    }
    void replyClasses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(CoachUpdateReply, expected);
        QCOMPARE(classifyUpdateReply(status, body), expected);
    }

    void messages()
    {
        // Outer whitespace is trimmed and each inner run becomes one space, so the coach's line
        // breaks and tabs cannot spoil the one-line message.
        QCOMPARE(notCheckedMessage(CoachUpdateReply::skipped, QStringLiteral("\n  disk\t\tfull \r\n")),
            QStringLiteral("The coach skipped the patch check (disk full)."));
        // Text that is blank after trimming counts as no reason, and the parentheses go with it.
        QCOMPARE(notCheckedMessage(CoachUpdateReply::skipped, QStringLiteral("  ")),
            QStringLiteral("The coach skipped the patch check."));
        // The two arguments are shown differently: the first follows a colon, while the second,
        // used here because the first is empty, goes in parentheses.
        QCOMPARE(
            faultMessage(QString(), QStringLiteral("zip corrupt")), QStringLiteral("Patch check failed (zip corrupt)"));
        QCOMPARE(faultMessage(QStringLiteral("hash"), QString()), QStringLiteral("Patch check failed: hash"));
        const QString longFault = faultMessage(QString(200, u'x'), QString());
        // Texts are cut to 160 characters including the dots: 157 kept plus 3. The next line shows
        // that exactly 160 passes uncut.
        QCOMPARE(longFault, QStringLiteral("Patch check failed: ") + QString(157, u'x') + QStringLiteral("..."));
        QCOMPARE(shortenCoachText(QString(160, u'y')), QString(160, u'y'));

        QCOMPARE(coachVersionNote(QStringLiteral("v12"), QStringLiteral("12")), std::nullopt);
        // Every leading v is ignored on both sides, so vv12 and v12 both become 12 and there is no
        // difference to note.
        QCOMPARE(coachVersionNote(QStringLiteral("vv12"), QStringLiteral("v12")), std::nullopt);
        QVERIFY(coachVersionNote(QStringLiteral("v9"), QStringLiteral("12")));
        // A note needs both versions. If either is absent or empty nothing can be compared, so
        // none is given.
        QCOMPARE(coachVersionNote(std::nullopt, QStringLiteral("12")), std::nullopt);
        QCOMPARE(coachVersionNote(QStringLiteral("v9"), QString()), std::nullopt);
    }

    // Each variable is written as NAME=value. An empty expected path means that the rule finds no
    // folder.
    void pluginsFolderRules_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("linux");
        // LOCALAPPDATA wins over USERPROFILE, and XDG_CACHE_HOME over HOME.
        QTest::addRow("all set") << QStringList { "LOCALAPPDATA=C:/Users/a/AppData/Local", "USERPROFILE=C:/Users/a",
            "XDG_CACHE_HOME=/xdg", "HOME=/home/a" }
                                 << "C:/Users/a/AppData/Local/Quorvalis/cache/plugins"
                                 << "/xdg/Quorvalis/cache/plugins";
        // The fallbacks are not treated alike: HOME gets .cache added, while USERPROFILE is used
        // as it is.
        QTest::addRow("second choices") << QStringList { "USERPROFILE=C:/Users/a", "HOME=/home/a" }
                                        << "C:/Users/a/Quorvalis/cache/plugins"
                                        << "/home/a/.cache/Quorvalis/cache/plugins";
        QTest::addRow("relative bases count as unset")
            << QStringList { "LOCALAPPDATA=AppData", "USERPROFILE=.", "XDG_CACHE_HOME=cache", "HOME=home" } << QString()
            << QString();
        QTest::addRow("nothing set") << QStringList {} << QString() << QString();
    }
    void pluginsFolderRules()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, windows);
        QFETCH(QString, linux);
        // Starts empty and is not the environment of the test process, so the variables of the
        // machine running the test cannot affect the result.
        QProcessEnvironment env;
        for (const QString &variable : variables)
            env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // Both rules are called directly whatever the platform, so each is tested on every system.
        // value_or turns a missing folder into the empty text of the data rows.
        QCOMPARE(CoachPatchService::windowsPluginsCacheDirFor(env).value_or(QString()), windows);
        QCOMPARE(CoachPatchService::linuxPluginsCacheDirFor(env).value_or(QString()), linux);
    }

    // With no base folder the rule would name a folder under the working
    // directory; a reset that falls back to the files deletes nothing then.
    void resetWithoutAPluginsFolderDeletesNothing()
    {
        test::TempDir dir;
        // Placed exactly where the relative path Quorvalis/cache/plugins would lead once the
        // working directory is the temp folder. If the rule ever produced that path, this file
        // would be deleted.
        const QString bystander = dir.filePath(QStringLiteral("Quorvalis/cache/plugins/patch.zip"));
        QVERIFY(QDir().mkpath(QFileInfo(bystander).absolutePath()));
        QFile(bystander).open(QIODevice::WriteOnly);
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Rig rig; // an environment without any base folder variable
        // The coach must be unreachable, or it would take the reset itself and the fallback to the
        // files would never run.
        rig.coach.answer = [](const QString &) -> CoachReply { refuse(); };
        rig.drive(rig.service->resetPatches());
        // Restored before the checks, because a failing check leaves the function at once and
        // later tests would then run in a folder that is about to disappear.
        QDir::setCurrent(before);

        QCOMPARE(rig.service->state(), CoachPatchState::failed);
        QVERIFY2(rig.service->error()->startsWith(QStringLiteral("Patch reset failed: ")),
            qPrintable(*rig.service->error()));
        QVERIFY(rig.service->error()->contains(QStringLiteral("no plugins cache folder")));
        QVERIFY(QFile::exists(bystander));
    }

    void readyWaitTakesAnUnreadable200OnlyAfterAMinute()
    {
        Rig rig;
        // Status 200 with plain text: the coach answers, but the body does not say whether it is
        // ready.
        rig.coach.answer = [](const QString &) { return reply(200, "ok", "text/plain; charset=utf-8"); };
        const auto start = rig.clock.monotonic();
        auto outcome = test::startTask(rig.service->waitForCoachReady());
        // The cap of 130 virtual seconds is well past the expected minute, so a wait that never
        // accepts fails below instead of looping forever.
        while (!outcome->done && rig.clock.monotonic() - start < 130s) {
            QCoreApplication::processEvents();
            if (!outcome->done)
                rig.clock.advance(100ms);
        }
        QVERIFY(outcome->done);
        QCOMPARE(outcome->value, true);
        QVERIFY(rig.clock.monotonic() - start > 60s);
        // The wait must outlast the full minute, and the extra second leaves room for the next
        // probe after it.
        QVERIFY(rig.clock.monotonic() - start <= 61s);

        // A body in another charset is read by that charset; "ready": false never counts.
        Rig other;
        int probes = 0;
        other.coach.answer = [&](const QString &) {
            ++probes;
            return probes < 3 ? reply(200, R"({"ready": false})")
                              : reply(200, QByteArray("{\"ready\": true, \"n\": \"caf\xe9\"}"),
                                  "application/json; charset=ISO-8859-1");
        };
        auto second = test::startTask(other.service->waitForCoachReady());
        // 100 steps are 10 virtual seconds, far below the minute, so success here can only come
        // from a body that says ready.
        for (int i = 0; i < 100 && !second->done; ++i) {
            QCoreApplication::processEvents();
            other.clock.advance(100ms);
        }
        QCOMPARE(second->value, true);
        QCOMPARE(probes, 3);
    }

    // A refused check while the coach is restarting waits for it once and
    // tries once more; a degraded coach fails at once even right after a
    // restart request.
    void refusedCheckWaitsOnlyForARestartingCoach_data()
    {
        QTest::addColumn<CoachLifecycle>("lifecycle");
        QTest::addColumn<bool>("waits");
        // The lifecycle alone gives no reason to wait; the restart request made by the reset just
        // before does.
        QTest::addRow("ready, restart asked a moment ago") << CoachLifecycle::ready << true;
        QTest::addRow("starting") << CoachLifecycle::starting << true;
        QTest::addRow("degraded, restart asked a moment ago") << CoachLifecycle::degraded << false;
    }
    void refusedCheckWaitsOnlyForARestartingCoach()
    {
        QFETCH(CoachLifecycle, lifecycle);
        QFETCH(bool, waits);
        Rig rig;
        // Replaces the real wait with one that succeeds at once, so the test counts how often the
        // service waits without depending on probes.
        rig.service->waitForCoachReady = [&rig]() -> QCoro::Task<bool> {
            ++rig.readyWaits;
            co_return true;
        };
        // A reset the coach takes itself marks the restart request.
        rig.coach.answer = [](const QString &) { return reply(200, R"({"status":"restarting"})"); };
        // The reset makes one ready wait of its own. That is why the counts below start from 1.
        rig.drive(rig.service->resetPatches());
        QCOMPARE(rig.readyWaits, 1);

        // Changed only after the reset, so the row's lifecycle affects the check alone.
        rig.lifecycle = lifecycle;
        // Stays refused after the wait, so the retry fails too and every row ends in the same
        // failed state; only the number of attempts differs.
        rig.coach.answer = [](const QString &) -> CoachReply { refuse(); };
        QList<bool> waiting;
        // waitingForRestart is true only for a while in the middle of the check and false again at
        // its end, so it is sampled at each change signal.
        connect(
            rig.service.get(), &CoachPatchService::changed, this, [&] { waiting << rig.service->waitingForRestart(); });
        rig.drive(rig.service->checkForPatchNow());

        QCOMPARE(rig.readyWaits, waits ? 2 : 1);
        QCOMPARE(waiting.contains(true), waits);
        QCOMPARE(rig.service->waitingForRestart(), false);
        // Two attempts when the service waits, one when it does not. The reset's own request goes
        // to another path and is not counted.
        QCOMPARE(rig.coach.paths.count(QStringLiteral("/update_and_restart")), waits ? 2 : 1);
        QCOMPARE(rig.service->state(), CoachPatchState::failed);
        QCOMPARE(rig.service->lastCheckOutcome(), CoachPatchCheckOutcome::failed);
        QCOMPARE(*rig.service->error(),
            QStringLiteral("Coach not reachable — cannot check for patches now (connectionError: Connection refused)"));
        QCOMPARE(rig.log.filter(QStringLiteral("waiting for /ready")).size(), waits ? 1 : 0);
        QCOMPARE(rig.log.last(),
            QStringLiteral("[CoachPatch] patch check failed: connectionError: Connection refused (coach_http=39144, "
                           "lifecycle=%1, since_install=-s, since_spawn=-s)")
                .arg(coachLifecycleName(lifecycle)));
    }

    void unreachableReportsAreThrottledPerErrorType()
    {
        Rig rig;
        rig.lifecycle = std::nullopt; // unreadable: no restart is assumed
        HttpErrorKind kind = HttpErrorKind::connectionError;
        // Captures kind by reference, so later assignments change the error without a new script.
        rig.coach.answer = [&](const QString &) -> CoachReply { refuse(kind); };
        const auto check = [&] { rig.drive(rig.service->checkForPatchNow()); };

        check();
        QCOMPARE(rig.reports.size(), 1);
        QCOMPARE(rig.fingerprints.last(),
            (QStringList { QStringLiteral("coach-patch-check-unreachable"), QStringLiteral("connectionError") }));
        QCOMPARE(rig.reports.last().value(QStringLiteral("coach_lifecycle")).toString(), QStringLiteral("unknown"));
        // An unknown spawn time is reported as null, not as 0 seconds, which would read as a coach
        // just started.
        QVERIFY(rig.reports.last().value(QStringLiteral("seconds_since_spawn")).isNull());
        QVERIFY(rig.log.last().contains(QStringLiteral("lifecycle=unknown")));

        // Leaves ten seconds of slack, because the checks themselves also move virtual time. The
        // second connectionError therefore still falls within six hours of the first report and is
        // held back.
        rig.clock.advance(6h - 10s);
        check();
        QCOMPARE(rig.reports.size(), 1);
        // Another error type has its own throttle, so it is reported although the last report is
        // not yet six hours old.
        kind = HttpErrorKind::badResponse;
        check();
        QCOMPARE(rig.reports.size(), 2);
        QCOMPARE(rig.fingerprints.last().last(), QStringLiteral("badResponse"));

        // Now six hours have passed since the first connectionError report. The check held back in
        // between did not restart the period, or this one would be silent as well.
        rig.clock.advance(10s);
        kind = HttpErrorKind::connectionError;
        check();
        QCOMPARE(rig.reports.size(), 3);
        QCOMPARE(rig.service->state(), CoachPatchState::failed);
    }

    void quickCheckNotifiesOnceMoreWhenTheShortestCheckIsOver()
    {
        Rig rig;
        rig.coach.answer = [](const QString &) { return reply(200, R"({"status":"current","updated":[]})"); };
        int notified = 0;
        connect(rig.service.get(), &CoachPatchService::changed, this, [&] { ++notified; });
        // Started by hand and not through drive, whose 100ms steps would run past the exact moment
        // tested below.
        auto outcome = test::startTask(rig.service->checkForPatchNow());
        QCoreApplication::processEvents();
        QCOMPARE(rig.service->state(), CoachPatchState::idle);
        QCOMPARE(rig.service->lastCheckOutcome(), CoachPatchCheckOutcome::upToDate);
        // The result is already in place here while the task is still running: a check stays
        // visible for at least 700ms even when the answer is immediate.
        const int atEnd = notified;
        rig.clock.advance(699ms);
        QCoreApplication::processEvents();
        QVERIFY(!outcome->done);
        QCOMPARE(notified, atEnd);
        // 699ms plus 1ms reaches the 700ms. The task ends and gives exactly one more signal, so
        // listeners can stop showing the check.
        rig.clock.advance(1ms);
        QCoreApplication::processEvents();
        QVERIFY(outcome->done);
        QCOMPARE(notified, atEnd + 1);

        // Busy operations are refused; a check that timed out says so.
        rig.coach.answer = [](const QString &) -> CoachReply {
            throw HttpClientError(HttpErrorKind::receiveTimeout, std::make_shared<HttpRequest>(),
                QStringLiteral("TimeoutException after 30000 ms: Future not completed"));
        };
        rig.drive(rig.service->checkForPatchNow());
        // The error kind alone selects this text; the exception's own wording does not appear.
        QCOMPARE(*rig.service->error(), QStringLiteral("Patch check timed out"));
        QCOMPARE(rig.service->lastCheckOutcome(), CoachPatchCheckOutcome::failed);
        // A timeout is not sent as a warning report, unlike the refused connections in the
        // throttle test.
        QVERIFY(rig.reports.isEmpty());
    }

    void switchEnvIgnoresWhatItCannotDo()
    {
        Rig rig;
        rig.coach.answer = [](const QString &) { return reply(200, R"({"status":"restarting"})"); };
        rig.service->waitForCoachReady = []() -> QCoro::Task<bool> { co_return true; };
        // An unknown channel name is ignored before any request is made, and no restart is
        // recorded.
        rig.drive(rig.service->switchEnv(QStringLiteral("beta")));
        QVERIFY(rig.coach.paths.isEmpty());
        QVERIFY(!rig.service->lastRestartRequestAt());
        // A channel that was never read differs from both.
        rig.drive(rig.service->switchEnv(QStringLiteral("production")));
        // Exactly one request is sent. The coach's "restarting" answer is what makes the service
        // record the restart time checked next.
        QCOMPARE(rig.coach.paths, QStringList { QStringLiteral("/patch_env") });
        QVERIFY(rig.service->lastRestartRequestAt());
    }
};

// Creates the QCoreApplication whose events drive and the tests process by hand; no GUI is needed.
QTEST_GUILESS_MAIN(CoachPatchRulesTest)
#include "tst_coach_patch_rules.moc"
