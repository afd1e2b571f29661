/*
 * Runs one launch of the coach on the Qt event loop. start() opens the listeners, writes the first
 * files and puts the scenario's timed events on single-shot timers; the rest happens in callbacks.
 * becomeReady is the turning point: it switches the control API and the heartbeat over and starts
 * the work timed from readiness. A launch ends through finish, with an exit code, or through
 * crash, with a signal. Files in the runtime directory are what the application reads, while those
 * in the report directory tell a test what happened.
 */
#include "fake_coach.h"

#include "coach_files.h"
#include "coach_patches.h"
#include "flight_recorder_writer.h"
#include "game_state_listener.h"
#include "hotkey_routes.h"
#include "strict_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

extern char **environ;

namespace fakecoach {

namespace {

// Writes by size, so zero bytes and invalid UTF-8 go out unchanged. The flush matters because
// stdout is block-buffered on a pipe: without it, lines would arrive late and two writes could
// arrive as one.
void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Any name but "stderr" means stdout, a missing one included.
FILE *streamNamed(const QString &name)
{
    return name == u"stderr" ? stderr : stdout;
}

// A negative delay becomes 0, which still waits for the event loop. Qt drops the call if context
// is destroyed first, so actions may capture the context object.
void after(qint64 ms, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, ms)), context, std::move(action));
}

} // namespace

FakeCoach::FakeCoach(Scenario scenario, CoachEnvironment env, QString reportDir, int launch, QString version)
    : m_scenario(std::move(scenario))
    , m_env(std::move(env))
    , m_reportDir(std::move(reportDir))
    , m_launch(launch)
    , m_version(std::move(version))
{
    m_sinceStart.start();
}

FakeCoach::~FakeCoach() = default;

// Gives an empty string when there is no runtime directory, because joining the name to an empty
// one would point into the working directory.
QString FakeCoach::runtimeFile(const char *name) const
{
    return m_env.runtimeDir.isEmpty() ? QString() : QDir(m_env.runtimeDir).filePath(QLatin1String(name));
}

