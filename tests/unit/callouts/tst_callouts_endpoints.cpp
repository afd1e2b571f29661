// The callout rules data source and state against the fake backend's
// callouts role and the fake coach's catalog, all on loopback.

#include "core/config/app_config.h"
#include "core/errors/app_exception.h"
#include "core/network/client_identity.h"
#include "core/utils/logging.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "support/fake_backend/callouts_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Both tokens are registered as issued in init, so either one is accepted by the fake backend. The
// second stands for another player wherever a test switches accounts or checks that rules are kept
// apart.
const QString kToken = QStringLiteral("callouts-token-A");
const QString kOtherToken = QStringLiteral("callouts-token-B");

// Flattens an exception into texts that QCOMPARE can compare and print. The type is "none" when
// nothing was thrown and "other" for exceptions that failureOf does not single out. Message and
// code are filled for UnauthorizedException and ServerException only.
struct Failure
{
    QString type;
    QString message;
    QString code;
};

// Runs a coroutine to its end from synchronous test code. It gives up after 30 seconds of real
// time and returns the outcome in either case, so a caller that must know the task ended checks
// done.
template<typename T>
std::shared_ptr<TaskOutcome<T>> driven(QCoro::Task<T> task, ManualClock *clock = nullptr)
{
    auto outcome = startTask(std::move(task));
    QDeadlineTimer deadline(30s);
    while (!outcome->done && !deadline.hasExpired()) {
        // Waiting this way keeps the event loop turning, which the network replies and the
        // suspended coroutine need in order to go on. A plain sleep would stall them.
        QTest::qWait(10);
        // Each turn of about 10 ms moves the manual clock by 100 ms, so simulated time runs
        // roughly ten times faster than real time.
        if (clock)
            clock->advance(100ms);
    }
    return outcome;
}

// Maps the stored exception to a Failure. A code that the exception does not carry becomes an
// empty text, so the expected columns can use "" for it.
template<typename T>
Failure failureOf(const TaskOutcome<T> &outcome)
{
    if (!outcome.error)
        return { QStringLiteral("none"), {}, {} };
    if (auto e = outcome.template errorAs<UnauthorizedException>())
        return { QStringLiteral("UnauthorizedException"), e->message(), e->code().value_or(QString()) };
    if (auto e = outcome.template errorAs<ServerException>())
        return { QStringLiteral("ServerException"), e->message(), e->code().value_or(QString()) };
    if (outcome.template errorAs<CalloutsTimeoutError>())
        return { QStringLiteral("CalloutsTimeoutError"), {}, {} };
    // Parse errors and model shape errors end up here, since the data source lets them through
    // without turning them into a ServerException.
    return { QStringLiteral("other"), {}, {} };
}

// The fake coach program serving only its control API, without a token.
class FakeCoach
{
public:
    // Writes the scenario, points the child at it through the environment and starts it. Starting
    // is asynchronous, so the server does not answer yet when the constructor returns and
    // waitListening must come before the first request.
    explicit FakeCoach(const QJsonObject &catalogSpec) : m_port(freeLoopbackPort())
    {
        QFile scenario(m_dir.path() + QStringLiteral("/scenario.json"));
        scenario.open(QIODevice::WriteOnly);
        scenario.write(QJsonDocument(QJsonObject { { "callout_catalog", catalogSpec } }).toJson());
        // Closing flushes the text to disk before the child starts and may read it.
        scenario.close();
        // The child inherits the full environment and gets three values on top, so search paths
        // and similar settings still reach it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario.fileName());
        env.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(m_port));
        // The runtime directory belongs to this instance alone, so the report read in
        // waitListening cannot come from another fake coach.
        env.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
        m_process.setProcessEnvironment(env);
        m_process.start(fakeCoachProgram(), {});
    }
    // Ends the child before the members are destroyed, while the directory it works in is still
    // held.
    ~FakeCoach() { stop(); }
    // Polls the report file until it says that the HTTP server listens. It returns false after 15
    // seconds, or at once when the process has failed to start or has exited, so a crash does not
    // cost the full wait.
    bool waitListening()
    {
        QDeadlineTimer deadline(15s);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            if (readFakeCoachReport(m_dir.path() + QStringLiteral("/runtime")).value("http_listening").toBool())
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Waits for the exit after the kill, so a later request cannot still reach a dying server.
    // Calling it again is harmless, which matters because a test may stop the coach and the
    // destructor then calls it once more.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }

private:
    TempDir m_dir;
    quint16 m_port;
    QProcess m_process;
};

