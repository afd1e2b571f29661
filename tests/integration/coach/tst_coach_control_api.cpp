// Every control call against the fake coach over real loopback sockets: what
// it sends, what it makes of each kind of answer, and its limit when the coach
// holds the request unanswered (on a manual clock, so a 10 s limit costs no
// 10 s).

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/telemetry/secret_redactor.h"
#include "event_wait.h"
#include "support/fake_coach_bundle.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Given both to the fake through its environment and to CoachLocalAuth by Rig, so the two sides
// agree on it.
const QString kToken = QStringLiteral("control-token-0123456789");

// One fake coach on a free loopback port, with the scenario's routes.
struct FakeCoach
{
    // Declared before the process and so destroyed after it: the fake has ended by the time its
    // scenario, report and runtime files are removed.
    test::TempDir dir;
    QProcess process;
    int port = 0;

    explicit FakeCoach(QJsonObject scenario, bool withToken = true)
    {
        // These three keys are set after the caller's, so they replace whatever the scenario had
        // under the same names.
        scenario.insert(QStringLiteral("report_dir"), report());
        scenario.insert(QStringLiteral("max_lifetime_ms"), 60'000);
        scenario.insert(QStringLiteral("heartbeat"), false);
        // Written before the start, because the fake gets nothing but the path, through its
        // environment.
        const QString path
            = dir.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson(QJsonDocument::Compact));
        port = test::freeLoopbackPort();
        // Starts from the full system environment, so the fake still finds what any program needs
        // to run, such as its library paths.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(test::kFakeCoachScenarioVariable), path);
        env.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(port));
        env.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), runtime());
        if (withToken)
            env.insert(QString::fromLatin1(kControlTokenVariable), kToken);
        process.setProcessEnvironment(env);
        process.setProgram(test::fakeCoachProgram());
        // Returns without waiting. A test has to call listening() before its first request, or it
        // may find the port still closed.
        process.start();
    }

    ~FakeCoach()
    {
        // Killed without a polite stop, since a fake that is holding a request has nothing worth
        // saving. If it has already ended, as in noCoachRunning, there is nothing to do.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Used for the scenario as well as for reading back, so the fake writes where listening() and
    // requests() look.
    QString report() const { return dir.filePath(QStringLiteral("report")); }
    QString runtime() const { return dir.filePath(QStringLiteral("runtime")); }

    bool listening()
    {
        // Also stops waiting when the process has ended, so a fake that fails to start costs no 10
        // s. The state check after the wait then turns that case into false.
        return test::waitUntil(
                   [this] {
                       return test::readFakeCoachReport(report()).value(QStringLiteral("http_listening")).toBool()
                           || process.state() == QProcess::NotRunning;
                   },
                   10s)
            && process.state() == QProcess::Running;
    }

    QList<QJsonObject> requests() const
    {
        // Reads the log afresh on each call, so a caller can compare the number of requests before
        // and after a step.
        return test::readJsonLines(report() + QStringLiteral("/fake_requests.jsonl"));
    }
};

// A fake coach together with the real client and control API pointed at it. The API holds a plain
// pointer to the client and the client one to the clock, so clock, client and api must stay in
// this order, which destroys them in reverse.
struct Rig
{
    test::ManualClock clock;
    std::unique_ptr<FakeCoach> coach;
    std::unique_ptr<CoachHttpClient> client;
    std::unique_ptr<CoachControlApi> api;
    QStringList debug;
    int contacts = 0;
    // One entry for each time the callback runs. An empty optional in the list is a recorded
    // clear, not a call that is missing.
    QList<std::optional<Json>> warmups;

    explicit Rig(const QJsonObject &scenario, bool launchToken = true)
    {
        coach = std::make_unique<FakeCoach>(scenario);
        // The port is shared by the whole process, so it has to be set before the first call;
        // cleanup() puts the default back after the test.
        CoachPorts::current().coachHttp = coach->port;
        // Without this CoachLocalAuth stays as init() left it, with no token, and the token has to
        // come from the runtime directory that the client is given below.
        if (launchToken) {
            CoachLocalAuth::instance().activate(
                CoachLaunchAuth(kToken, QStringLiteral("webhook-token-0123456789"), std::nullopt),
                WebhookTokenPolicy::requiredFromStart);
        }
        // Copied into the lambda, so that the client does not reach back into the fake for it.
        const QString runtime = coach->runtime();
        client = std::make_unique<CoachHttpClient>(
            CoachHttpClient::Dependencies { &clock, nullptr, [runtime] { return CoachRuntimeDir(runtime); } });
        CoachControlApi::Dependencies deps;
        deps.client = client.get();
        // The three callbacks below only record. The tests read contacts, warmups and debug
        // afterwards to see what a call reported besides its return value.
        deps.noteContact = [this] { ++contacts; };
        deps.noteVoiceWarmup = [this](const std::optional<Json> &value) { warmups << value; };
        deps.debug = [this](const QString &line) { debug << line; };
        api = std::make_unique<CoachControlApi>(deps);
    }