bool FakeCoach::start()
{
    if (!m_env.runtimeDir.isEmpty())
        QDir().mkpath(m_env.runtimeDir);
    // Comes before this process opens its own listeners, so a port named in "hold_ports" is
    // already taken when they try. The child is also started early, since the first heartbeat's
    // sentinel and the report name its pid.
    holdPorts();
    spawnGrandchild();

    // ControlApi keeps a reference to the scenario, so m_scenario has to live as long as m_api. It
    // is created even without a control port, because route registration and becomeReady use it
    // unconditionally.
    m_api = std::make_unique<ControlApi>(
        m_scenario, m_env, QDir(m_reportDir).filePath(QStringLiteral("fake_requests.jsonl")), m_version);
    m_api->onStop = [this] { stopOnRequest(); };
    // Goes straight to finish, so unlike a "/stop" it writes neither the shutdown marker nor the
    // clean-exit marker.
    m_api->onRestart = [this] { finish(42); };
    if (m_env.httpPort != 0) {
        HttpLimits limits;
        // Kept between 50 ms and ten minutes, so a scenario value of 0 becomes 50.
        limits.requestTimeoutMs
            = int(std::clamp<qint64>(m_scenario.integer("http_request_timeout_ms", 10'000), 50, 600'000));
        m_http
            = new StrictHttpServer([this](const HttpRequest &request) { return m_api->handle(request); }, limits, this);
        // A taken control port fails the start, before the session, the plugin state or the report
        // is touched. A taken game-state port below only warns, and the coach runs on.
        if (!m_http->listen(m_env.httpPort)) {
            writeOut(stderr, "ERROR: control port " + QByteArray::number(m_env.httpPort) + " is in use\n");
            return false;
        }
    }
    registerHotkeyRoutes(*m_api, m_scenario, m_reportDir);
    if (m_env.gsiPort != 0 && m_scenario.flag("listen_gsi", true)) {
        m_gsi
            = new GameStateListener(m_env.gsiToken, QDir(m_reportDir).filePath(QStringLiteral("fake_gsi.jsonl")), this);
        m_gsi->registerStatusRoute(*m_api);
        if (!m_gsi->listen(m_env.gsiPort))
            writeOut(stderr, "WARNING: game-state port " + QByteArray::number(m_env.gsiPort) + " is in use\n");
    }
    // Written once the server listens, so a reader that finds this file can connect to the port in
    // it.
    if (!m_env.controlToken.isEmpty() && m_http && m_scenario.flag("coach_control", true))
        writeJsonAtomically(runtimeFile("coach_control.json"),
            { { "token", QString::fromUtf8(m_env.controlToken) }, { "port", int(m_env.httpPort) } });
    writeSession();
    preparePatchState(m_scenario, m_launch, m_version);
    if (m_scenario.has("episode"))
        writeJsonAtomically(runtimeFile("episode.json"), m_scenario.object("episode"));
    printStartupOutput();
    scheduleOutput();
    // Takes the webhooks timed from the start; becomeReady schedules the others.
    scheduleWebhooks(false);

    // Only a literal false turns the periodic heartbeat off. A missing member leaves it on, with
    // the default interval of 1000 ms.
    if (!m_env.runtimeDir.isEmpty() && m_scenario.root().value("heartbeat") != QJsonValue(false)) {
        const QJsonObject heartbeat = m_scenario.object("heartbeat");
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &FakeCoach::writeHeartbeat);
        timer->start(heartbeat.value("interval_ms").toInt(1000));
        // The timer first fires after a full interval, so the first heartbeat is written by hand.
        writeHeartbeat();
        // Stops the timer and nothing else: the process lives on while its heartbeat grows old.
        // Becoming ready or a timeline step after that still writes a fresh one.
        if (heartbeat.contains("stop_after_ms"))
            after(heartbeat.value("stop_after_ms").toInt(), timer, [timer] { timer->stop(); });
    }
    if (!m_env.runtimeDir.isEmpty() && m_scenario.has("flight_recorder"))
        new FlightRecorderWriter(m_env.runtimeDir, m_scenario.object("flight_recorder"), this);
    if (!m_env.runtimeDir.isEmpty() && m_scenario.has("spool"))
        writeSpool(m_env.runtimeDir, m_scenario.array("spool"));
    // Even a delay of 0 goes through the event loop, so the coach becomes ready after start() has
    // returned and its first heartbeat says "starting". With "never_ready" the timeline and the
    // webhooks timed from readiness do not run either.
    if (!m_scenario.flag("never_ready"))
        after(m_scenario.integer("ready_after_ms", 0), this, [this] { becomeReady(); });
    // The presence of "exit_code" arms this, so a code of 0 counts, while "exit_after_ms" alone
    // does nothing.
    if (m_scenario.has("exit_code"))
        after(
            m_scenario.integer("exit_after_ms", 0), this, [this] { finish(int(m_scenario.integer("exit_code", 0))); });
    if (m_scenario.has("crash_after_ms"))
        after(m_scenario.integer("crash_after_ms", 0), this, [this] { crash(); });
    if (m_scenario.has("http_silent_after_ms"))
        after(m_scenario.integer("http_silent_after_ms", 0), this, [this] {
            if (m_http)
                m_http->setSilent(true);
        });
    // Bounds a launch that nothing else ends: two minutes unless the scenario says otherwise, then
    // exit code 3.
    after(m_scenario.integer("max_lifetime_ms", 120'000), this, [this] {
        writeOut(stderr, "fake coach: lifetime cap reached\n");
        finish(3);
    });
    // Last, so that a test that sees the report finds the start-up files too.
    writeReport();
    return true;
}