// The single rule id does not occur among the backend's three, so the ids of a loaded state tell
// which catalog was chosen.
QJsonObject coachCatalog()
{
    return { { "version", "coach-7" },
        { "rules",
            QJsonArray { QJsonObject { { "id", "coach_only_rule" }, { "role", "all" }, { "text", "From the coach" },
                { "trigger", QJsonObject { { "type", "time" }, { "at_time_seconds", 90 } } } } } } };
}

// Keeps the order of the rules, so comparisons against the result check the order too.
QStringList ruleIds(const CalloutRulesState &state)
{
    QStringList ids;
    for (const CatalogRule &rule : state.rules)
        ids << rule.id;
    return ids;
}

} // namespace

class TestCalloutsEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        logging::install();
        // The sink captures this object and appends to m_log, so cleanupTestCase has to remove it
        // while the object still exists.
        m_sink = logging::addSink([this](QtMsgType, const QString &line) { m_log << line; });
    }
    void cleanupTestCase() { logging::removeSink(m_sink); }
    void init();
    void cleanup();

    void localCatalogChoice_data();
    void localCatalogChoice();
    void cachedCatalogOutlivesTheCoach();
    void statuses_data();
    void statuses();
    void idsTravelAsOneSegment();
    void identityHeadersReachTheMainApiHostInOrder();
    void requestsStopWaitingAfterFifteenSeconds();
    void everyRouteChangesTheStoredRules();

    void loadsOnceUnlessForced();
    void stagingFollowsTheSavedValue();
    void savePendingStopsAtTheFirstFailure();
    void tokenChangeMidLoadKeepsTheNewPlayersState();
    void changesNeedASignedInPlayer();

private:
    CoachCalloutsRemoteDatasourceImpl::Dependencies deps(QString coachBase = {});
    // Each call builds a source with nothing in memory, but sources made within one test share the
    // support directory. A second call therefore acts like a restart of the program that finds the
    // earlier cache file.
    std::shared_ptr<CoachCalloutsRemoteDatasourceImpl> remote(QString coachBase = {})
    {
        return std::make_shared<CoachCalloutsRemoteDatasourceImpl>(deps(std::move(coachBase)));
    }

    std::unique_ptr<FakeBackend> m_backend;
    // Not owned: the backend holds the role, so this pointer must be set again whenever m_backend
    // is replaced.
    CalloutsRole *m_role = nullptr;
    std::shared_ptr<SignInHostState> m_tokens;
    std::unique_ptr<TempDir> m_support;
    ManualClock m_clock;
    QStringList m_log;
    logging::SinkId m_sink {};
};

// Runs before each test and gives it a new backend, role, token list and support directory, so
// stored rules, requests and cache files never carry over.
void TestCalloutsEndpoints::init()
{
    m_tokens = std::make_shared<SignInHostState>();
    m_tokens->issuedTokens = { kToken, kOtherToken };
    m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
    auto role = std::make_unique<CalloutsRole>(m_tokens);
    // The raw pointer is taken before the move, since the local owner is empty afterwards.
    m_role = role.get();
    m_backend->addRole(std::move(role));
    QVERIFY(m_backend->listen() != 0);
    m_support = std::make_unique<TempDir>();
    // The log is emptied here because several tests search it for a line and must not find one
    // from an earlier test.
    m_log.clear();
}

// QtTest runs this after a failed or skipped test as well, so the environment values and host set
// changed by the identity header test cannot leak into the next one.
void TestCalloutsEndpoints::cleanup()
{
    m_backend.reset();
    AppConfig::clearEnvironment();
    resetBackendHostSet();
}

CoachCalloutsRemoteDatasourceImpl::Dependencies TestCalloutsEndpoints::deps(QString coachBase)
{
    CoachCalloutsRemoteDatasourceImpl::Dependencies d;
    d.baseUrl = m_backend->baseUrl();
    // The address is captured by value, because the callable is used long after this function has
    // returned.
    d.coachBase = [coachBase] { return coachBase; };
    d.supportDirectory = m_support->path();
    return d;
}

