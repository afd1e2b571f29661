// The fake coach as the supervisor's tests use it: started from a bundle
// tree with the coach environment, checked from outside through its port,
// its files, its output and its exit.

#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "support/fake_coach_bundle.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Ended: no such process, or a zombie that only its new parent can reap.
bool gone(qint64 pid)
{
    // A process that was killed but not yet waited for keeps its /proc entry in state Z. Without
    // the second check, a dead grandchild would count as alive until its new parent collects it.
    if (!processRunning(pid))
        return true;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) && status.readAll().contains("State:\tZ");
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The outcome of one exchange. A refused connection, silence and an answer that does not start
// with HTTP/1.1 all give status 0, so tests that expect 0 also check that the process is still
// running.
struct RawReply
{
    int status = 0; // 0: no answer
    QByteArray body;
};

// One request over a plain socket, so that malformed framing can be sent too.
RawReply rawHttp(quint16 port, const QByteArray &request, int waitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(request);
    socket.flush();
    QByteArray all;
    QElapsedTimer waited;
    waited.start();
    // Reads in slices of up to 50 ms until the peer closes or waitMs is over. A peer that keeps
    // the connection open costs the full waitMs, but what it sent is still returned.
    while (waited.elapsed() < waitMs && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        all += socket.readAll();
    }
    // Bytes that came in together with the close are still in the socket's buffer when the loop
    // ends, so they are collected here.
    all += socket.readAll();
    socket.abort();
    RawReply reply;
    if (all.startsWith("HTTP/1.1 ")) {
        // "HTTP/1.1 " is 9 characters long, so in "HTTP/1.1 401 ..." the three characters from
        // index 9 are the code.
        reply.status = all.mid(9, 3).toInt();
        const qsizetype bodyStart = all.indexOf("\r\n\r\n");
        // The body is whatever follows the blank line, taken as it came. Content-Length is not
        // applied and chunks are not decoded.
        reply.body = bodyStart < 0 ? QByteArray() : all.mid(bodyStart + 4);
    }
    return reply;
}

// Builds a well-formed request. A null token leaves the header out, while an empty but non-null
// one sends the header without a value; the controlToken rows rely on that difference.
QByteArray request(
    const QByteArray &method, const QByteArray &path, const QByteArray &token, const QByteArray &body = {})
{
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isNull())
        text += "X-Quorvalis-Coach-Token: " + token + "\r\n";
    // A POST without a body carries no Content-Length at all.
    if (!body.isEmpty())
        text += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// One fake coach in its own bundle tree and runtime directory. Ends the
// coach and its grandchild (by pid) when it goes out of scope.
struct FakeCoachRun
{
    // Declared first because the paths below are built from it. Members are destroyed in reverse
    // order, so the directory also outlives the QProcess that works in it.
    TempDir root;
    QString executable = installFakeCoachBundle(root.filePath("bundle"));
    QString runtime = root.filePath("runtime");
    quint16 httpPort = freeLoopbackPort();
    quint16 gsiPort = freeLoopbackPort();
    quint16 webhookPort = 1; // nothing listens there unless a test says so
    // Each run draws its own 64-bit tokens and writes them in base 36, at most 13 characters after
    // the prefix. A token found in a file can therefore only come from this run.
    QByteArray controlToken = "ctl_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray webhookToken = "hook_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray gsiToken = "gsi_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QProcess process;
    // One entry for each read, never merged, so that a test can see where the output was cut.
    QList<QByteArray> stdoutChunks;
    QElapsedTimer sinceStart;

    ~FakeCoachRun() { end(); }