    // Drives the call to its end: real time for the coach to answer, then,
    // when it holds the request, the manual clock to just short of the limit
    // (the call must still wait) and on to it.
    template<typename T>
    std::shared_ptr<test::TaskOutcome<T>> run(QCoro::Task<T> task, std::chrono::milliseconds heldFor = 0ms)
    {
        // Taken before the call starts, because a rig can make several calls and only a request
        // beyond this number belongs to the new one.
        const int before = int(coach->requests().size());
        auto outcome = test::startTask(std::move(task));
        // An answered call ends here as done. A held one goes on as soon as the fake has logged
        // the request, so the clock is not moved before the request is out.
        test::waitUntil([&] { return outcome->done || int(coach->requests().size()) > before; }, 5s);
        if (heldFor > 0ms) {
            QTest::qWait(50);
            // For a limit of 5000 ms the clock moves 4999 ms, the call must still be waiting, and
            // the last millisecond then has to end it. A shorter limit fails here and a longer one
            // shows up as "not done".
            clock.advance(heldFor - 1ms);
            // Lets a timeout that fired too early reach the coroutine, so that done is up to date
            // when it is read.
            QCoreApplication::processEvents();
            if (outcome->done) {
                // qFail only records the failure and does not leave the function, hence the return
                // after it.
                QTest::qFail("the call ended before its limit", __FILE__, __LINE__);
                return outcome;
            }
            clock.advance(1ms);
        }
        // If the call has still not ended after 5 s the outcome is returned as it is, and
        // outcomeText() turns it into "not done", which no row expects.
        test::waitUntil([&] { return outcome->done; }, 5s);
        return outcome;
    }
};

QString render(const std::optional<Json> &value)
{
    // The result is compared as text, so the order of the keys matters in the expected strings.
    return value ? QString::fromUtf8(toCompactJson(*value)) : QStringLiteral("none");
}

QString render(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("none");
}