// The expected columns are the rule ids, whether the coach's capability arrived, whether a cache
// file was written and whether the unavailable message was logged. They are separate because they
// do not move together, as the row with an empty rule list shows.
void TestCalloutsEndpoints::localCatalogChoice_data()
{
    QTest::addColumn<QJsonObject>("coach");
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("unavailableLogged");
    const QStringList backend { "stack_camps", "rune_bounty", "ward_refresh" };
    const QJsonArray capabilities { "conditional_prompts" };

    // An empty object means that no fake coach is started at all.
    QTest::addRow("coach down") << QJsonObject() << backend << false << false << true;
    QTest::addRow("coach catalog") << QJsonObject { { "catalog", coachCatalog() }, { "capabilities", capabilities } }
                                   << QStringList { "coach_only_rule" } << true << true << false;
    // The coach does answer here, with a usable catalog, but its status makes the whole answer
    // count for nothing. Nothing is logged as unavailable; the same goes for the 503 row, and the
    // message appears only where no answer was obtained.
    QTest::addRow("other status") << QJsonObject { { "status", "warming_up" }, { "catalog", coachCatalog() } }
                                  << backend << false << false << false;
    QTest::addRow("HTTP 503") << QJsonObject { { "http_status", 503 }, { "catalog", coachCatalog() } } << backend
                              << false << false << false;
    // An empty rule list sends the choice back to the backend's rules, yet the answer as a whole
    // was valid: its capabilities are taken and the cache file is written.
    QTest::addRow("only list empty") << QJsonObject { { "catalog", QJsonObject { { "rules", QJsonArray() } } },
        { "capabilities", capabilities } }
                                     << backend << true << true << false;
    QTest::addRow("refused") << QJsonObject { { "refuse", true } } << backend << false << false << true;
}

void TestCalloutsEndpoints::localCatalogChoice()
{
    QFETCH(QJsonObject, coach);
    QFETCH(QStringList, rules);
    QFETCH(bool, supported);
    QFETCH(bool, cached);
    QFETCH(bool, unavailableLogged);

    std::unique_ptr<FakeCoach> fake;
    // This port was just found free, so without a coach the connection should be turned away
    // quickly. A running coach replaces the address below.
    QString base = QStringLiteral("http://127.0.0.1:") + QString::number(freeLoopbackPort());
    if (!coach.isEmpty()) {
        fake = std::make_unique<FakeCoach>(coach);
        QVERIFY(fake->waitListening());
        base = fake->base();
    }
    auto source = remote(base);
    auto outcome = driven(source->getRules(kToken));
    QVERIFY(outcome->done);
    QCOMPARE(failureOf(*outcome).type, QStringLiteral("none"));
    QCOMPARE(ruleIds(*outcome->value), rules);
    QCOMPARE(outcome->value->supports(QStringLiteral("conditional_prompts")), supported);
    // The backend's own capability list never counts.
    QVERIFY(!outcome->value->supports(QStringLiteral("backend_capability_never_used")));
    // Only an accepted coach answer may leave a cache file; one written from a 503 or a foreign
    // status would be offered again in the next run.
    QCOMPARE(QFile::exists(source->cacheFilePath()), cached);
    QCOMPARE(m_log.join(u'\n').contains(QStringLiteral("[CoachCallouts] local /callout_catalog unavailable: ")),
        unavailableLogged);
}

// Follows the order of fallbacks step by step: the coach itself, the copy in memory, the copy on
// disk, then the backend. Each step takes away the source that the previous one relied on, so the
// steps cannot be reordered.
void TestCalloutsEndpoints::cachedCatalogOutlivesTheCoach()
{
    auto fake = std::make_unique<FakeCoach>(QJsonObject { { "catalog", coachCatalog() } });
    QVERIFY(fake->waitListening());
    const QString base = fake->base();
    auto source = remote(base);
    // This load fills both copies, the one in the source object and the one on disk, before the
    // coach is stopped.
    QVERIFY(driven(source->getRules(kToken))->value);
    fake->stop();

    // The same run: the catalog held in memory.
    auto again = driven(source->getRules(kToken));
    QCOMPARE(ruleIds(*again->value), QStringList { "coach_only_rule" });
    // The next run, coach still down: the disk copy.
    auto nextRun = remote(base);
    auto fromDisk = driven(nextRun->getRules(kToken));
    QCOMPARE(ruleIds(*fromDisk->value), QStringList { "coach_only_rule" });

    // Both catalogs empty objects: the backend's empty one, no rules.
    QFile::remove(nextRun->cacheFilePath());
    m_role->setCatalog(QJsonObject(), QJsonObject());
    auto empty = driven(remote(base)->getRules(kToken));
    QCOMPARE(failureOf(*empty).type, QStringLiteral("none"));
    QVERIFY(empty->value->rules.isEmpty());

    // A cache file that is not an object is no cache.
    QFile broken(nextRun->cacheFilePath());
    // The content is valid JSON of the wrong kind, so reading it succeeds and the check for an
    // object has to catch it.
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("[1,2,3]");
    broken.close();
    // The default catalog comes back so that falling through to the backend shows as three rules,
    // which differs from the empty result just before.
    m_role->setCatalog(CalloutsRole::defaultCatalog(), CalloutsRole::defaultFactCatalog());
    auto notObject = driven(remote(base)->getRules(kToken));
    QCOMPARE(ruleIds(*notObject->value).size(), 3);
}