// The servers stay open as children of this object, which keeps the ports taken for the whole
// launch. A port that cannot be held does not stop the start; the report shows it with "held"
// false.
void FakeCoach::holdPorts()
{
    for (const QJsonValue &value : m_scenario.array("hold_ports")) {
        auto *server = new QTcpServer(this);
        const int port = value.toInt();
        // The range check comes before the cast, which would turn 65537 into port 1. A value that
        // is not a number reads as 0 and is not held either.
        const bool held = port > 0 && port < 65536 && server->listen(QHostAddress::LocalHost, quint16(port));
        // The coach ports lie inside the system's ephemeral range: a port
        // found free a moment ago can be a client socket's by now.
        if (!held)
            writeOut(stderr, "WARNING: could not hold port " + QByteArray::number(port) + "\n");
        m_heldPorts.append(server);
        m_heldReport.append(QJsonObject { { "port", port }, { "held", held } });
    }
}

// A sleeping child of the coach's own, in the coach's process group, with
// its output going nowhere so it holds none of the coach's pipes.
void FakeCoach::spawnGrandchild()
{
    if (!m_scenario.flag("grandchild"))
        return;
    // Has to stay alive until posix_spawnp returns, because argv points into its buffer.
    const QByteArray seconds = QByteArray::number(m_scenario.integer("grandchild_seconds", 120));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec. Resetting SIGTERM lets it end the child
    // whatever the coach has set for itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The flag is what makes the signal set above take effect. No process-group flag is given, so
    // the child stays in the coach's group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char sleepName[] = "sleep";
    char *argv[] = { sleepName, const_cast<char *>(seconds.constData()), nullptr };
    pid_t pid = 0;
    // If the spawn fails the pid is not set, and the code that uses it tests for a value above 0.
    if (posix_spawnp(&pid, "sleep", &files, &attributes, argv, environ) == 0)
        m_grandchildPid = pid;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
}

void FakeCoach::writeReport()
{
    QJsonObject report = m_env.report(QVariant(m_scenario.array("record_env").toVariantList()).toStringList());
    QJsonArray arguments;
    const QStringList all = QCoreApplication::arguments();
    // Starts at 1 to leave out the program name.
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.append(all[i]);
    report.insert("launch", m_launch);
    report.insert("pid", qint64(QCoreApplication::applicationPid()));
    report.insert("ppid", qint64(::getppid()));
    report.insert("arguments", arguments);
    report.insert("cwd", QDir::currentPath());
    report.insert("executable", QCoreApplication::applicationFilePath());
    report.insert("version", m_version);
    report.insert("held_ports", m_heldReport);
    report.insert("grandchild_pid", m_grandchildPid);
    report.insert("http_listening", m_http != nullptr);
    const QDir dir(m_reportDir);
    // The numbered copy keeps one report per launch and the plain name holds the latest: launch 2
    // writes fake_env.2.json and replaces fake_env.json. The plain one goes last, so whoever sees
    // it finds the numbered one as well.
    writeJsonAtomically(dir.filePath(QStringLiteral("fake_env.%1.json").arg(m_launch)), report);
    writeJsonAtomically(dir.filePath(QStringLiteral("fake_env.json")), report);
}

