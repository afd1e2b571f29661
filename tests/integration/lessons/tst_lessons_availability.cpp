// Lesson availability over loopback: the lessons data source and provider
// against the fake backend's lessons role, with the answers a real backend
// gives and ones it should never give.

#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "core/utils/signed_url.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "lessons_loopback.h"
#include "presentation/providers/lessons_provider.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Runs lesson fetches against a local HTTP server and checks what comes out. init() starts a fake
// backend and puts its address into LESSONS_BASE_URL; fetch() then builds a source, sends the
// request and turns the event loop until the result is there. Tests compare that result with the
// requests the fake recorded and the breadcrumbs the source left, and the later ones put a
// LessonsProvider on top of the same source. Scripted answers and the environment must be in place
// before the fetch. The metatype lets data tables carry LessonAvailability as a column.
Q_DECLARE_METATYPE(LessonAvailability)

namespace {

const QString kToken = kLessonsToken;
const QString kSteamId = kLessonsSteamId;

} // namespace

class TestLessonsAvailability : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Not owned: the role belongs to m_backend once addRole() has taken it. It has to be cleared
    // whenever the backend is replaced or destroyed.
    LessonsRole *m_role = nullptr;
    // Messages from the sources built here, appended by a lambda that holds this. init() empties
    // the list, so counts in a test or data row start at 0.
    QStringList m_breadcrumbs;

    // Builds a new source with its own client on each call, the token going in as the session. The
    // provider tests pass this as their source factory, so provider fetches leave breadcrumbs in
    // the same list.
    std::shared_ptr<LessonsRemoteDataSource> source(const QString &token = kToken)
    {
        return std::make_shared<LessonsRemoteDataSourceImpl>(
            std::shared_ptr<BackendHttpClient>(BackendHttpClient::lessonsApi(token)),
            [this](const QString &message) { m_breadcrumbs << message; });
    }
    // The temporary from source() lives until the full expression ends, which is after awaited()
    // returns, so the source outlasts the task it started. Splitting this into two statements
    // would need a named source.
    LessonFetchResult fetch(const QString &matchId, const QString &steamId = kSteamId)
    {
        return awaited(source()->getLaneLessons(matchId, steamId));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so an answer
    // scripted for one row is gone in the next.
    void init()
    {
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        auto role = std::make_unique<LessonsRole>(tokens);
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        m_role = role.get();
        m_backend->addRole(std::move(role));
        // A result of 0 counts as failure to listen. baseUrl() is read after this, when the server
        // has its port.
        QVERIFY(m_backend->listen() != 0);
        // The path prefix shows up again in the raw paths the tests expect, so a change here has
        // to be made there too.
        AppConfig::setEnvironmentValues(
            { { "LESSONS_BASE_URL", m_backend->baseUrl().toString() + QStringLiteral("/stats-api-dev") } });
        m_breadcrumbs.clear();
    }
    void cleanup()
    {
        m_role = nullptr;
        m_backend.reset();
        // Keeps the address of a stopped server from reaching whatever runs next in this process.
        AppConfig::clearEnvironment();
    }

    void readyLessonIsSignedAndUsable()
    {
        const LessonFetchResult result = fetch(LessonsRole::kReadyMatch);
        // Verdicts are compared by name, so a failure prints both names instead of bare enum
        // values.
        QCOMPARE(lessonAvailabilityName(result.availability), QStringLiteral("LessonAvailability.ready"));
        QVERIFY(result.lesson);
        // The count is a value of its own and not the length of the moments list: here it is 3
        // with 2 moments.
        QCOMPARE(result.lesson->lessonCount, qint64(3));
        QCOMPARE(result.lesson->moments.size(), 2);
        QCOMPARE(result.lesson->viewWindowStart, qint64(90));
        const QUrl page(result.lesson->visualHtmlUrl);
        QCOMPARE(page.host(), m_backend->baseUrl().host());
        // The link has to carry the signature parameter and also pass signedUrlIsUsable(), the
        // check on signed links. Its host is the fake itself, so opening the page would stay
        // local.
        QVERIFY(QUrlQuery(page).hasQueryItem(QStringLiteral("X-Goog-Signature")));
        QVERIFY(signedUrlIsUsable(result.lesson->visualHtmlUrl));
        // The session travels as the API key, on the path the backend knows.
        QCOMPARE(m_role->requests().size(), 1);
        QCOMPARE(m_role->requests().first().apiKey, kToken.toUtf8());
        QCOMPARE(m_role->requests().first().rawPath,
            QByteArray("/stats-api-dev/player/76561198000000042/pga/8100000001/visualizations/lane_lessons"));
        QVERIFY(m_breadcrumbs.isEmpty());
    }

    // The player routes of the other roles share the prefix.
    void servedAmongAllRoles()
    {
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        // Assigning here destroys the backend from init() and the role inside it, which is why
        // m_role is cleared next. The new backend gets its own token state, since the one in
        // init() was local to that function.
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), tokens);
        m_role = nullptr;
        QVERIFY(m_backend->listen() != 0);
        // The new server has its own port, so the base URL from init() no longer fits.
        AppConfig::setEnvironmentValues(
            { { "LESSONS_BASE_URL", m_backend->baseUrl().toString() + QStringLiteral("/stats-api-dev") } });
        QCOMPARE(lessonAvailabilityName(fetch(LessonsRole::kReadyMatch).availability),
            QStringLiteral("LessonAvailability.ready"));
        QCOMPARE(lessonAvailabilityName(fetch(LessonsRole::kGoneMatch).availability),
            QStringLiteral("LessonAvailability.expired"));
    }

    void errorAnswersBecomeVerdicts_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<LessonAvailability>("availability");
        // An empty breadcrumb means that none may be left. Otherwise it is the start of the one
        // expected message, as the text after it can vary with the error.
        QTest::addColumn<QString>("breadcrumb");
        QTest::newRow("generating") << LessonsRole::kGeneratingMatch << LessonAvailability::generating << QString();
        // A 410 body can overrule the status: with a requestable answer in it the lesson can be
        // asked for again, while the bare 410 in the next row means expired.
        QTest::newRow("410 saying requestable")
            << LessonsRole::kGoneRequestableMatch << LessonAvailability::requestable << QString();
        QTest::newRow("410 without body") << LessonsRole::kGoneMatch << LessonAvailability::expired << QString();
        QTest::newRow("404") << LessonsRole::kMissingMatch << LessonAvailability::none << QString();
        QTest::newRow("500") << LessonsRole::kServerErrorMatch << LessonAvailability::unreachable
                             << QStringLiteral("lessons: availability fetch failed for 8100000006 (code 500): ");
        // A count that is not a number in an error body: a verdict and a
        // breadcrumb, not an exception out of the fetch.
        QTest::newRow("410 with a text used")
            << LessonsRole::kTextUsedMatch << LessonAvailability::unreachable
            << QStringLiteral("lessons: unexpected availability error for 8100000007: \"used\" must be a number");
    }
    void errorAnswersBecomeVerdicts()
    {
        QFETCH(QString, matchId);
        QFETCH(LessonAvailability, availability);
        QFETCH(QString, breadcrumb);
        const LessonFetchResult result = fetch(matchId);
        QCOMPARE(lessonAvailabilityName(result.availability), lessonAvailabilityName(availability));
        // No error answer may bring a lesson along, whichever verdict it leads to.
        QVERIFY(!result.lesson);
        if (breadcrumb.isEmpty()) {
            QCOMPARE(m_breadcrumbs, QStringList());
        } else {
            QCOMPARE(m_breadcrumbs.size(), 1);
            QVERIFY2(m_breadcrumbs.first().startsWith(breadcrumb), qPrintable(m_breadcrumbs.first()));
        }
        // Counts, period and message have to survive the trip through an error status, not just
        // the verdict. Here 1 of 3 requests in the month is used.
        if (matchId == LessonsRole::kGoneRequestableMatch) {
            QVERIFY(result.used == 1);
            QVERIFY(result.limit == 3);
            QVERIFY(result.period == QStringLiteral("month"));
            QVERIFY(result.message == QStringLiteral("Ask for a new lesson."));
        }
        if (matchId == LessonsRole::kGeneratingMatch) {
            QVERIFY(result.stageLabel == QStringLiteral("Reading the lane"));
            QVERIFY(result.stageIndex == 2);
            QVERIFY(result.stageTotal == 4);
        }
    }

    void hostileBodiesGiveVerdicts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LessonAvailability>("availability");
        // The brackets balance, so the text is well-formed JSON and the depth of 100000 is the
        // thing under test.
        QTest::newRow("deep nesting") << 200 << QByteArray(100000, '[') + QByteArray(100000, ']')
                                      << LessonAvailability::unreachable;
        QTest::newRow("cut off") << 200 << QByteArray(R"({"status":"requestable","requests":{"used":)")
                                 << LessonAvailability::unreachable;
        // The object is well-formed and says requestable. Its padding of 9 * 1024 * 1024 = 9437184
        // bytes is what turns the verdict into unreachable.
        QTest::newRow("over the size cap")
            << 200 << "{\"status\":\"requestable\",\"pad\":\"" + QByteArray(9 * 1024 * 1024, 'x') + "\"}"
            << LessonAvailability::unreachable;
        // Valid JSON of the wrong shape is no failure: a list where an object belongs gives none
        // and leaves no breadcrumb.
        QTest::newRow("a list") << 200 << QByteArray(R"([{"status":"complete"}])") << LessonAvailability::none;
        // A number written as text is not converted. "3" makes the whole answer unreachable, even
        // though the status says complete.
        QTest::newRow("lesson_count a text") << 200 << QByteArray(R"({"status":"complete","card":{"lesson_count":"3"},
                "modules":{"lane_lessons":{"signed_urls":{"visual_html":"<signed>"}}}})")
                                             << LessonAvailability::unreachable;
        // 1e400 is beyond the range of a double, which ends near 1.8e308, so it cannot become a
        // count.
        QTest::newRow("huge counts") << 200 << QByteArray(R"({"status":"requestable","requests":{"used":1e400}})")
                                     << LessonAvailability::unreachable;
        // For a 410 the status is enough: an unreadable body is treated like a missing one and the
        // verdict stays expired, where the same kind of body on a 200 gives unreachable.
        QTest::newRow("410 deep nesting") << 410 << QByteArray(100000, '{') << LessonAvailability::expired;
    }
    void hostileBodiesGiveVerdicts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(LessonAvailability, availability);
        m_role->setAvailability(QStringLiteral("9000"), { status, body });
        const LessonFetchResult result = fetch(QStringLiteral("9000"));
        QCOMPARE(lessonAvailabilityName(result.availability), lessonAvailabilityName(availability));
        // One breadcrumb goes with unreachable and none with the other verdicts, so ordinary
        // answers leave no noise.
        QCOMPARE(m_breadcrumbs.size(), availability == LessonAvailability::unreachable ? 1 : 0);
    }

    void noAnswerIsUnreachable()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port has to be read before close(), since a server that is not listening reports 0.
        // Once closed, nothing should answer on it, so the connection fails.
        const quint16 closed = probe.serverPort();
        probe.close();
        AppConfig::setEnvironmentValues(
            { { "LESSONS_BASE_URL", QStringLiteral("http://127.0.0.1:%1/stats-api-dev").arg(closed) } });
        const LessonFetchResult result = fetch(LessonsRole::kReadyMatch);
        QCOMPARE(lessonAvailabilityName(result.availability), QStringLiteral("LessonAvailability.unreachable"));
        QCOMPARE(m_breadcrumbs.size(), 1);
        // "code null" says that no HTTP status arrived, unlike the "code 500" of a server that did
        // answer.
        QVERIFY2(m_breadcrumbs.first().startsWith(
                     QStringLiteral("lessons: availability fetch failed for 8100000001 (code null): ")),
            qPrintable(m_breadcrumbs.first()));
    }

    void badIdsSendNothing_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("steamId");
        // The ids become path segments, so a slash, dot segments or a question mark would change
        // which address is asked. The rows below try such forms, plain and encoded.
        QTest::newRow("dot segments") << QStringLiteral("1/../2") << kSteamId;
        QTest::newRow("query") << QStringLiteral("12?x=1") << kSteamId;
        QTest::newRow("encoded slash") << QStringLiteral("12%2F3") << kSteamId;
        QTest::newRow("empty") << QString() << kSteamId;
        QTest::newRow("zero") << QStringLiteral("000") << kSteamId;
        QTest::newRow("sign") << QStringLiteral("-5") << kSteamId;
        // The second character is a fullwidth 2, which Unicode counts as a digit. It shows that
        // the check takes ASCII digits and not whatever QChar::isDigit() accepts.
        QTest::newRow("other digits") << QStringLiteral("4\uFF12") << kSteamId;
        QTest::newRow("inner space") << QStringLiteral("4 2") << kSteamId;
        // 25 digits is more than an unsigned 64-bit number can hold, as that ends at 20 digits.
        QTest::newRow("too long") << QString(25, u'7') << kSteamId;
        // The match id is valid in these last two rows, so the refusal can come from the Steam id
        // alone.
        QTest::newRow("steam id path") << LessonsRole::kReadyMatch << QStringLiteral("7656/../admin");
        QTest::newRow("steam id empty") << LessonsRole::kReadyMatch << QStringLiteral("  ");
    }
    void badIdsSendNothing()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, steamId);
        const LessonFetchResult result = fetch(matchId, steamId);
        QCOMPARE(lessonAvailabilityName(result.availability), QStringLiteral("LessonAvailability.none"));
        // The log belongs to the whole backend and not to the lessons role, so a request that
        // strayed to another route would show up as well.
        QCOMPARE(m_backend->requestLog(), QStringList());
    }

    void idsAreTrimmed()
    {
        const LessonFetchResult result = fetch(QStringLiteral(" 8100000001\n"), QStringLiteral(" 76561198000000042 "));
        QCOMPARE(lessonAvailabilityName(result.availability), QStringLiteral("LessonAvailability.ready"));
        // The raw path proves that the trimmed ids were sent: an encoded space or line break would
        // appear in it.
        QCOMPARE(m_role->requests().first().rawPath,
            QByteArray("/stats-api-dev/player/76561198000000042/pga/8100000001/visualizations/lane_lessons"));
    }

    void providerStoresFetchedAvailability()
    {
        LessonsProvider provider([this](const QString &token) { return source(token); });
        QSignalSpy changed(&provider, &LessonsProvider::changed);

        // Signed out: nothing to ask with, nothing sent.
        QCOMPARE(awaited(provider.refreshAvailability(LessonsRole::kReadyMatch)).has_value(), false);
        QCOMPARE(m_backend->requestLog(), QStringList());

        provider.updateAuth(kToken, kSteamId);
        const std::optional<LessonFetchResult> ready = awaited(provider.refreshAvailability(LessonsRole::kReadyMatch));
        QVERIFY(ready && ready->lesson);
        QVERIFY(provider.availabilityFor(LessonsRole::kReadyMatch) == ready);
        // One signal in total for the signed-out refresh, the sign-in and the first stored answer.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(provider.availabilityFor(LessonsRole::kGoneMatch).has_value(), false);

        // Unreachable answers are counted in a row; a reachable one clears it.
        const QString flaky = LessonsRole::kServerErrorMatch;
        // refreshAvailability() asks each time it is called, whatever is already known. Each call
        // is awaited, so the three failures are counted one after another.
        for (int i = 0; i < 3; ++i)
            awaited(provider.refreshAvailability(flaky));
        QCOMPARE(provider.unreachableCount(flaky), 3);
        QCOMPARE(lessonAvailabilityName(provider.availabilityFor(flaky)->availability),
            QStringLiteral("LessonAvailability.unreachable"));
        m_role->setAvailability(flaky, { 200, R"({"status":"requestable"})" });
        awaited(provider.refreshAvailability(flaky));
        QCOMPARE(provider.unreachableCount(flaky), 0);
        QCOMPARE(lessonAvailabilityName(provider.availabilityFor(flaky)->availability),
            QStringLiteral("LessonAvailability.requestable"));

        // The same session again keeps what is known; another one forgets it.
        provider.updateAuth(kToken, kSteamId);
        QVERIFY(provider.availabilityFor(LessonsRole::kReadyMatch));
        // The added 0 makes a different, longer match id, so its count starts fresh. This first
        // answer does not count as unreachable; the 500 scripted next does, which leaves the count
        // at 1.
        awaited(provider.refreshAvailability(LessonsRole::kServerErrorMatch + QStringLiteral("0")));
        m_role->setAvailability(LessonsRole::kServerErrorMatch + QStringLiteral("0"), { 500, "{}" });
        awaited(provider.refreshAvailability(LessonsRole::kServerErrorMatch + QStringLiteral("0")));
        // Same token, other Steam id: that alone makes it another session. The stored verdicts go,
        // but the count of unreachable answers is kept, as the last check shows.
        provider.updateAuth(kToken, QStringLiteral("76561198000000043"));
        QCOMPARE(provider.availabilityFor(LessonsRole::kReadyMatch).has_value(), false);
        QCOMPARE(provider.unreachableCount(LessonsRole::kServerErrorMatch + QStringLiteral("0")), 1);
    }

    void answerForAnotherAccountIsNotStored()
    {
        LessonsProvider provider([this](const QString &token) { return source(token); });
        provider.updateAuth(kToken, kSteamId);
        // startTask() returns without waiting. The network answer needs the event loop, so the
        // account change on the next line comes first.
        auto pending = startTask(provider.refreshAvailability(LessonsRole::kReadyMatch));
        provider.updateAuth(kToken, QStringLiteral("76561198000000043")); // before the answer arrives
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 30000);
        // Three layers are checked: the task has a value, the refresh returned a result, and the
        // result holds a lesson.
        QVERIFY(pending->value && *pending->value && (*pending->value)->lesson); // still given to the caller
        QCOMPARE(provider.availabilityFor(LessonsRole::kReadyMatch).has_value(), false);

        // The same rule for dispose(): the fetch in flight runs to its end, but its answer is not
        // stored.
        auto afterDispose = startTask(provider.refreshAvailability(LessonsRole::kReadyMatch));
        provider.dispose();
        QTRY_VERIFY_WITH_TIMEOUT(afterDispose->done, 30000);
        QCOMPARE(provider.availabilityFor(LessonsRole::kReadyMatch).has_value(), false);
    }

    void providerOutlivedByItsFetch()
    {
        auto provider = std::make_unique<LessonsProvider>([this](const QString &token) { return source(token); });
        provider->updateAuth(kToken, kSteamId);
        auto pending = startTask(provider->refreshAvailability(LessonsRole::kReadyMatch));
        // Destroys the provider while its coroutine is still waiting for the network. The task
        // must finish without touching the dead object, and what counts here is that it ends
        // without an exception.
        provider.reset();
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 30000);
        QVERIFY(!pending->error);
    }
};

// Runs under a QCoreApplication, which gives the network code its event loop without needing a
// display. The moc include below is there because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestLessonsAvailability)
#include "tst_lessons_availability.moc"