QString render(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Takes the optionals that have no overload of their own, which here are bool and int. For Json,
// QString and the binding list the plain functions are preferred over the template.
template<typename T>
QString render(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("none");
    // Without its own branch a bool would be printed as a number, and a row could not expect
    // "true" or "false".
    if constexpr (std::is_same_v<T, bool>)
        return render(*value);
    else
        return QString::number(*value);
}

QString render(const std::optional<QList<DotaBinding>> &value)
{
    // An empty list gives "[]", which is an answer, while "none" means the call got no usable one.
    if (!value)
        return QStringLiteral("none");
    QStringList parts;
    // Written as action=modifier+key with "-" for no modifier: key q without a modifier on
    // dota_ability_1 becomes "dota_ability_1=-+q", and a binding without an action starts with the
    // equals sign.
    for (const DotaBinding &b : *value)
        parts << b.action + QLatin1Char('=') + b.modifier.value_or(QStringLiteral("-")) + QLatin1Char('+') + b.key;
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

template<typename T>
QString outcomeText(const test::TaskOutcome<T> &outcome)
{
    // The order matters: the value may be read only once the call is done and has not thrown.
    if (!outcome.done)
        return QStringLiteral("not done");
    if (outcome.error)
        return QStringLiteral("error: ") + coachErrorText(outcome.error);
    // Decided at compile time, because a call that returns void has no value that could be
    // rendered.
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("done");
    else
        return render(*outcome.value);
}

// The call named in a row, run through the rig; its result as text.
QString runCall(Rig &rig, const QString &call, std::chrono::milliseconds heldFor)
{
    // The arguments below, such as 55, "am_adam" and "Stack the camp", come back in the sentBody
    // column of controlCalls_data, so a change here needs the same change there.
    CoachControlApi &api = *rig.api;
    if (call == u"getWatcherDotaDetected")
        return outcomeText(*rig.run(api.getWatcherDotaDetected(), heldFor));
    if (call == u"getPlayerInfo")
        return outcomeText(*rig.run(api.getPlayerInfo(), heldFor));
    if (call == u"getDotaKeybinds")
        return outcomeText(*rig.run(api.getDotaKeybinds(), heldFor));
    if (call == u"getVoice")
        return outcomeText(*rig.run(api.getVoice(), heldFor));
    if (call == u"getVoiceList")
        return outcomeText(*rig.run(api.getVoiceList(), heldFor));
    if (call == u"isTTSEnabled")
        return outcomeText(*rig.run(api.isTTSEnabled(), heldFor));
    if (call == u"getVolume")
        return outcomeText(*rig.run(api.getVolume(), heldFor));
    if (call == u"setVolume")
        return outcomeText(*rig.run(api.setVolume(55), heldFor));
    if (call == u"setVoice")
        return outcomeText(*rig.run(api.setVoice(QStringLiteral("am_adam")), heldFor));
    if (call == u"previewVoice")
        return outcomeText(*rig.run(api.previewVoice(QStringLiteral("bf_emma")), heldFor));
    if (call == u"toggleTTS off")
        return outcomeText(*rig.run(api.toggleTTS(false), heldFor));
    if (call == u"toggleTTS on")
        return outcomeText(*rig.run(api.toggleTTS(true), heldFor));
    if (call == u"previewCallout")
        return outcomeText(*rig.run(api.previewCallout(QStringLiteral("Stack the camp")), heldFor));
    if (call == u"callRoleOverride")
        return outcomeText(*rig.run(api.callRoleOverride(QStringLiteral("Mid")), heldFor));
    // Takes nothing from the rig but the role, so what ties it to this fake is the process-wide
    // port and token. The rig's manual clock is not passed either, and its row uses an answered
    // request, not a held one.
    if (call == u"callRoleOverrideStatic")
        return outcomeText(*rig.run(CoachControlApi::callRoleOverrideStatic(QStringLiteral("Carry")), heldFor));
    if (call == u"pushHotkeyConfig") {
        // The nested pairs become object members and { "ctrl" } a list of one, which gives
        // {"1":{"modifiers":["ctrl"],"key":"f1"}}.
        const Json bindings = { { "1", { { "modifiers", { "ctrl" } }, { "key", "f1" } } } };
        return outcomeText(*rig.run(api.pushHotkeyConfig(bindings), heldFor));
    }
    // Reached when a row names a call that has no branch above, for example through a typing
    // mistake; without it the row would fail with just an empty text.
    QTest::qFail(qPrintable(QStringLiteral("unknown call ") + call), __FILE__, __LINE__);
    return {};
}

QJsonObject routeTo(const QString &path, const QJsonValue &reply)
{
    // Replaces the fake's answer for one path and leaves the others at their defaults. The value
    // can be one reply or an array of them, which the fake then gives out one per request, in
    // order.
    return { { QStringLiteral("routes"), QJsonObject { { path, reply } } } };
}

// The body defaults to Undefined and not to null, so that a reply without a body can be told from
// one whose body is JSON null.
QJsonObject reply(int status, const QJsonValue &body = QJsonValue::Undefined)
{
    QJsonObject spec { { QStringLiteral("status"), status } };
    if (!body.isUndefined())
        spec.insert(QStringLiteral("body"), body);
    return spec;
}

QJsonObject held()
{
    // The fake accepts the request and logs it but does not answer, so only the limit in the
    // client can end the call.
    return { { QStringLiteral("hang"), true } };
}

QJsonObject object(const char *json)
{
    // Text that does not parse gives an empty object without any error, so a typing mistake in a
    // row shows up as a missing field in the reply.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Each test, and each row of controlCalls, starts its own fake through a Rig. What they share is
// process-wide state: the token, the port and the list of secrets, which init() and cleanup()
// reset around every one.
class TstCoachControlApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reset before the test as well as after it, so the token can only come from what the test
    // itself sets up.
    void init() { CoachLocalAuth::instance().reset(); }
    void cleanup()
    {
        // Puts back what a Rig changed for the whole process. A port or token left over would send
        // the next test to a fake that is gone.
        CoachLocalAuth::instance().reset();
        SecretRedactor::clearSecrets();
        CoachPorts::current() = CoachPorts();
    }

    void controlCalls_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        // Left empty for the GET rows, where the body is not checked.
        QTest::addColumn<QString>("sentBody");
        // The limit the call must keep when the fake holds the request, in milliseconds; 0 means
        // that the fake answers and the clock is not moved.
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<QString>("expected");
        // A piece of text that has to occur somewhere in the debug lines. When it is empty the log
        // is not checked at all, so such a row does not prove that nothing was logged.
        QTest::addColumn<QString>("logLine");

        // An empty string. It is not the same as the text "none" in the expected column, which is
        // how render() writes an optional without a value.
        const QString none;
        // Watcher status (5 s).
        QTest::addRow("watcher: no game") << "getWatcherDotaDetected" << QJsonObject() << "GET"
                                          << "/watcher_status" << none << 0 << "false" << none;
        QTest::addRow("watcher: game detected")
            << "getWatcherDotaDetected" << QJsonObject { { "dota_detected", true } } << "GET"
            << "/watcher_status" << none << 0 << "true" << none;
        // The text "true" is not taken for the boolean, so the game counts as not detected.
        QTest::addRow("watcher: detected as text")
            << "getWatcherDotaDetected"
            << routeTo("/watcher_status", reply(200, object(R"({"dota_detected": "true"})"))) << "GET"
            << "/watcher_status" << none << 0 << "false" << none;
        QTest::addRow("watcher: 404") << "getWatcherDotaDetected" << routeTo("/watcher_status", reply(404)) << "GET"
                                      << "/watcher_status" << none << 0 << "false" << none;
        // The log line is matched as a part of the text, so anything after the whole seconds does
        // not matter here.
        QTest::addRow("watcher: held") << "getWatcherDotaDetected" << routeTo("/watcher_status", held()) << "GET"
                                       << "/watcher_status" << none << 5000 << "false"
                                       << "[Backend] getWatcherDotaDetected error: TimeoutException after 0:00:05";
        // Player info (3 s).
        QTest::addRow("player info") << "getPlayerInfo" << QJsonObject() << "GET"
                                     << "/player_info" << none << 0 << R"({"registered":false})" << none;
        // A status other than 200 gives no value, while the row after it shows that a 200 with a
        // body that is not an object gives none as well but is logged as a FormatException.
        QTest::addRow("player info: 500") << "getPlayerInfo" << routeTo("/player_info", reply(500)) << "GET"
                                          << "/player_info" << none << 0 << "none" << none;
        QTest::addRow("player info: text body")
            << "getPlayerInfo" << routeTo("/player_info", reply(200, QStringLiteral("registered"))) << "GET"
            << "/player_info" << none << 0 << "none"
            << "Failed to get player info: FormatException";
        QTest::addRow("player info: held") << "getPlayerInfo" << routeTo("/player_info", held()) << "GET"
                                           << "/player_info" << none << 3000 << "none"
                                           << "Failed to get player info: TimeoutException after 0:00:03";
        // Game key bindings (5 s).
        QTest::addRow("keybinds: not found") << "getDotaKeybinds" << QJsonObject() << "GET"
                                             << "/dota_keybinds" << none << 0 << "[]" << none;
        // Key and modifier come out in lower case: "Q" becomes q and "ALT" becomes alt. The last
        // entry has no action and a null modifier, is kept all the same, and is rendered as
        // "=-+f12".
        QTest::addRow("keybinds: list") << "getDotaKeybinds"
                                        << routeTo("/dota_keybinds",
                                               reply(200, object(R"({"source": "user", "bindings_with_modifiers": [
                           {"action": "dota_ability_1", "key": "Q"},
                           {"action": "dota_item_1", "key": "Z", "modifier": "ALT"},
                           {"key": "f12", "modifier": null}]})")))
                                        << "GET"
                                        << "/dota_keybinds" << none << 0
                                        << "[dota_ability_1=-+q,dota_item_1=alt+z,=-+f12]" << none;
        // An object where the list should be counts as having no bindings, so the answer is an
        // empty list and not a failure.
        QTest::addRow("keybinds: bindings not a list")
            << "getDotaKeybinds"
            << routeTo("/dota_keybinds", reply(200, object(R"({"source": "user", "bindings_with_modifiers": {}})")))
            << "GET"
            << "/dota_keybinds" << none << 0 << "[]" << none;
        // An action of the wrong type makes the whole call fail, unlike a missing one in the row
        // "keybinds: list". No partial list is returned.
        QTest::addRow("keybinds: malformed entry")
            << "getDotaKeybinds"
            << routeTo("/dota_keybinds",
                   reply(200, object(R"({"source": "user", "bindings_with_modifiers": [{"action": 7, "key": "q"}]})")))
            << "GET"
            << "/dota_keybinds" << none << 0 << "none"
            << "[Backend] getDotaKeybinds error: FormatException";
        QTest::addRow("keybinds: 500") << "getDotaKeybinds" << routeTo("/dota_keybinds", reply(500)) << "GET"
                                       << "/dota_keybinds" << none << 0 << "none" << none;
        QTest::addRow("keybinds: held") << "getDotaKeybinds" << routeTo("/dota_keybinds", held()) << "GET"
                                        << "/dota_keybinds" << none << 5000 << "none"
                                        << "[Backend] getDotaKeybinds error: TimeoutException";
        // Voice (5 s, a limit the coach's own table lacked).
        QTest::addRow("voice") << "getVoice" << QJsonObject() << "GET"
                               << "/voice_get" << none << 0 << "af_heart" << none;
        QTest::addRow("voice: 500") << "getVoice" << routeTo("/voice_get", reply(500)) << "GET"
                                    << "/voice_get" << none << 0 << "none" << none;
        QTest::addRow("voice: held") << "getVoice" << routeTo("/voice_get", held()) << "GET"
                                     << "/voice_get" << none << 5000 << "none" << none;
        // Voice list (10 s, new).
        QTest::addRow("voice list") << "getVoiceList" << QJsonObject() << "GET"
                                    << "/voice_list" << none << 0
                                    << R"({"voices":[{"description":"Warm and clear","id":"af_heart","name":"Heart"},)"
                                       R"({"description":"Calm and low","id":"am_adam","name":"Adam"},)"
                                       R"({"description":"Bright and quick","id":"bf_emma","name":"Emma"}]})"
                                    << none;
        // The failure rows for the getters expect "none", so a caller can tell a coach that gave
        // no answer from one that answered with an empty or false value.
        QTest::addRow("voice list: 503") << "getVoiceList" << routeTo("/voice_list", reply(503)) << "GET"
                                         << "/voice_list" << none << 0 << "none" << none;
        QTest::addRow("voice list: held") << "getVoiceList" << routeTo("/voice_list", held()) << "GET"
                                          << "/voice_list" << none << 10000 << "none"
                                          << "Failed to get voice list: TimeoutException after 0:00:10";
        // Speech on/off state (5 s, new).
        QTest::addRow("tts status") << "isTTSEnabled" << QJsonObject() << "GET"
                                    << "/tts_status" << none << 0 << "true" << none;
        // None and not false: a coach that fails to answer must not look like one with speech
        // switched off.
        QTest::addRow("tts status: 500") << "isTTSEnabled" << routeTo("/tts_status", reply(500)) << "GET"
                                         << "/tts_status" << none << 0 << "none" << none;
        QTest::addRow("tts status: held") << "isTTSEnabled" << routeTo("/tts_status", held()) << "GET"
                                          << "/tts_status" << none << 5000 << "none"
                                          << "[Backend] Failed to get TTS status: TimeoutException after 0:00:05";
        // Volume (5 s, new).
        QTest::addRow("volume") << "getVolume" << QJsonObject() << "GET"
                                << "/volume_get" << none << 0 << "80" << none;
        // The volume has to be a JSON number; the text "80" is not converted.
        QTest::addRow("volume: not whole")
            << "getVolume" << routeTo("/volume_get", reply(200, object(R"({"volume": "80"})"))) << "GET"
            << "/volume_get" << none << 0 << "none" << none;
        QTest::addRow("volume: held") << "getVolume" << routeTo("/volume_get", held()) << "GET"
                                      << "/volume_get" << none << 5000 << "none" << none;
        // Setting volume (3 s) and voice (5 s, new): failures reach the caller.
        QTest::addRow("set volume") << "setVolume" << QJsonObject() << "POST"
                                    << "/volume_set"
                                    << R"({"volume":55})" << 0 << "done" << none;
        // Unlike the getters, the setters pass a failure on as an exception, here with the path
        // and the status in its text.
        QTest::addRow("set volume: 500") << "setVolume" << routeTo("/volume_set", reply(500)) << "POST"
                                         << "/volume_set"
                                         << R"({"volume":55})" << 0 << "error: /volume_set answered 500" << none;
        // The error text is compared in full, so this row also fixes the six decimals of the
        // duration and the words after it.
        QTest::addRow("set volume: held")
            << "setVolume" << routeTo("/volume_set", held()) << "POST"
            << "/volume_set"
            << R"({"volume":55})" << 3000 << "error: TimeoutException after 0:00:03.000000: Future not completed"
            << none;
        QTest::addRow("set voice") << "setVoice" << QJsonObject() << "POST"
                                   << "/voice_set"
                                   << R"({"voice":"am_adam"})" << 0 << "done" << none;
        QTest::addRow("set voice: 422") << "setVoice" << routeTo("/voice_set", reply(422)) << "POST"
                                        << "/voice_set"
                                        << R"({"voice":"am_adam"})" << 0 << "error: /voice_set answered 422" << none;
        // The same text as for the volume but with the longer limit of 5 s, so the row fails if
        // the two limits are mixed up.
        QTest::addRow("set voice: held") << "setVoice" << routeTo("/voice_set", held()) << "POST"
                                         << "/voice_set"
                                         << R"({"voice":"am_adam"})" << 5000
                                         << "error: TimeoutException after 0:00:05.000000: Future not completed"
                                         << none;
        // Voice preview (10 s).
        QTest::addRow("voice preview") << "previewVoice" << QJsonObject() << "POST"
                                       << "/voice_sample"
                                       << R"({"voice":"bf_emma"})" << 0 << "true" << none;
        // A preview does not throw as setVoice does: a failed status and a passed limit both end
        // in false.
        QTest::addRow("voice preview: 500") << "previewVoice" << routeTo("/voice_sample", reply(500)) << "POST"
                                            << "/voice_sample"
                                            << R"({"voice":"bf_emma"})" << 0 << "false" << none;
        QTest::addRow("voice preview: held") << "previewVoice" << routeTo("/voice_sample", held()) << "POST"
                                             << "/voice_sample"
                                             << R"({"voice":"bf_emma"})" << 10000 << "false"
                                             << "[Backend] voice preview error: TimeoutException";
        // Speech on/off (5 s, new).
        QTest::addRow("tts toggle off") << "toggleTTS off" << QJsonObject() << "POST"
                                        << "/tts_toggle"
                                        << R"({"enabled":false})" << 0 << "false"
                                        << "[Backend] TTS toggle response: TTS disabled";
        // With no enabled field in the reply, the result is the state that was asked for: true was
        // sent, so true is returned.
        QTest::addRow("tts toggle: reply without enabled")
            << "toggleTTS on" << routeTo("/tts_toggle", reply(200, object(R"({"message": "ok"})"))) << "POST"
            << "/tts_toggle"
            << R"({"enabled":true})" << 0 << "true"
            << "[Backend] TTS toggle response: ok";
        // None and not false, since after a failed request the speech state is unknown.
        QTest::addRow("tts toggle: 500") << "toggleTTS on" << routeTo("/tts_toggle", reply(500)) << "POST"
                                         << "/tts_toggle"
                                         << R"({"enabled":true})" << 0 << "none"
                                         << "[Backend] TTS toggle failed: 500";
        QTest::addRow("tts toggle: held") << "toggleTTS on" << routeTo("/tts_toggle", held()) << "POST"
                                          << "/tts_toggle"
                                          << R"({"enabled":true})" << 5000 << "none"
                                          << "[Backend] TTS toggle error: TimeoutException after 0:00:05";
        // Callout preview (5 s).
        QTest::addRow("callout preview") << "previewCallout" << QJsonObject() << "POST"
                                         << "/callout_preview"
                                         << R"({"text":"Stack the camp"})" << 0 << "true" << none;
        // Same rule as for the voice preview: the caller gets false, without an exception.
        QTest::addRow("callout preview: 500") << "previewCallout" << routeTo("/callout_preview", reply(500)) << "POST"
                                              << "/callout_preview"
                                              << R"({"text":"Stack the camp"})" << 0 << "false" << none;
        QTest::addRow("callout preview: held") << "previewCallout" << routeTo("/callout_preview", held()) << "POST"
                                               << "/callout_preview"
                                               << R"({"text":"Stack the camp"})" << 5000 << "false"
                                               << "[Backend] callout preview error: TimeoutException";
        // Role override (3 s).
        QTest::addRow("role override") << "callRoleOverride" << QJsonObject() << "POST"
                                       << "/role_override"
                                       << R"({"role":"Mid"})" << 0 << "true" << none;
        // A status of 200 is not enough. The body says "error", so the role was not taken.
        QTest::addRow("role override: status error")
            << "callRoleOverride" << routeTo("/role_override", reply(200, object(R"({"status": "error"})"))) << "POST"
            << "/role_override"
            << R"({"role":"Mid"})" << 0 << "false" << none;
        // Also false, but here the log names the HTTP status, which tells a refusal by status from
        // one in the body.
        QTest::addRow("role override: 500") << "callRoleOverride" << routeTo("/role_override", reply(500)) << "POST"
                                            << "/role_override"
                                            << R"({"role":"Mid"})" << 0 << "false"
                                            << "[Backend] callRoleOverride non-200: 500";
        QTest::addRow("role override: held") << "callRoleOverride" << routeTo("/role_override", held()) << "POST"
                                             << "/role_override"
                                             << R"({"role":"Mid"})" << 3000 << "false"
                                             << "[Backend] callRoleOverride error: TimeoutException";
        QTest::addRow("role override, static") << "callRoleOverrideStatic" << QJsonObject() << "POST"
                                               << "/role_override"
                                               << R"({"role":"Carry"})" << 0 << "true" << none;
        // Hotkeys (5 s).
        const QString hotkeys = R"({"hotkey_bindings":{"1":{"modifiers":["ctrl"],"key":"f1"}}})";
        QTest::addRow("hotkeys") << "pushHotkeyConfig" << QJsonObject() << "POST"
                                 << "/hotkey_config" << hotkeys << 0 << "true" << none;
        // This route has to answer "ok"; the word "success", which /role_override uses, counts as
        // a failure here.
        QTest::addRow("hotkeys: status other than ok")
            << "pushHotkeyConfig" << routeTo("/hotkey_config", reply(200, object(R"({"status": "success"})"))) << "POST"
            << "/hotkey_config" << hotkeys << 0 << "false" << none;
        QTest::addRow("hotkeys: 500") << "pushHotkeyConfig" << routeTo("/hotkey_config", reply(500)) << "POST"
                                      << "/hotkey_config" << hotkeys << 0 << "false" << none;
        // The last of the held rows. Each of them stands for one call's own limit, so changing a
        // limit in the API means changing heldMs in its row, and the seconds in the texts that
        // name them.
        QTest::addRow("hotkeys: held") << "pushHotkeyConfig" << routeTo("/hotkey_config", held()) << "POST"
                                       << "/hotkey_config" << hotkeys << 5000 << "false"
                                       << "[Backend] pushHotkeyConfig error: TimeoutException";
    }

    void controlCalls()
    {
        QFETCH(QString, call);
        QFETCH(QJsonObject, scenario);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, sentBody);
        QFETCH(int, heldMs);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);

        // A new fake for every row, so the request log starts empty and the count below covers
        // this call alone.
        Rig rig(scenario);
        QVERIFY(rig.coach->listening());
        QCOMPARE(runCall(rig, call, std::chrono::milliseconds(heldMs)), expected);
        if (!logLine.isEmpty()) {
            // Prints the whole log on failure, since the text that was found is more telling than
            // a plain false.
            QVERIFY2(rig.debug.join(u'\n').contains(logLine), qPrintable(rig.debug.join(u'\n')));
        }

        const QList<QJsonObject> requests = rig.coach->requests();
        // Exactly one request, for failed and held calls too: a call does not try again by itself.
        QCOMPARE(requests.size(), 1);
        const QJsonObject sent = requests.first();
        QCOMPARE(sent.value("method").toString(), method);
        QCOMPARE(sent.value("path").toString(), path);
        // The fake's own verdict on the token it received, so this also shows that each call sends
        // the token.
        QCOMPARE(sent.value("token").toString(), QStringLiteral("ok"));
        // Compared as parsed objects, so the order of the keys in the sent text does not matter,
        // although it does in the expected column.
        if (!sentBody.isEmpty())
            QCOMPARE(sent.value("body").toObject(), QJsonDocument::fromJson(sentBody.toUtf8()).object());
    }

    // What the watcher call hands on: contact for any reply, the warm-up
    // progress on a 200 and a clear on everything else.
    void watcherFeedsContactAndWarmup()
    {
        // Three answers for one path, used up by the three calls below in this order: a full 200,
        // a 404 and a held request.
        Rig rig(routeTo("/watcher_status",
            QJsonArray { reply(200, object(R"({"dota_detected": true, "voice_warmup": {"state": "loading",
                                "done": 1, "total": 3}, "capabilities": []})")),
                reply(404), held() }));
        QVERIFY(rig.coach->listening());
        QCOMPARE(runCall(rig, "getWatcherDotaDetected", 0ms), QString("true"));
        QCOMPARE(rig.contacts, 1);
        QCOMPARE(rig.warmups.size(), 1);
        // The fake writes its keys in sorted order.
        QCOMPARE(render(rig.warmups.last()), QString(R"({"done":1,"state":"loading","total":3})"));

        QCOMPARE(runCall(rig, "getWatcherDotaDetected", 0ms), QString("false"));
        // The 404 still counts as contact, because a coach that answers at all is alive, but it
        // carries no progress and so clears the warm-up.
        QCOMPARE(rig.contacts, 2);
        QCOMPARE(rig.warmups.size(), 2);
        QVERIFY(!rig.warmups.last());

        QCOMPARE(runCall(rig, "getWatcherDotaDetected", 5000ms), QString("false"));
        // Still 2, because no reply came before the limit ran out. The warm-up is cleared even so,
        // which is the third entry.
        QCOMPARE(rig.contacts, 2);
        QCOMPARE(rig.warmups.size(), 3);
        QVERIFY(!rig.warmups.last());
    }

    // The role, volume and hotkeys a respawned coach is given again: the
    // volume and hotkeys are kept even when the coach refused them, the role
    // only once the coach took it.
    void rememberedSettings()
    {
        // The role is refused once and then accepted, while volume and hotkeys are refused with a
        // 500, so the different rules for remembering them show up in one run.
        Rig rig(QJsonObject { { "routes",
            QJsonObject { { "/role_override",
                              QJsonArray { reply(200, object(R"({"status": "error"})")),
                                  reply(200, object(R"({"status": "success"})")) } },
                { "/volume_set", reply(500) }, { "/hotkey_config", reply(500) } } } });
        QVERIFY(rig.coach->listening());
        QCOMPARE(runCall(rig, "callRoleOverride", 0ms), QString("false"));
        // After the refusal nothing is kept, so a new coach would not be given a role that was
        // never in force.
        QVERIFY(!rig.api->rememberedRole());
        QCOMPARE(runCall(rig, "callRoleOverride", 0ms), QString("true"));
        QCOMPARE(rig.api->rememberedRole(), std::optional<QString>("Mid"));
        QCOMPARE(runCall(rig, "setVolume", 0ms), QString("error: /volume_set answered 500"));
        // Remembered although setVolume threw just before, so the value must be stored
        // independently of the coach's answer.
        QCOMPARE(rig.api->rememberedVolume(), std::optional<int>(55));
        QCOMPARE(runCall(rig, "pushHotkeyConfig", 0ms), QString("false"));
        QVERIFY(rig.api->rememberedHotkeys());
        rig.api->forgetRemembered();
        // All three have to be empty at once; forgetting works on the whole set.
        QVERIFY(!rig.api->rememberedRole() && !rig.api->rememberedVolume() && !rig.api->rememberedHotkeys());
    }

    // After an application restart with a coach still running, the token
    // comes from the coach's published control file.
    void tokenFromThePublishedFile()
    {
        // The second argument only keeps Rig from activating the token in this process. The fake
        // still gets it through its environment, so there is something for it to publish.
        Rig rig(QJsonObject(), false);
        QVERIFY(rig.coach->listening());
        QCOMPARE(runCall(rig, "getVoice", 0ms), QString("af_heart"));
        // value(0) gives an empty object when no request was logged, so that case fails the
        // comparison and does not read past the end of the list.
        QCOMPARE(rig.coach->requests().value(0).value("token").toString(), QStringLiteral("ok"));
    }

    // No coach on the port: every call gives its failure answer at once.
    void noCoachRunning()
    {
        // Braces are needed here: written with parentheses, Rig rig(QJsonObject()) would declare a
        // function and create no rig.
        Rig rig { QJsonObject() };
        QVERIFY(rig.coach->listening());
        // The fake is started first and then killed, so the port is one that was really in use and
        // now has no listener. The wait makes sure it is closed before the first call.
        rig.coach->process.kill();
        rig.coach->process.waitForFinished(5000);
        QCOMPARE(runCall(rig, "getVoice", 0ms), QString("none"));
        QCOMPARE(runCall(rig, "callRoleOverride", 0ms), QString("false"));
        // Only the start is compared, because the rest is the connection error, whose wording
        // depends on the system.
        QVERIFY(runCall(rig, "setVoice", 0ms).startsWith(QStringLiteral("error: ")));
        QVERIFY2(rig.debug.join(u'\n').contains(QStringLiteral("[Backend] callRoleOverride error: ")),
            qPrintable(rig.debug.join(u'\n')));
    }
};

// Runs without a GUI application; the event loop of a QCoreApplication is enough for the sockets
// and the child process.
QTEST_GUILESS_MAIN(TstCoachControlApi)
#include "tst_coach_control_api.moc"