// The status, message and body columns script the fake's answer; the type, text and code columns
// say what the caller must see. A row with type "none" expects success.
void TestCalloutsEndpoints::statuses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    const QString save = CoachCalloutsRemoteDatasourceImpl::kSaveFailedText;

    QTest::addRow("400 with message") << "put" << 400 << "Text is too long" << QByteArray() << "ServerException"
                                      << "Text is too long"
                                      << "VALIDATION";
    // Without a readable message the player sees the general text, and the code is built from the
    // status, here HTTP_400.
    QTest::addRow("400 not JSON") << "put" << 400 << "" << QByteArray("<html>bad</html>") << "ServerException" << save
                                  << "HTTP_400";
    // An empty message counts as no message, so the player never gets a blank error.
    QTest::addRow("400 empty message") << "delete" << 400 << "" << QByteArray(R"({"message":""})") << "ServerException"
                                       << save << "HTTP_400";
    // A 401 has its own exception type and fixed text and carries no code, so callers recognise it
    // by type.
    QTest::addRow("401") << "get" << 401 << "" << QByteArray() << "UnauthorizedException"
                         << "Session expired. Please sign in again."
                         << "";
    // The general text is shared by all operations, so a failed load reports the same words as a
    // failed save.
    QTest::addRow("500 on load") << "get" << 500 << "" << QByteArray() << "ServerException" << save << "HTTP_500";
    // 201 is a failure as well, although HTTP counts it among the successes and the body holds an
    // id.
    QTest::addRow("201 on create") << "create" << 201 << "" << QByteArray(R"({"id":"x"})") << "ServerException" << save
                                   << "HTTP_201";
    QTest::addRow("a list") << "get" << 200 << "" << QByteArray("[]") << "ServerException"
                            << "Expected JSON object, got array"
                            << "BAD_RESPONSE_SHAPE";
    // Broken JSON on a 200 is not turned into a ServerException. The provider is the one that
    // replaces such errors with its own text, as loadsOnceUnlessForced checks.
    QTest::addRow("not JSON on 200") << "get" << 200 << "" << QByteArray("{oops") << "other"
                                     << ""
                                     << "";
    // A missing id is no error: the call succeeds and returns an empty text.
    QTest::addRow("create without id") << "create" << 200 << "" << QByteArray("{}") << "none"
                                       << ""
                                       << "";
    // The JSON is well formed and is an object, so it passes the shape check of the data source
    // and fails only when the model reads the trigger.
    QTest::addRow("bad rule shape") << "get" << 200 << ""
                                    << QByteArray(R"({"catalog":{"rules":[{"id":"a","trigger":[]}]}})") << "other"
                                    << ""
                                    << "";
}

void TestCalloutsEndpoints::statuses()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, body);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, code);

    // An entry holds status, message, body and delay, and answers the next request. In later tests
    // a status of 0 leaves the role to answer as usual.
    m_role->script({ { status, message, body, 0 } });
    auto source = remote();
    Failure failure;
    if (operation == u"get") {
        failure = failureOf(*driven(source->getRules(kToken)));
    } else if (operation == u"put") {
        BuiltinOverride value;
        value.enabled = false;
        failure = failureOf(*driven(source->putBuiltinOverride(kToken, QStringLiteral("stack_camps"), value)));
    } else if (operation == u"delete") {
        failure = failureOf(*driven(source->deleteBuiltinOverride(kToken, QStringLiteral("stack_camps"))));
    } else {
        auto outcome = driven(source->createCustomPrompt(
            kToken, QStringLiteral("Buy wards"), CalloutTrigger {}, { QStringLiteral("all") }, false, false));
        failure = failureOf(*outcome);
        if (type == u"none")
            QCOMPARE(*outcome->value, QString());
    }
    QCOMPARE(failure.type, type);
    QCOMPARE(failure.message, text);
    QCOMPARE(failure.code, code);
    // The log names the status of every refused answer, which matters most where the player sees
    // only the general text.
    if (status != 200)
        QVERIFY(m_log.join(u'\n').contains(QStringLiteral("[CoachCallouts] HTTP ") + QString::number(status) + ": "));
}