void FakeCoach::writeSession()
{
    if (m_env.runtimeDir.isEmpty())
        return;
    QJsonObject session { { "session_id",
                              QStringLiteral("fake-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_launch) },
        { "coach_start_ts", nowSeconds() }, { "runtime_dir", m_env.runtimeDir }, { "runtime_dir_injected", true },
        { "schema_version", 1 }, { "pid", qint64(QCoreApplication::applicationPid()) }, { "app_version", m_version } };
    // Applied over the defaults, so a scenario can change a member or add one. A null is written
    // as null and does not remove the member.
    const QJsonObject overrides = m_scenario.object("session");
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        session.insert(it.key(), it.value());
    writeJsonAtomically(runtimeFile("session.json"), session);
}

// Builds the whole file anew from three layers: the defaults, the scenario's "heartbeat" options
// and the latest timeline step. Called by the timer, at start, on becoming ready and at each step.
void FakeCoach::writeHeartbeat()
{
    const QJsonObject options = m_scenario.object("heartbeat");
    // A negative offset makes the heartbeat look old: -60 dates it a minute back. The sentinel's
    // own time below is not shifted.
    const double ts = nowSeconds() + options.value("ts_offset_s").toDouble(0);
    QJsonObject heartbeat {
        { "ts", options.value("ts_text").toBool() ? QJsonValue(QString::number(ts, 'f', 3)) : QJsonValue(ts) },
        { "pid",
            options.contains("pid") ? options.value("pid") : QJsonValue(qint64(QCoreApplication::applicationPid())) },
        { "state",
            m_ready ? options.value("state").toString(QStringLiteral("idle"))
                    : options.value("startup_state").toString(QStringLiteral("starting")) },
        { "clock", options.value("clock").toInt(0) }, { "rss_mb", residentMiB() },
        { "workers", QJsonObject { { "gsi", true }, { "tts", true } } }
    };
    if (options.contains("match_id"))
        heartbeat.insert("match_id", options.value("match_id"));
    // The timeline's latest step stands in for the fixed state and match.
    for (auto it = m_heartbeatStep.begin(); it != m_heartbeatStep.end(); ++it)
        heartbeat.insert(it.key(), it.value());
    writeJsonAtomically(runtimeFile("heartbeat.json"), heartbeat);
    // Names the spawned child as the sentinel when there is one, and otherwise the coach itself.
    if (m_scenario.flag("sentinel", true))
        writeJsonAtomically(runtimeFile("sentinel.json"),
            { { "ts", nowSeconds() },
                { "sentinel_pid", m_grandchildPid > 0 ? m_grandchildPid : qint64(QCoreApplication::applicationPid()) },
                { "coach_pid", qint64(QCoreApplication::applicationPid()) }, { "watching", true }, { "poll_sec", 5 },
                { "stall_sec", 30 } });
}

// The API is switched before the heartbeat is written, so whoever reads the ready state from the
// file also gets it from "/ready".
void FakeCoach::becomeReady()
{
    m_ready = true;
    m_api->setReady(true);
    writeHeartbeat();
    for (const QJsonValue &value : m_scenario.object("heartbeat").value("timeline").toArray()) {
        const QJsonObject step = value.toObject();
        QJsonObject fields;
        for (const char *key : { "state", "match_id" }) {
            if (step.contains(QLatin1String(key)))
                fields.insert(QLatin1String(key), step.value(QLatin1String(key)));
        }
        // All delays count from readiness, not from the step before. A step replaces the previous
        // one whole: if the first sets "state" and "match_id" and the second only "state", the
        // match falls back to the one in the heartbeat options, or to none.
        after(step.value("after_ready_ms").toInt(0), this, [this, fields] {
            m_heartbeatStep = fields;
            if (!m_env.runtimeDir.isEmpty())
                writeHeartbeat();
        });
    }
    // Kept under the launch number so that the next launch can send it as the "previous" token.
    if (m_scenario.flag("record_webhook_token") && !m_env.webhookToken.isEmpty())
        writeJsonAtomically(QDir(m_reportDir).filePath(QStringLiteral("fake_webhook_token.%1.json").arg(m_launch)),
            { { "token", QString::fromUtf8(m_env.webhookToken) } });
    scheduleWebhooks(true);
}

void FakeCoach::printStartupOutput()
{
    // An empty "uimsg" list prints nothing; the default line appears only when the member is
    // missing.
    const QJsonArray lines
        = m_scenario.has("uimsg") ? m_scenario.array("uimsg") : QJsonArray { QStringLiteral("Starting the coach...") };
    for (const QJsonValue &line : lines)
        writeOut(stdout, "UIMSG - " + line.toString().toUtf8() + '\n');
    if (m_scenario.has("chatty")) {
        const QJsonObject chatty = m_scenario.object("chatty");
        FILE *stream = streamNamed(chatty.value("stream").toString());
        const int length = std::clamp(chatty.value("length").toInt(80), 16, 1 << 20);
        const int count = std::clamp(chatty.value("lines").toInt(600), 0, 100'000);
        for (int i = 0; i < count; ++i) {
            QByteArray line = "chatty line " + QByteArray::number(i) + ' ';
            line += QByteArray(std::max<qsizetype>(0, length - line.size()), 'x');
            writeOut(stream, line + '\n');
        }
    }
    // The bytes FF and FE cannot occur in valid UTF-8, so a reader has to deal with a decoding
    // error in mid-line.
    if (m_scenario.flag("invalid_utf8"))
        writeOut(stdout, "invalid: \xFF\xFE end\n");
    if (m_scenario.flag("split_utf8")) {
        // "multibyte: café" with the two bytes of "é" in separate writes.
        FILE *stream = streamNamed(m_scenario.text("split_utf8_stream"));
        writeOut(stream, "multibyte: caf\xC3");
        // Output due on the same stream during the gap lands between the two bytes.
        after(m_scenario.integer("split_utf8_gap_ms", 300), this, [stream] { writeOut(stream, "\xA9\n"); });
    }
}

void FakeCoach::scheduleOutput()
{
    for (const QJsonValue &value : m_scenario.array("output")) {
        const QJsonObject line = value.toObject();
        FILE *stream = streamNamed(line.value("stream").toString());
        const QByteArray text = line.value("text").toString().toUtf8() + '\n';
        // Delays count from the start and not from the line before. Stream and text are captured
        // by value because the loop has moved on when the timer fires.
        after(line.value("at_ms").toInt(0), this, [stream, text] { writeOut(stream, text); });
    }
}

// Called once from start() and once from becomeReady, each time taking its own share. An entry
// with "at_ms" belongs to the first call even if it also has "after_ready_ms"; one with neither is
// sent as soon as the coach is ready.
void FakeCoach::scheduleWebhooks(bool afterReady)
{
    for (const QJsonValue &value : m_scenario.array("webhooks")) {
        const QJsonObject spec = value.toObject();
        const bool onReady = !spec.contains("at_ms");
        if (onReady != afterReady)
            continue;
        after(spec.value(onReady ? "after_ready_ms" : "at_ms").toInt(0), this, [this, spec] { postWebhook(spec); });
    }
}

void FakeCoach::postWebhook(const QJsonObject &spec)
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // The target is the loopback address, so an application-wide proxy must not get in
        // between.
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    const QString path = spec.value("path").toString(QStringLiteral("/match_started"));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_env.webhookPort).arg(path));
    const QJsonValue payload = spec.value("body");
    // A string is sent as it stands and may be broken JSON. A missing body becomes "{}".
    QByteArray body = payload.isString() ? payload.toString().toUtf8()
        : payload.isArray()              ? QJsonDocument(payload.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
    // Trailing blanks keep it JSON while making it exactly this long.
    const qsizetype bodyBytes = std::clamp<qsizetype>(spec.value("body_bytes").toInt(0), 0, 1 << 20);
    // Only lengthens: "{}" with "body_bytes" 10 gets eight blanks, and with 1 it stays as it is.
    if (bodyBytes > body.size())
        body += QByteArray(bodyBytes - body.size(), ' ');
    QNetworkRequest request(url);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, spec.value("content_type").toString(QStringLiteral("application/json")));
    request.setTransferTimeout(10'000);
    // "wrong" and "previous" send a token that is not this launch's, and false sends no header.
    // Any other value, or none, sends the launch's own token if it has one.
    const QJsonValue token = spec.value("token");
    if (token == QJsonValue(QStringLiteral("wrong")))
        request.setRawHeader("X-Quorvalis-Webhook-Token", "not-the-launch-token");
    else if (token == QJsonValue(QStringLiteral("previous")))
        request.setRawHeader("X-Quorvalis-Webhook-Token", previousWebhookToken());
    else if (token != QJsonValue(false) && !m_env.webhookToken.isEmpty())
        request.setRawHeader("X-Quorvalis-Webhook-Token", m_env.webhookToken);
    QNetworkReply *reply = m_network->post(request, body);
    // Status is 0 when no HTTP answer came, and just then the error text is logged, since Qt also
    // reports an error for answers such as 404. Any status but 200 counts as undelivered, 204
    // included. The outbox then gets the payload from the scenario, without the padding blanks,
    // under a name made of the pid and a running number.
    connect(reply, &QNetworkReply::finished, this, [this, reply, spec, path, url, payload] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QJsonObject entry { { "t", nowSeconds() }, { "path", path }, { "status", status },
            { "reply", QString::fromUtf8(reply->readAll().left(4096)) } };
        if (reply->error() != QNetworkReply::NoError && status == 0)
            entry.insert("error", reply->errorString());
        appendJsonLine(QDir(m_reportDir).filePath(QStringLiteral("fake_webhooks.jsonl")), entry);
        // An undelivered webhook waits in the outbox, as the real coach keeps it.
        if (status != 200 && spec.value("queue_on_failure").toBool(true) && !m_env.runtimeDir.isEmpty())
            writeJsonAtomically(
                QDir(runtimeFile("outbox"))
                    .filePath(
                        QStringLiteral("%1-%2.json").arg(QCoreApplication::applicationPid()).arg(++m_outboxCount)),
                { { "endpoint", url.toString() }, { "payload", payload } });
    });
}