    void end()
    {
        // Without a report this is 0. The check for a positive value below matters, because kill()
        // with pid 0 would signal the test's own process group.
        const qint64 grandchild = report().value("grandchild_pid").toInteger();
        // processId() is 0 once the process has ended, so the state has to be checked before the
        // pid goes to kill().
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(5000);
        }
        if (grandchild > 0)
            ::kill(pid_t(grandchild), SIGKILL);
    }

    // Starts the coach with the fields as they are now, so ports, tokens and runtime must be
    // changed before this call. A failed check returns from start() only, and the tests follow it
    // with a wait of their own.
    void start(const QByteArray &scenario, const QStringList &arguments = {}, bool withControlToken = true)
    {
        QVERIFY(!executable.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings inherited from the shell that runs the tests would otherwise reach the coach,
        // and its list of missing variables would depend on the machine. keys() returns a copy, so
        // removing entries inside the loop is fine.
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("QUORVALIS_")))
                env.remove(key);
        }
        const QString coachDir = QFileInfo(executable).absolutePath();
        env.insert("PYTHONUNBUFFERED", "1");
        env.insert("LOGURU_LEVEL", "INFO");
        env.insert("QUORVALIS_WEBHOOK_PORT", QString::number(webhookPort));
        env.insert("QUORVALIS_COACH_HTTP_PORT", QString::number(httpPort));
        env.insert("QUORVALIS_GSI_PORT", QString::number(gsiPort));
        env.insert("QUORVALIS_RUNTIME_DIR", runtime);
        env.insert("ESPEAK_DATA_PATH", coachDir + "/_internal/espeakng_loader/espeak-ng-data");
        env.insert("QUORVALIS_COACH_ENABLE_BOT_LOBBY", "0");
        if (withControlToken)
            env.insert("QUORVALIS_COACH_CONTROL_TOKEN", QString::fromLatin1(controlToken));
        env.insert("QUORVALIS_APP_WEBHOOK_TOKEN", QString::fromLatin1(webhookToken));
        // Clearing gsiToken before start() leaves the variable unset rather than empty.
        if (!gsiToken.isEmpty())
            env.insert("QUORVALIS_GSI_AUTH_TOKEN", QString::fromLatin1(gsiToken));
        // The scenario travels in a file under root and not on the command line, so the reported
        // arguments are exactly those the test passed.
        env.insert(QLatin1String(kFakeCoachScenarioVariable), root.write("scenario.json", scenario));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(coachDir);
        process.setProgram(executable);
        process.setArguments(arguments);
        // The slot runs only while Qt handles events or one of the waitFor calls does, so tests
        // that look at the output have to keep waiting in one of these ways.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
            [this] { stdoutChunks.append(process.readAllStandardOutput()); });
        // Started before the process, so the measured time is never shorter than the coach's own.
        // A check for a minimum delay cannot fail because of a slow launch.
        sinceStart.start();
        process.start();
        QVERIFY(process.waitForStarted(5000));
    }

    // Waits until the fake has written its report (it listens by then).
    bool waitForReport()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10'000) {
            // The report is looked at before the process state, so a coach that wrote its report
            // and then exited still counts as having started.
            if (!report().isEmpty())
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            // qWait() runs the event loop, which lets the process state change and the output be
            // read between two looks.
            QTest::qWait(20);
        }
        return false;
    }

    // Launch 0 reads the report of the latest launch, and a higher number reads that launch's own:
    // after two launches over one directory, report() shows launch 2 and report(1) the first.
    QJsonObject report(int launch = 0) const { return readFakeCoachReport(runtime, launch); }
    // A missing or unreadable file gives an empty object. Its values then read as 0 or empty text,
    // so a comparison fails or a polling check tries again.
    QJsonObject runtimeJson(const QString &name) const
    {
        QFile file(QDir(runtime).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    RawReply get(const QByteArray &path) const { return rawHttp(httpPort, request("GET", path, controlToken)); }
    RawReply post(const QByteArray &path, const QByteArray &body = {}) const
    {
        return rawHttp(httpPort, request("POST", path, controlToken, body));
    }
    // The status alone is not enough, since a coach that is not ready also answers 200, with ready
    // set to false.
    bool ready() const
    {
        const RawReply reply = get("/ready");
        return reply.status == 200 && QJsonDocument::fromJson(reply.body).object().value("ready").toBool();
    }
    // QProcess also returns false here when it has already noticed the end of the process, so call
    // this before running the event loop for long.
    bool waitForExit(int ms = 10'000) { return process.waitForFinished(ms); }
};

} // namespace

class TestFakeCoach : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsTheEnvironmentWithTokenHashes()
    {
        FakeCoachRun run;
        // Leaves exactly one expected variable unset, which the "missing" list has to name further
        // down.
        run.gsiToken.clear();
        run.start(R"({"record_env": ["HOME"]})");
        QVERIFY(run.waitForReport());
        const QJsonObject report = run.report();
        const QJsonObject variables = report.value("variables").toObject();
        QCOMPARE(variables.value("QUORVALIS_COACH_HTTP_PORT").toString(), QString::number(run.httpPort));
        QCOMPARE(variables.value("QUORVALIS_GSI_PORT").toString(), QString::number(run.gsiPort));
        QCOMPARE(variables.value("QUORVALIS_RUNTIME_DIR").toString(), run.runtime);
        QCOMPARE(variables.value("PYTHONUNBUFFERED").toString(), QStringLiteral("1"));
        QVERIFY(variables.contains("HOME"));
        // A token is reported as an object with its hash and length, so the test can tell that the
        // right value arrived without the value being written down.
        const QJsonObject control = variables.value("QUORVALIS_COACH_CONTROL_TOKEN").toObject();
        QCOMPARE(control.value("sha256").toString(), sha256(run.controlToken));
        QCOMPARE(control.value("length").toInt(), int(run.controlToken.size()));
        QCOMPARE(variables.value("QUORVALIS_APP_WEBHOOK_TOKEN").toObject().value("sha256").toString(),
            sha256(run.webhookToken));
        QCOMPARE(report.value("missing").toArray(), QJsonArray { "QUORVALIS_GSI_AUTH_TOKEN" });
        QCOMPARE(report.value("arguments").toArray(), QJsonArray());
        QCOMPARE(report.value("cwd").toString(), QFileInfo(run.executable).absolutePath());
        QCOMPARE(report.value("version").toString(), QStringLiteral("1.8.3"));
        QCOMPARE(report.value("pid").toInteger(), run.process.processId());
        QCOMPARE(report.value("launch").toInt(), 1);
        // No token value in the clear in any report the fake writes.
        QVERIFY(run.post("/set_player", R"({"steam_id": "7656", "api_key": "secret-key-1"})").status == 200);
        // The newest report, the numbered copy of launch 1 and the request log. The request just
        // sent carried a key in its body, so the log had something to hide.
        for (const char *name : { "fake_env.json", "fake_env.1.json", "fake_requests.jsonl" }) {
            QFile file(QDir(run.runtime).filePath(QLatin1String(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            const QByteArray bytes = file.readAll();
            QVERIFY(!bytes.contains(run.controlToken));
            QVERIFY(!bytes.contains(run.webhookToken));
            QVERIFY(!bytes.contains("secret-key-1"));
        }
        // The runtime-directory files a running coach keeps.
        const QJsonObject heartbeat = run.runtimeJson("heartbeat.json");
        QCOMPARE(heartbeat.value("pid").toInteger(), run.process.processId());
        // Rules out zero and any clock that counts from the start of the process or the machine.
        QVERIFY(heartbeat.value("ts").toDouble() > 1.6e9);
        QCOMPARE(run.runtimeJson("session.json").value("runtime_dir").toString(), run.runtime);
        QCOMPARE(run.runtimeJson("session.json").value("schema_version").toInt(), 1);
        QCOMPARE(run.runtimeJson("coach_control.json").value("port").toInt(), int(run.httpPort));
        QCOMPARE(run.runtimeJson("sentinel.json").value("coach_pid").toInteger(), run.process.processId());
    }

    void readyAfterTheChosenDelay()
    {
        FakeCoachRun run;
        run.start(R"({"ready_after_ms": 1200, "heartbeat": {"interval_ms": 100, "state": "idle"}})");
        QVERIFY(run.waitForReport());
        // Relies on the report being written well within the 1200 ms, since the fake listens
        // before it is ready.
        QVERIFY(!run.ready());
        QCOMPARE(run.runtimeJson("heartbeat.json").value("state").toString(), QStringLiteral("starting"));
        QTRY_VERIFY_WITH_TIMEOUT(run.ready(), 10'000);
        QVERIFY(run.sinceStart.elapsed() >= 1200);
        // The file changes only with a heartbeat, which may come up to one interval after
        // readiness, so the state is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(
            run.runtimeJson("heartbeat.json").value("state").toString(), QStringLiteral("idle"), 5000);
    }

    void neverReadyKeepsAnswering()
    {
        FakeCoachRun run;
        run.start(R"({"never_ready": true})");
        QVERIFY(run.waitForReport());
        // Gives a coach that is merely slow the time to become ready, so that the false below is
        // not just an early look.
        QTest::qWait(800);
        const RawReply reply = run.get("/ready");
        QCOMPARE(reply.status, 200);
        // Compared as a JSON value on purpose: toBool() would turn a missing key into false as
        // well and hide a broken answer.
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("ready"), QJsonValue(false));
    }

    void controlToken_data()
    {
        QTest::addColumn<bool>("coachHasToken");
        // Holds a name and not the token itself, because the control token is drawn when the run
        // is constructed, after the rows have been made.
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        QTest::addRow("no header") << true << "none" << 401 << "missing";
        QTest::addRow("wrong token") << true << "nope" << 401 << "wrong";
        // An empty header is logged as "wrong" and an absent one as "missing", so the two rows
        // differ in the log though both get 401.
        QTest::addRow("empty token") << true << "empty" << 401 << "wrong";
        // Would be accepted by a check that compares only as many characters as the expected token
        // has.
        QTest::addRow("token with a suffix") << true << "right+x" << 401 << "wrong";
        QTest::addRow("launch token") << true << "right" << 200 << "ok";
        QTest::addRow("tokenless coach, no header") << false << "none" << 200 << "not_required";
    }
    void controlToken()
    {
        QFETCH(bool, coachHasToken);
        QFETCH(QString, sent);
        QFETCH(int, status);
        QFETCH(QString, logged);
        FakeCoachRun run;
        run.start("{}", {}, coachHasToken);
        QVERIFY(run.waitForReport());
        // QByteArray() is null and QByteArray("") is not. request() turns the first into no header
        // and the second into an empty one.
        const QHash<QString, QByteArray> tokens { { "none", QByteArray() }, { "nope", "nope" },
            { "empty", QByteArray("") }, { "right+x", run.controlToken + 'x' }, { "right", run.controlToken } };
        const QByteArray token = tokens.value(sent);
        for (const QByteArray &path : { QByteArray("/ready"), QByteArray("/voice_list") })
            QCOMPARE(rawHttp(run.httpPort, request("GET", path, token)).status, status);
        // Sent last, because an accepted "/stop" ends the coach and nothing after it would be
        // answered.
        QCOMPARE(rawHttp(run.httpPort, request("POST", "/stop", token)).status, status);
        const auto requests = readJsonLines(QDir(run.runtime).filePath("fake_requests.jsonl"));
        // Two GETs and one POST: refused requests are logged as well as accepted ones.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.first().value("token").toString(), logged);
        if (status == 401)
            QVERIFY(!run.waitForExit(300)); // a refused "/stop" stops nothing
    }

    void stopRequest_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("exits");
        QTest::addRow("exits") << QByteArray(R"({"grandchild": true})") << true;
        QTest::addRow("answers and keeps running") << QByteArray(R"({"stop": "ignore"})") << false;
    }
    void stopRequest()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, exits);
        FakeCoachRun run;
        run.start(scenario);
        QVERIFY(run.waitForReport());
        // Read before the stop. In the row without a grandchild it is 0, and it is used only where
        // the coach exits.
        const qint64 grandchild = run.report().value("grandchild_pid").toInteger();
        QCOMPARE(run.post("/stop").status, 200);
        // When the coach should exit, 5000 ms is an upper limit that is rarely used up. When it
        // should stay, the whole 700 ms is spent watching it.
        QCOMPARE(run.waitForExit(exits ? 5000 : 700), exits);
        // The marker has to be there after a tidy exit and absent while the coach runs on.
        QCOMPARE(QFile::exists(QDir(run.runtime).filePath("clean_exit.marker")), exits);
        if (exits) {
            QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(run.process.exitCode(), 0);
            QVERIFY(run.runtimeJson("shutdown_expected.marker").value("ts").toDouble() > 0);
            QVERIFY(gone(grandchild)); // a tidy stop takes its own child along
        }
    }

    void stopThatIsNeverAnswered()
    {
        FakeCoachRun run;
        run.start(R"({"stop": "hang"})");
        QVERIFY(run.waitForReport());
        // The 800 ms is how long the silence is observed. The state check that follows tells a
        // hanging answer from a coach that has died.
        QCOMPARE(rawHttp(run.httpPort, request("POST", "/stop", run.controlToken), 800).status, 0);
        QCOMPARE(run.process.state(), QProcess::Running);
    }

    void sigterm_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addRow("default") << false;
        QTest::addRow("ignored") << true;
    }
    void sigterm()
    {
        QFETCH(bool, ignore);
        FakeCoachRun run;
        // The ignoring scenario turns down "/stop" too, so only SIGKILL, which no process can
        // catch, ends that coach.
        run.start(ignore ? R"({"ignore_sigterm": true, "stop": "ignore"})" : "{}");
        QVERIFY(run.waitForReport());
        ::kill(pid_t(run.process.processId()), SIGTERM);
        QCOMPARE(run.waitForExit(ignore ? 800 : 5000), !ignore);
        if (ignore) {
            ::kill(pid_t(run.process.processId()), SIGKILL);
            QVERIFY(run.waitForExit(5000));
        }
        // Holds for both rows: QProcess reports any death by signal as CrashExit, so this also
        // shows that the default coach does not turn SIGTERM into an ordinary exit.
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
    }

    void exitCodes_data()
    {
        QTest::addColumn<int>("code");
        for (int code : { 0, 1, 3, 42 })
            QTest::addRow("%d", code) << code;
    }
    void exitCodes()
    {
        QFETCH(int, code);
        FakeCoachRun run;
        run.start(QStringLiteral(R"({"exit_code": %1, "exit_after_ms": 200})").arg(code).toUtf8());
        // Waits for the exit directly and not for the report, since a run this short may be over
        // before a poll sees it.
        QVERIFY(run.waitForExit());
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), code);
    }

    void crashAfterAWhile()
    {
        FakeCoachRun run;
        run.start(R"({"crash_after_ms": 300})");
        QVERIFY(run.waitForExit());
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
        // The size of a missing file is 0, so this checks both that the dump exists and that it
        // has content.
        QVERIFY(QFile(QDir(run.runtime).filePath("faulthandler.dump")).size() > 0);
    }

    void launchesAreScriptedOneByOne()
    {
        FakeCoachRun first;
        first.start(R"({"launches": [{"exit_code": 42}, {"ready_after_ms": 100}]})");
        QVERIFY(first.waitForExit());
        QCOMPARE(first.process.exitCode(), 42);
        // A second start over the same runtime directory is launch 2.
        FakeCoachRun second;
        // Must be set before start(), which passes it on. The second run is destroyed first, while
        // the first one's directory still exists, so its end() can still read the report there.
        second.runtime = first.runtime;
        // The same script is given again because each run writes its own scenario file. What
        // carries over is the launch count in the shared runtime directory, which selects the
        // second entry here.
        second.start(R"({"launches": [{"exit_code": 42}, {"ready_after_ms": 100}]})");
        QTRY_VERIFY_WITH_TIMEOUT(second.ready(), 10'000);
        QCOMPARE(second.report().value("launch").toInt(), 2);
        QCOMPARE(second.report(1).value("launch").toInt(), 1);
    }

    void statusLinesAndSplitMultibyteOutput()
    {
        FakeCoachRun run;
        // The 400 ms between the two bytes of the character gives the event loop time to deliver
        // the first one as a read of its own.
        run.start(R"({"uimsg": ["Loading voice models..."], "split_utf8": true, "split_utf8_gap_ms": 400})");
        QTRY_VERIFY_WITH_TIMEOUT(run.stdoutChunks.join().contains("caf\xC3\xA9\n"), 10'000);
        const QByteArray all = run.stdoutChunks.join();
        // The status line has to come before any other output, whichever way the reads were cut.
        QVERIFY(all.startsWith("UIMSG - Loading voice models...\n"));
        QVERIFY(all.contains("multibyte: caf\xC3\xA9\n"));
        // The two bytes of the character arrived in two reads.
        const bool split = std::any_of(run.stdoutChunks.begin(), run.stdoutChunks.end(),
            [](const QByteArray &chunk) { return chunk.endsWith("caf\xC3"); });
        // On failure the message shows the raw bytes in hex, because half a character would not
        // print readably.
        QVERIFY2(split, all.toHex(' ').constData());
    }

    void chattyAndInvalidOutput()
    {
        FakeCoachRun run;
        // 600 lines of 5000 bytes are about 3 MB, far more than a pipe holds. The coach can finish
        // only because the polling below keeps draining its output.
        run.start(R"({"uimsg": [], "chatty": {"lines": 600, "length": 5000}, "invalid_utf8": true})");
        // The invalid bytes come after the chatty lines, so once they are here all 600 lines can
        // be counted.
        QTRY_VERIFY_WITH_TIMEOUT(run.stdoutChunks.join().contains("invalid: \xFF\xFE end\n"), 10'000);
        const QList<QByteArray> lines = run.stdoutChunks.join().split('\n');
        QCOMPARE(
            std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("chatty"); }), 600);
        // The empty uimsg list leaves no status line in front, so the first line is a chatty one.
        // Its 5000 bytes do not include the line feed.
        QCOMPARE(lines.first().size(), 5000);
    }

    void grandchildIsRecordedAndSharesTheGroup()
    {
        FakeCoachRun run;
        // The 30 seconds bound the grandchild's life, which is long enough for every check below.
        run.start(R"({"grandchild": true, "grandchild_seconds": 30})");
        QVERIFY(run.waitForReport());
        const qint64 grandchild = run.report().value("grandchild_pid").toInteger();
        QVERIFY(processRunning(grandchild));
        // A shared group means that one signal to the group would reach both processes.
        QCOMPARE(::getpgid(pid_t(grandchild)), ::getpgid(pid_t(run.process.processId())));
        QCOMPARE(run.runtimeJson("sentinel.json").value("sentinel_pid").toInteger(), grandchild);
        // A coach killed outright leaves its child behind; ending it is the killer's job.
        ::kill(pid_t(run.process.processId()), SIGKILL);
        QVERIFY(run.waitForExit());
        QVERIFY(processRunning(grandchild));
        QCOMPARE(::kill(pid_t(grandchild), SIGKILL), 0);
        // After its parent's death the grandchild belongs to another process, which may take a
        // while to collect it. gone() accepts the zombie, and the polling covers the time until
        // the signal takes effect.
        QTRY_VERIFY_WITH_TIMEOUT(gone(grandchild), 5000);
    }

    void heldPortsAndSilentHttp()
    {
        const quint16 held = freeLoopbackPort();
        FakeCoachRun run;
        run.start(QStringLiteral(R"({"hold_ports": [%1], "http_silent_after_ms": 500})").arg(held).toUtf8());
        QVERIFY(run.waitForReport());
        QCOMPARE(run.report().value("held_ports").toArray().first().toObject().value("held"), QJsonValue(true));
        // The report is only the fake's word for it. Failing to listen on the same port confirms
        // from outside that it is taken.
        QTcpServer probe;
        QVERIFY(!probe.listen(QHostAddress::LocalHost, held));
        QCOMPARE(run.get("/ready").status, 200);
        // Waits past the 500 ms after which the scenario silences the server, so the next request
        // meets the silence and the one before it does not.
        QTest::qWait(600);
        QCOMPARE(rawHttp(run.httpPort, request("GET", "/ready", run.controlToken), 800).status, 0);
        QCOMPARE(run.process.state(), QProcess::Running);
    }

    void scriptedRoutes()
    {
        FakeCoachRun run;
        // Replies are used up in order: the first request gets 429, the second 200.
        run.start(R"({"routes": {"/clear_player": [{"status": 429, "headers": {"retry-after": "0.1"}},
                      {"status": 200, "body": {"status": "success"}}]}})");
        QVERIFY(run.waitForReport());
        QCOMPARE(run.post("/clear_player").status, 429);
        QCOMPARE(run.post("/clear_player").status, 200);
        QCOMPARE(run.post("/clear_player").status, 200); // the last reply repeats
        QCOMPARE(run.post("/volume_set", R"({"volume": 35})").status, 200);
        // Shows that the fake keeps what was posted: the 35 set one line earlier comes back.
        QCOMPARE(QJsonDocument::fromJson(run.get("/volume_get").body).object().value("volume").toInt(), 35);
    }

    void hostileRequests_data()
    {
        QTest::addColumn<QByteArray>("raw"); // "<token>" is replaced by the control token
        QTest::addColumn<int>("status");
        // A complete header line with its line end. With a valid token in every row, a refusal
        // comes from the malformed part and not from a 401.
        const QByteArray auth = "X-Quorvalis-Coach-Token: <token>\r\n";
        // chopped(2) takes the carriage return and line feed off the token line, so the whole
        // request uses bare line feeds.
        QTest::addRow("bare line feeds") << QByteArray("GET /ready HTTP/1.1\n" + auth.chopped(2) + "\n\n") << 400;
        QTest::addRow("no version") << QByteArray("GET /ready\r\n" + auth + "\r\n") << 400;
        QTest::addRow("relative target") << QByteArray("GET ready HTTP/1.1\r\n" + auth + "\r\n") << 400;
        QTest::addRow("HTTP/2.0") << QByteArray("GET /ready HTTP/2.0\r\n" + auth + "\r\n") << 505;
        QTest::addRow("folded header") << QByteArray("GET /ready HTTP/1.1\r\n" + auth + " folded\r\n\r\n") << 400;
        QTest::addRow("header block of 20 KiB")
            << QByteArray("GET /ready HTTP/1.1\r\n" + auth + "X-Pad: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n")
            << 431;
        QTest::addRow("request line of 8 KiB")
            << QByteArray("GET /" + QByteArray(8 * 1024, 'a') + " HTTP/1.1\r\n" + auth + "\r\n") << 414;
        // Only one byte of the 70,000 is sent, so the coach has to refuse on the declared length
        // and not wait for the rest.
        QTest::addRow("declared body of 70,000 bytes")
            << QByteArray("POST /set_player HTTP/1.1\r\n" + auth + "Content-Length: 70000\r\n\r\n{") << 413;
        // The first length fits the two bytes sent, so a server that simply took the first value
        // would accept this request.
        QTest::addRow("two lengths that disagree")
            << QByteArray("POST /stop HTTP/1.1\r\n" + auth + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}") << 400;
        QTest::addRow("negative length") << QByteArray("POST /stop HTTP/1.1\r\n" + auth + "Content-Length: -1\r\n\r\n")
                                         << 400;
        // Twenty nines exceed the largest unsigned 64-bit number, 18,446,744,073,709,551,615, so a
        // parser that wraps around would end up with some other length.
        QTest::addRow("huge length") << QByteArray(
            "POST /stop HTTP/1.1\r\n" + auth + "Content-Length: 99999999999999999999\r\n\r\n")
                                     << 400;
        // The chunks themselves are well formed, so the refusal is about the encoding and not
        // about its contents.
        QTest::addRow("chunked body") << QByteArray(
            "POST /set_player HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
                                      << 501;
        QTest::addRow("body that is not JSON")
            << QByteArray("POST /set_player HTTP/1.1\r\n" + auth + "Content-Length: 3\r\n\r\n{{{") << 422;
        // Two of ten promised bytes arrive and the connection stays open, so the answer comes only
        // after the coach's own request timeout.
        QTest::addRow("body shorter than its length")
            << QByteArray("POST /set_player HTTP/1.1\r\n" + auth + "Content-Length: 10\r\n\r\n{}") << 408;
        QTest::addRow("header block never finished") << QByteArray("GET /ready HTTP/1.1\r\n" + auth) << 408;
        QTest::addRow("unknown path") << QByteArray("GET /admin HTTP/1.1\r\n" + auth + "\r\n") << 404;
        QTest::addRow("wrong method") << QByteArray("GET /stop HTTP/1.1\r\n" + auth + "\r\n") << 405;
    }
    void hostileRequests()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        FakeCoachRun run;
        // Has to stay well below the 5000 ms that rawHttp() waits, or the two 408 rows would see
        // no answer at all.
        run.start(R"({"http_request_timeout_ms": 700})");
        QVERIFY(run.waitForReport());
        // The placeholder sits in the headers only, so putting in the longer token does not upset
        // any Content-Length.
        QCOMPARE(rawHttp(run.httpPort, raw.replace("<token>", run.controlToken)).status, status);
        // The coach is still there and still answers.
        QCOMPARE(run.process.state(), QProcess::Running);
        QCOMPARE(run.get("/ready").status, 200);
    }

    void hostileScenarios_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addRow("not an object") << QByteArray("[1, 2]");
        QTest::addRow("not JSON") << QByteArray("{\"ready_after_ms\": ");
        QTest::addRow("nested 17 deep") << QByteArray(17, '[') + QByteArray(17, ']');
        // A quote escaped inside a text, followed by closers a careless scan would count.
        QTest::addRow("nesting behind an escaped quote") << QByteArray("{\"a\": \"\\\"]]]]]]]]]]]]]]]]]]]]\", \"b\": "
            + QByteArray(17, '{').replace("{", "{\"k\": ") + "1" + QByteArray(17, '}') + "}");
        // 300 KiB is 307,200 bytes of padding against a limit of 262,144. The text is valid JSON,
        // which leaves the size as the reason to refuse it.
        QTest::addRow("larger than 256 KiB") << QByteArray("{\"pad\": \"" + QByteArray(300 * 1024, 'a') + "\"}");
    }
    void hostileScenarios()
    {
        QFETCH(QByteArray, scenario);
        FakeCoachRun run;
        run.start(scenario);
        QVERIFY(run.waitForExit());
        QCOMPARE(run.process.exitCode(), 2);
        // No report may exist, so the scenario has to be rejected before the fake writes anything
        // about the launch.
        QVERIFY(!QFile::exists(QDir(run.runtime).filePath("fake_env.json")));
    }

    void webhooksReachTheApplication()
    {
        LoopbackHttpServer app;
        // The application has to listen first, because its port goes into the coach's environment
        // at start().
        QVERIFY(app.listen());
        app.setRoute("POST", "/match_started", ScriptedResponse::json(200, R"({"status": "ok"})"));
        // The 500 makes this webhook fail, which is what puts it into the outbox below.
        app.setRoute("POST", "/session_end", ScriptedResponse::json(500, "Internal error"));
        FakeCoachRun run;
        run.webhookPort = app.port();
        // The delays of 100 and 200 ms keep the three webhooks in order, so started[0] below is
        // the one with match 123 and started[1] the one sent without a token.
        run.start(R"({"webhooks": [{"path": "/match_started", "body": {"match_id": 123}},
                                   {"path": "/match_started", "body": {"match_id": 124}, "token": false,
                                    "after_ready_ms": 100},
                                   {"path": "/session_end", "body": {}, "after_ready_ms": 200}]})");
        QVERIFY(app.waitForRequests(3, std::chrono::seconds(10)));
        const auto started = app.requestsTo("/match_started");
        QCOMPARE(started.size(), 2);
        QCOMPARE(started[0].header("X-Quorvalis-Webhook-Token"), run.webhookToken);
        QCOMPARE(started[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(started[0].body).object().value("match_id").toInt(), 123);
        QVERIFY(!started[1].hasHeader("X-Quorvalis-Webhook-Token"));
        // The refused one waits in the outbox for the application's drain.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(QDir(run.runtime).filePath("outbox")).entryList(QDir::Files).size(), 1, 5000);
        // Safe to take the first entry, since the check above has just seen exactly one file.
        const QString queued
            = QDir(run.runtime)
                  .filePath("outbox/" + QDir(QDir(run.runtime).filePath("outbox")).entryList(QDir::Files).first());
        QFile file(queued);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("endpoint").toString(),
            app.url("/session_end").toString());
        const auto results = readJsonLines(QDir(run.runtime).filePath("fake_webhooks.jsonl"));
        // One result for each webhook sent, the failed one included.
        QCOMPARE(results.size(), 3);
    }

    void zipInstallsARunnableCoach()
    {
        TempDir dir;
        const auto zip = packageFakeCoachZip(dir.filePath("bundle.zip"), "1.8.2");
        QVERIFY(zip);
        QFile archive(zip->path);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        // Recomputed from the file on disk, so the values the helper returns are checked against
        // the archive itself and can be trusted as a download's expected hash and size.
        QCOMPARE(zip->sha256Hex, QCryptographicHash::hash(archive.readAll(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(zip->size, archive.size());
        const QString staging = canonicalStagingDir(dir.filePath("staging"));
        // The application's own extraction job unpacks the archive, so the test also shows that
        // the fake bundle has the layout that job accepts.
        const ZipExtractResult result = runZipExtractJob(zip->path, staging, kCoachExecutableName, {});
        QVERIFY(result.exePath);
        QCOMPARE(QFileInfo(*result.exePath).fileName(), QString::fromLatin1(kCoachExecutableName));
        // The execute permission has to survive both packing and unpacking, or the start below
        // would fail.
        QVERIFY(QFileInfo(*result.exePath).isExecutable());
        QProcess coach;
        coach.setProgram(*result.exePath);
        coach.setArguments({ "--calibrate" });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A scenario inherited from the environment could change what the calibration run does.
        env.remove(QLatin1String(kFakeCoachScenarioVariable));
        coach.setProcessEnvironment(env);
        coach.start();
        QVERIFY(coach.waitForFinished(10'000));
        QCOMPARE(coach.exitCode(), 0);
        QVERIFY(coach.readAllStandardOutput().contains(R"("verdict": "gpu")"));
        QFile version(QFileInfo(*result.exePath).absolutePath() + "/_internal/VERSION");
        QVERIFY(version.open(QIODevice::ReadOnly));
        // This version was passed to the packager and differs from the 1.8.3 of an installed
        // bundle, so a packager that ignored its argument would be caught.
        QCOMPARE(version.readAll().trimmed(), QByteArray("1.8.2"));

        const auto empty = packageFakeCoachZip(dir.filePath("empty.zip"), "1.8.2", { .withExecutable = false });
        QVERIFY(empty);
        // Uses a fresh staging directory, so the executable unpacked before cannot be found by
        // mistake. The archive is sound but holds no coach, and the job then returns no path.
        const ZipExtractResult none
            = runZipExtractJob(empty->path, canonicalStagingDir(dir.filePath("staging2")), kCoachExecutableName, {});
        QVERIFY(!none.exePath);
    }
};

QTEST_GUILESS_MAIN(TestFakeCoach)
#include "tst_fake_coach.moc"