// Rule ids may contain characters that have a meaning in a URL. Unescaped, "/" would add a path
// segment, "?" would start a query and "#" would cut off the rest, so the request would address
// something else.
void TestCalloutsEndpoints::idsTravelAsOneSegment()
{
    auto source = remote();
    const QString id = QStringLiteral("carry:a/b?c#d e");
    BuiltinOverride value;
    value.atTimeSeconds = 75;
    value.text = QStringLiteral("Stack now");
    const Failure put = failureOf(*driven(source->putBuiltinOverride(kToken, id, value)));
    // On failure the collected log is printed, which shows the status that the backend gave.
    QVERIFY2(put.type == u"none", qPrintable(m_log.join(u'\n')));
    // The colon stays as it is, because it is allowed inside a path segment. The slash becomes
    // %2F, the question mark %3F, the hash %23 and the space %20.
    QCOMPARE(m_role->requests().last().rawPath, QByteArray("/callouts/rules/builtin/carry:a%2Fb%3Fc%23d%20e"));
    // Only the present fields, in declared order.
    QCOMPARE(m_role->requests().last().body, QByteArray(R"({"at_time_seconds":75,"text":"Stack now"})"));

    auto loaded = driven(source->getRules(kToken));
    QVERIFY(loaded->value);
    // The id comes back with its original characters, so the escaping exists only on the way and
    // does not change the stored key.
    QCOMPARE(loaded->value->builtinOverrides.keys(), QStringList { id });
    QCOMPARE(loaded->value->builtinOverrides.value(id), value);

    QCOMPARE(failureOf(*driven(source->deleteBuiltinOverride(kToken, id))).type, QStringLiteral("none"));
    QCOMPARE(m_role->requests().last().method, QByteArray("DELETE"));
    QCOMPARE(m_role->requests().last().rawPath, QByteArray("/callouts/rules/builtin/carry:a%2Fb%3Fc%23d%20e"));
    QVERIFY(m_role->userRules(kToken).value("builtin_overrides").toObject().isEmpty());
}

void TestCalloutsEndpoints::identityHeadersReachTheMainApiHostInOrder()
{
    // The backend from init is replaced by one on a second loopback address. Its role goes with
    // it, so m_role has to be pointed at the new one.
    m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
    auto role = std::make_unique<CalloutsRole>(m_tokens);
    m_role = role.get();
    m_backend->addRole(std::move(role));
    if (m_backend->listen(QHostAddress(QStringLiteral("127.0.0.2"))) == 0)
        QSKIP("127.0.0.2 is not routable here");
    AppConfig::setEnvironmentValues({ { QStringLiteral("MAIN_API_URL"), m_backend->baseUrl().toString() } });
    // The host set is cleared after the environment value changes, so hosts gathered before the
    // change do not linger.
    resetBackendHostSet();

    CoachCalloutsRemoteDatasourceImpl::Dependencies d = deps();
    // With no base address given, the request has to find its way through MAIN_API_URL; it reaches
    // this backend only if that value is used.
    d.baseUrl = QUrl();
    CoachCalloutsRemoteDatasourceImpl source(d);
    QCOMPARE(failureOf(*driven(source.getRules(kToken))).type, QStringLiteral("none"));
    const CalloutsRole::Request &seen = m_role->requests().last();
    QCOMPARE(seen.headers.value("x-quorvalis-client"), QByteArray("desktop"));
    QVERIFY(seen.headers.contains("x-quorvalis-os"));
    QCOMPARE(seen.headers.value("x-api-key"), kToken.toUtf8());
    QStringList order;
    for (const QByteArray &name : seen.headerOrder) {
        // Header names are case-insensitive, so they are lowered before comparing. Only four names
        // are collected, which leaves headers added by the network layer out of the order check.
        const QString lower = QString::fromLatin1(name.toLower());
        if (lower == u"x-quorvalis-client" || lower == u"x-api-key" || lower == u"content-type" || lower == u"accept")
            order << lower;
    }
    QCOMPARE(order, (QStringList { "x-quorvalis-client", "x-api-key", "content-type", "accept" }));
}

void TestCalloutsEndpoints::requestsStopWaitingAfterFifteenSeconds()
{
    // The late reply still ends on this clock, so it outlives the test.
    ManualClock &clock = m_clock;
    CoachCalloutsRemoteDatasourceImpl::Dependencies d = deps();
    d.clock = &clock;
    CoachCalloutsRemoteDatasourceImpl source(d);
    // The reply comes after 2500 ms of real time. The 15 simulated seconds need 150 turns of 100
    // ms, about 1.5 real seconds at 10 ms each, so the timeout comes first. A shorter delay or
    // slower steps would turn the order round.
    m_role->script({ { 0, {}, {}, 2500 } });
    auto outcome = driven(source.getRules(kToken), &clock);
    QVERIFY(outcome->done);
    QCOMPARE(failureOf(*outcome).type, QStringLiteral("CalloutsTimeoutError"));
}