// Reads what launch - 1 recorded, which needs "record_webhook_token" in that launch. Launch 1
// looks for number 0 and normally gets the placeholder, which is sent as a token all the same.
QByteArray FakeCoach::previousWebhookToken() const
{
    QFile file(QDir(m_reportDir).filePath(QStringLiteral("fake_webhook_token.%1.json").arg(m_launch - 1)));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return "no-previous-launch-token";
    return QJsonDocument::fromJson(file.readAll()).object().value("token").toString().toUtf8();
}

// The order tells a watcher what is going on: the shutdown is announced before the child dies, and
// the clean exit is recorded once it is gone. SIGKILL cannot be ignored, so the wait that reaps
// the child does not hang on its cooperation.
void FakeCoach::stopOnRequest()
{
    writeJsonAtomically(runtimeFile("shutdown_expected.marker"), { { "ts", nowSeconds() } });
    if (m_grandchildPid > 0) {
        ::kill(pid_t(m_grandchildPid), SIGKILL);
        ::waitpid(pid_t(m_grandchildPid), nullptr, 0);
    }
    writeFileAtomically(runtimeFile("clean_exit.marker"), "{}");
    finish(int(m_scenario.integer("stop_exit_code", 0)));
}

// Asks the event loop to end and returns, so the caller's remaining lines still run. Qt ignores
// exit() while no loop is running, which is why the endings are started from timers and callbacks.
void FakeCoach::finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    QCoreApplication::exit(code);
}

void FakeCoach::crash()
{
    // Written first, because abort() does not return.
    writeFileAtomically(runtimeFile("faulthandler.dump"),
        "Fatal Python error: Aborted\n\nCurrent thread 0x00007f00 (most recent call first):\n"
        "  File \"coach/main.py\", line 42 in run\n");
    // Keeps the abort from leaving a core file. The parent still sees a process ended by SIGABRT
    // and not an exit code.
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    // abort() need not flush stdio buffers, so pending output is pushed out here.
    std::fflush(stdout);
    std::abort();
}

} // namespace fakecoach