// Creates, changes, reads back and deletes both kinds of prompt. The ids returned by the two
// creations are used in all later steps, and the request bodies are compared byte for byte.
void TestCalloutsEndpoints::everyRouteChangesTheStoredRules()
{
    auto source = remote();
    ConditionalTrigger trigger;
    trigger.all = { RuleCondition { QStringLiteral("hero.health_pct"), QStringLiteral("lt"), qint64 { 30 } } };
    // The last argument is an absent quiet gate, and the expected body has no such key. The custom
    // prompt below passes false and true, and both of its flags are sent, so false and absent are
    // different things on the wire.
    auto created = driven(source->createConditionalPrompt(
        kToken, QStringLiteral("Back off"), trigger, { QStringLiteral("carry") }, true, std::nullopt));
    const QString conditionalId = *created->value;
    QVERIFY(!conditionalId.isEmpty());
    QCOMPARE(m_role->requests().last().body,
        QByteArray(R"({"text":"Back off","trigger":)") + toCompactJson(trigger.toJson())
            + R"(,"roles":["carry"],"chime":true})");

    CalloutTrigger at;
    at.atTimeSeconds = 600;
    auto custom = driven(
        source->createCustomPrompt(kToken, QStringLiteral("Smoke"), at, { QStringLiteral("all") }, false, true));
    const QString customId = *custom->value;
    QCOMPARE(m_role->requests().last().body,
        QByteArray(R"({"text":"Smoke","trigger":)") + toCompactJson(at.toJson())
            + R"(,"roles":["all"],"chime":false,"quiet_gate":true})");

    // Only the fields that are set travel. Text comes before enabled in the body although it is
    // assigned second, because the order is that of the type and not of the assignments.
    PromptChanges<ConditionalTrigger> off;
    off.enabled = false;
    off.text = QStringLiteral("Back off now");
    QCOMPARE(
        failureOf(*driven(source->updateConditionalPrompt(kToken, conditionalId, off))).type, QStringLiteral("none"));
    QCOMPARE(m_role->requests().last().body, QByteArray(R"({"text":"Back off now","enabled":false})"));
    PromptChanges<CalloutTrigger> roles;
    roles.roles = QStringList { QStringLiteral("mid") };
    QCOMPARE(failureOf(*driven(source->updateCustomPrompt(kToken, customId, roles))).type, QStringLiteral("none"));

    // The state is read through a new request, so it shows what the backend stored and not what
    // the client believes it sent.
    auto loaded = driven(source->getRules(kToken));
    const CalloutRulesState &state = *loaded->value;
    QCOMPARE(state.conditionalPrompts.size(), 1);
    QCOMPARE(state.conditionalPrompts[0].text, QStringLiteral("Back off now"));
    QVERIFY(!state.conditionalPrompts[0].enabled);
    QCOMPARE(state.customPrompts[0].roles, QStringList { QStringLiteral("mid") });
    // Rules are kept per player.
    QVERIFY(m_role->userRules(kOtherToken).value("custom_prompts").toArray().isEmpty());

    QCOMPARE(failureOf(*driven(source->deleteConditionalPrompt(kToken, conditionalId))).type, QStringLiteral("none"));
    QCOMPARE(failureOf(*driven(source->deleteCustomPrompt(kToken, customId))).type, QStringLiteral("none"));
    QVERIFY(m_role->userRules(kToken).value("custom_prompts").toArray().isEmpty());
    // A token the sign-in host never issued.
    QCOMPARE(
        failureOf(*driven(source->getRules(QStringLiteral("forged")))).type, QStringLiteral("UnauthorizedException"));
}

// Counts requests and signals to show when loading does work. The spy is attached after
// updateAuth, so signals from signing in are not counted.
void TestCalloutsEndpoints::loadsOnceUnlessForced()
{
    CoachCalloutsProvider provider(remote());
    provider.updateAuth(kToken);
    QSignalSpy changed(&provider, &CoachCalloutsProvider::changed);
    QVERIFY(driven(provider.loadRules())->done);
    QVERIFY(driven(provider.loadRules())->done);
    QCOMPARE(m_role->requests().size(), 1);
    // Both signals belong to the first load. The second call finds rules already present and
    // returns without a request or a signal.
    QCOMPARE(changed.size(), 2);
    QVERIFY(provider.hasRules());

    // Force while a load runs: nothing more.
    m_role->script({ { 0, {}, {}, 300 } });
    // The task is only started, not driven, and the delayed answer keeps it in flight. It has
    // already run to its first suspension, so isLoading is true at once.
    auto first = startTask(provider.loadRules(true));
    QVERIFY(provider.isLoading());
    auto second = driven(provider.loadRules(true));
    QVERIFY(second->done);
    QTRY_VERIFY(first->done);
    // One request came from the first load above and one from here, so the second forced call sent
    // nothing.
    QCOMPARE(m_role->requests().size(), 2);

    // A failed load keeps the rules it had.
    m_role->script({ { 500, {}, {}, 0 } });
    QVERIFY(driven(provider.loadRules(true))->done);
    // An error from the server keeps its own text, while the unreadable answer below is shown as
    // kLoadFailedText with its details going only to the log.
    QCOMPARE(provider.loadErrorText(), CoachCalloutsRemoteDatasourceImpl::kSaveFailedText);
    QVERIFY(provider.hasRules());
    m_role->script({ { 200, {}, QByteArray("{nope"), 0 } });
    QVERIFY(driven(provider.loadRules(true))->done);
    QCOMPARE(provider.loadErrorText(), CoachCalloutsProvider::kLoadFailedText);
    QVERIFY(m_log.join(u'\n').contains(QStringLiteral("[CoachCallouts] loadRules failed: ")));
}

// A staged value counts as a change only while it differs from the saved one. The backend starts
// with 50 saved: staging 55 is a change, and staging 50 again removes it without any call to
// discard.
void TestCalloutsEndpoints::stagingFollowsTheSavedValue()
{
    BuiltinOverride saved;
    saved.atTimeSeconds = 50;
    auto source = remote();
    QVERIFY(driven(source->putBuiltinOverride(kToken, QStringLiteral("stack_camps"), saved))->done);
    CoachCalloutsProvider provider(source);
    provider.updateAuth(kToken);
    QVERIFY(driven(provider.loadRules())->done);

    BuiltinOverride changedValue;
    changedValue.atTimeSeconds = 55;
    provider.stageBuiltin(QStringLiteral("stack_camps"), changedValue);
    QVERIFY(provider.hasUnsavedChanges());
    QCOMPARE(*provider.effectiveOverride(QStringLiteral("stack_camps")), changedValue);
    provider.stageBuiltin(QStringLiteral("stack_camps"), saved);
    QVERIFY(!provider.hasUnsavedChanges());

    // Empty without a saved override: nothing to do. With one: a delete.
    provider.stageBuiltin(QStringLiteral("rune_bounty"), BuiltinOverride {});
    QCOMPARE(provider.pendingBuiltinCount(), 0);
    provider.stageBuiltin(QStringLiteral("stack_camps"), BuiltinOverride {});
    QVERIFY(provider.isBuiltinPending(QStringLiteral("stack_camps")));

    QSignalSpy changed(&provider, &CoachCalloutsProvider::changed);
    auto saving = driven(provider.savePending());
    // The result is an optional error text, so an empty optional means that everything was saved.
    QCOMPARE(*saving->value, std::optional<QString>());
    // The delete is the second to last request, because a successful save ends with a reload of
    // the rules.
    QCOMPARE(m_role->requests().at(m_role->requests().size() - 2).method, QByteArray("DELETE"));
    QVERIFY(!provider.hasUnsavedChanges());
    QVERIFY(provider.rules()->builtinOverrides.isEmpty());
    QVERIFY(!changed.isEmpty());

    changed.clear();
    // Nothing is staged any more, so discarding changes nothing and must not make listeners
    // refresh.
    provider.discardPending();
    QCOMPARE(changed.size(), 0);
    // Nothing staged: no request at all.
    const qsizetype requests = m_role->requests().size();
    QCOMPARE(*driven(provider.savePending())->value, std::optional<QString>());
    QCOMPARE(m_role->requests().size(), requests);
}

void TestCalloutsEndpoints::savePendingStopsAtTheFirstFailure()
{
    CoachCalloutsProvider provider(remote());
    provider.updateAuth(kToken);
    QVERIFY(driven(provider.loadRules())->done);
    BuiltinOverride off;
    off.enabled = false;
    for (const char *id : { "stack_camps", "rune_bounty", "ward_refresh" })
        provider.stageBuiltin(QString::fromLatin1(id), off);
    // The first change is answered as usual and the second with a 401. The third has no scripted
    // answer and must never be sent.
    m_role->script({ { 0, {}, {}, 0 }, { 401, {}, {}, 0 } });
    const qsizetype before = m_role->requests().size();

    auto saving = driven(provider.savePending());
    QCOMPARE(*saving->value, std::optional<QString>(QStringLiteral("Session expired. Please sign in again.")));
    // Two requests also mean that no reload follows a failed save.
    QCOMPARE(m_role->requests().size() - before, 2);
    // stack_camps was staged first and is the one that got through, although rune_bounty sorts
    // before it, so changes are sent in staging order.
    QCOMPARE(m_role->userRules(kToken).value("builtin_overrides").toObject().keys(), QStringList { "stack_camps" });
    // All three stay staged, including the one already stored, so a later attempt sends the full
    // set again and no choice of the player is lost.
    QCOMPARE(provider.pendingBuiltinCount(), 3);
    QVERIFY(!provider.isSaving());
}

// Answers that belong to a player who is no longer signed in must not reach the state. The first
// half switches during a load, the second during a change.
void TestCalloutsEndpoints::tokenChangeMidLoadKeepsTheNewPlayersState()
{
    BuiltinOverride mine;
    mine.text = QStringLiteral("Player A's text");
    auto source = remote();
    QVERIFY(driven(source->putBuiltinOverride(kToken, QStringLiteral("stack_camps"), mine))->done);
    CoachCalloutsProvider provider(source);
    provider.updateAuth(kToken);

    m_role->script({ { 0, {}, {}, 600 } });
    auto slow = startTask(provider.loadRules());
    // Attached after the load has begun, so the spy counts only what updateAuth emits.
    QSignalSpy changed(&provider, &CoachCalloutsProvider::changed);
    provider.updateAuth(kOtherToken);
    QCOMPARE(changed.size(), 0);
    // The switch ends the loading state at once. Otherwise the old request, still under way, would
    // block the new player's own load.
    QVERIFY(!provider.isLoading());
    QVERIFY(driven(provider.loadRules())->done);
    QVERIFY(provider.rules()->builtinOverrides.isEmpty());
    // Waits for the old answer to arrive, because the check after it proves something only once
    // that answer has been handled.
    QTRY_VERIFY(slow->done);
    // Player A's answer came last and was dropped.
    QVERIFY(provider.rules()->builtinOverrides.isEmpty());
    QCOMPARE(provider.token(), kOtherToken);

    // A change of the previous player ends without touching the new state.
    m_role->script({ { 0, {}, {}, 600 } });
    auto change = startTask(provider.deleteCustomPrompt(QStringLiteral("custom-x")));
    provider.updateAuth(kToken);
    // As with loading, the saving state must not stay with the new player while the old request is
    // pending.
    QVERIFY(!provider.isSaving());
    QTRY_VERIFY(change->done);
    // The switch cleared the rules, and the finished change did not start a reload on behalf of
    // the player who left.
    QVERIFY(!provider.hasRules());
}

void TestCalloutsEndpoints::changesNeedASignedInPlayer()
{
    CoachCalloutsProvider provider(remote());
    QSignalSpy changed(&provider, &CoachCalloutsProvider::changed);
    // The flags and roles come first here, then the text and trigger, whereas the data source
    // takes the text and trigger first.
    auto outcome = driven(provider.createCustomPrompt(false, false, {}, QStringLiteral("x"), CalloutTrigger {}));
    QCOMPARE(*outcome->value, std::optional<QString>(CoachCalloutsProvider::kNotSignedInText));
    QVERIFY(driven(provider.loadRules())->done);
    QCOMPARE(changed.size(), 0);
    // Both the change and the load end before any request when there is no token. The change
    // reports why, and the load stays silent.
    QVERIFY(m_role->requests().isEmpty());

    // Signed in: the change, then the reload brings the new prompt in.
    provider.updateAuth(kToken);
    CalloutTrigger at;
    at.atTimeSeconds = 120;
    auto created
        = driven(provider.createCustomPrompt(true, false, { QStringLiteral("all") }, QStringLiteral("Check map"), at));
    QCOMPARE(*created->value, std::optional<QString>());
    // The test itself never loads after signing in, so the prompt can only be here through the
    // reload that follows a successful change.
    QCOMPARE(provider.rules()->customPrompts.size(), 1);
    QCOMPARE(provider.rules()->customPrompts[0].text, QStringLiteral("Check map"));
}

// The provider and the network code need an event loop but no display, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestCalloutsEndpoints)
#include "tst_callouts_endpoints.moc"
