// Lesson requests over loopback: the lessons data source's request against
// the fake backend's request route, every answer the backend gives turned
// into a result, and a requested lesson polled by the provider until the
// fake says it is ready.

#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "lessons_loopback.h"
#include "presentation/providers/lessons_provider.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/manual_clock.h"

#include <QTcpServer>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Sends lesson requests over HTTP and follows the answer through the data source and then through
// a provider. init() starts the full fake backend and points the configuration at it. The table
// test scripts an answer by match id and compares the result field by field; the later tests let
// the fake keep its own state, so a request changes what the next fetch returns. The provider test
// pairs real network traffic with a manual clock. The metatypes allow verdicts and optional counts
// as table columns.
Q_DECLARE_METATYPE(LessonAvailability)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

const QString kToken = kLessonsToken;
const QString kSteamId = kLessonsSteamId;
// The id appears again in the raw path expected below, so the two have to change together.
const QString kMatch = QStringLiteral("8200000001");

} // namespace

class TestLessonsRequest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Owned by m_backend and looked up there by type. Cleared before the backend goes.
    LessonsRole *m_role = nullptr;

    // Builds a new source and client for the token. Breadcrumbs are thrown away, as these tests
    // judge the result and the traffic.
    std::shared_ptr<LessonsRemoteDataSource> source(const QString &token = kToken)
    {
        return std::make_shared<LessonsRemoteDataSourceImpl>(
            std::shared_ptr<BackendHttpClient>(BackendHttpClient::lessonsApi(token)), [](const QString &) {});
    }
    // Puts the lessons prefix behind a base address that has no slash at its end. It is called
    // again by a test that needs a dead address, and has to run before the source is used.
    void pointAt(const QString &base)
    {
        AppConfig::setEnvironmentValues({ { "LESSONS_BASE_URL", base + QStringLiteral("/stats-api-dev") } });
    }

private Q_SLOTS:
    void init()
    {
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), tokens);
        // The backend builds its own roles here, so the lessons role has to be fetched from it.
        // The check after it stops a test from running on a null pointer.
        m_role = m_backend->role<LessonsRole>();
        QVERIFY(m_role);
        QVERIFY(m_backend->listen() != 0);
        pointAt(m_backend->baseUrl().toString());
    }
    void cleanup()
    {
        m_role = nullptr;
        m_backend.reset();
        AppConfig::clearEnvironment();
    }

    void answersBecomeResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<LessonAvailability>("availability");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<qint64>>("used");
        QTest::addColumn<std::optional<qint64>>("limit");
        // Means that the answer gave no count, which is not the same as a count of 0.
        const std::optional<qint64> unset;
        // A member without outer braces, so that rows can put it into different objects. The 429
        // row wraps it alone, the 200 row adds it after a status.
        const QByteArray counts = R"("requests":{"used":3,"limit":3,"period":"month"})";

        // For a 202 the status is enough; the missing body is read as generating.
        QTest::newRow("202 without body")
            << 202 << QByteArray() << true << LessonAvailability::generating << QString() << unset << unset;
        QTest::newRow("200 generating with counts")
            << 200 << R"({"status":"generating",)" + counts + "}" << true << LessonAvailability::generating << QString()
            << std::optional<qint64>(3) << std::optional<qint64>(3);
        QTest::newRow("200 ready") << 200 << QByteArray(R"({"status":"ready"})") << true << LessonAvailability::ready
                                   << QString() << unset << unset;
        // A 200 alone is not acceptance. The body has to say generating or ready, and another word
        // such as "queued" ends as not eligible.
        QTest::newRow("200 neither") << 200 << QByteArray(R"({"status":"queued"})") << false << LessonAvailability::none
                                     << QStringLiteral("This match is not eligible for a lane lesson.") << unset
                                     << unset;
        QTest::newRow("403") << 403 << QByteArray(R"({"detail":"forbidden"})") << false << LessonAvailability::none
                             << QStringLiteral("You can only request lessons for your own matches.") << unset << unset;
        // The backend's own message wins over the built-in text, which the next row gets when the
        // body is empty.
        QTest::newRow("409 with the backend's message")
            << 409 << QByteArray(R"({"message":"Support games get lessons soon."})") << false
            << LessonAvailability::none << QStringLiteral("Support games get lessons soon.") << unset << unset;
        QTest::newRow("409") << 409 << QByteArray() << false << LessonAvailability::none
                             << QStringLiteral("Lane lessons are generated for carry games.") << unset << unset;
        QTest::newRow("410") << 410 << QByteArray() << false << LessonAvailability::expired
                             << QStringLiteral("This match is too old for a lesson.") << unset << unset;
        // Straight back, once: the rate-limit handling would otherwise wait
        // and ask again.
        QTest::newRow("429") << 429 << "{" + counts + "}" << false << LessonAvailability::requestable
                             << QStringLiteral("You have reached this month's lesson request limit.")
                             << std::optional<qint64>(3) << std::optional<qint64>(3);
        // Server errors leave the match requestable, so the user can try again. Whether the body
        // is empty or holds JSON, as in the 503 row, makes no difference.
        QTest::newRow("500") << 500 << QByteArray() << false << LessonAvailability::requestable
                             << QStringLiteral("The server is busy right now \u2014 please try again in a moment.")
                             << unset << unset;
        QTest::newRow("503") << 503 << QByteArray(R"({"status":"busy"})") << false << LessonAvailability::requestable
                             << QStringLiteral("The server is busy right now \u2014 please try again in a moment.")
                             << unset << unset;
        // A status without a rule of its own ends like an unknown 200: refused, and not eligible.
        QTest::newRow("400") << 400 << QByteArray() << false << LessonAvailability::none
                             << QStringLiteral("This match is not eligible for a lane lesson.") << unset << unset;
        // A count that is not a number: a result, not an exception.
        QTest::newRow("429 with a text used")
            << 429 << QByteArray(R"({"requests":{"used":"3","limit":3}})") << false << LessonAvailability::requestable
            << QStringLiteral("Something went wrong \u2014 please try again.") << unset << unset;
        // A broken count undoes even the acceptance of a 202. The readable used of 1 is dropped as
        // well, so a result never holds half of the counts.
        QTest::newRow("202 with a text limit")
            << 202 << QByteArray(R"({"status":"generating","requests":{"used":1,"limit":"x"}})") << false
            << LessonAvailability::requestable << QStringLiteral("Something went wrong \u2014 please try again.")
            << unset << unset;
    }
    void answersBecomeResults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(LessonAvailability, availability);
        QFETCH(QString, message);
        QFETCH(std::optional<qint64>, used);
        QFETCH(std::optional<qint64>, limit);
        m_role->setRequestAnswer(kMatch, { status, body });

        // The leading space must be gone by the time the path is built, which the raw path below
        // confirms.
        const LessonRequestResult result = awaited(source()->requestLaneLesson(QStringLiteral(" ") + kMatch, kSteamId));
        QCOMPARE(result.accepted, accepted);
        QCOMPARE(lessonAvailabilityName(result.availability), lessonAvailabilityName(availability));
        QCOMPARE(result.message.value_or(QString()), message);
        // The line above cannot tell a missing message from an empty one. This one demands that an
        // empty expectation means no message at all.
        QCOMPARE(result.message.has_value(), !message.isEmpty());
        QVERIFY(result.used == used);
        QVERIFY(result.limit == limit);

        const QList<LessonsRole::Request> sent = m_role->lessonRequests();
        // Exactly one request per call, which matters most for 429 and the server errors, where a
        // repeat would show up as 2.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(
            sent.first().rawPath, QByteArray("/stats-api-dev/player/76561198000000042/pga/8200000001/lessons/request"));
        QCOMPARE(sent.first().apiKey, kToken.toUtf8());
        // The match and the player are named in the path alone, so nothing is sent as a body.
        QCOMPARE(sent.first().body, QByteArray());
    }

    void noAnswerAsksToCheckTheConnection()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // Read while the probe still listens, as it would be 0 after close(). The freed port then
        // gives a refused connection.
        const quint16 closed = probe.serverPort();
        probe.close();
        pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closed));
        const LessonRequestResult result = awaited(source()->requestLaneLesson(kMatch, kSteamId));
        QCOMPARE(result.accepted, false);
        // The verdict is the same as for a busy server, so a retry stays possible; the message
        // tells the two apart.
        QCOMPARE(lessonAvailabilityName(result.availability), QStringLiteral("LessonAvailability.requestable"));
        QCOMPARE(result.message,
            std::optional(QStringLiteral("Could not reach the server \u2014 check your connection and try again.")));
    }

    void badIdsSendNothing()
    {
        const std::shared_ptr<LessonsRemoteDataSource> lessons = source();
        // The message tells which id was refused: a bad match is not eligible, a bad Steam id
        // below counts as not signed in.
        for (const QString &match : { QStringLiteral("1/../2"), QStringLiteral("12?x=1"), QStringLiteral("0") })
            QCOMPARE(awaited(lessons->requestLaneLesson(match, kSteamId)).message,
                std::optional(QStringLiteral("This match is not eligible for a lane lesson.")));
        for (const QString &steam : { QStringLiteral("7656/../admin"), QStringLiteral(" ") })
            QCOMPARE(awaited(lessons->requestLaneLesson(kMatch, steam)).message,
                std::optional(QStringLiteral("Not signed in.")));
        // Covers all five calls at once: none of them reached the server on any route.
        QCOMPARE(m_backend->requestLog(), QStringList());
    }

    // The fake's requested lesson: generating for the set number of fetches,
    // then ready; the provider polls it 10 s apart on its clock and stops.
    void requestedLessonIsPolledUntilReady()
    {
        // Set before the request. The fetches then go generating, generating, ready, so the loop
        // below takes two steps and a third poll ends it.
        m_role->setReadyAfterPolls(2);
        // Declared before the provider, which holds a pointer to it, so the clock is destroyed
        // after it.
        ManualClock clock;
        LessonsProvider provider(LessonsProvider::Dependencies {
            .dataSource = [this](const QString &token) { return source(token); }, .clock = &clock });
        provider.updateAuth(kToken, kSteamId);

        const LessonRequestResult answer = awaited(provider.requestLesson(kMatch));
        QVERIFY(answer.accepted);
        // This comes from the request's answer: no fetch has been made yet, but the first poll is
        // already due in 10 s.
        QCOMPARE(lessonAvailabilityName(provider.availabilityFor(kMatch)->availability),
            QStringLiteral("LessonAvailability.generating"));
        QCOMPARE(clock.nextDueIn(), std::optional(std::chrono::milliseconds(10s)));

        for (int poll = 1; poll <= 2; ++poll) {
            // The clock jumps at once, but the poll it fires goes over a real socket. The checks
            // after it therefore wait for the result.
            clock.advance(10s);
            // The log already has one entry before the loop, so poll 1 brings it to 2 and poll 2
            // to 3.
            QTRY_COMPARE(m_role->requests().size(), 1 + poll);
            // Waits until the answer is stored, not just sent for. Advancing earlier could pass
            // the clock by before the next poll is set. The fake's stage follows the polls: 1,
            // then 2.
            QTRY_COMPARE(provider.availabilityFor(kMatch)->stageIndex, std::optional<qint64>(poll));
            QCOMPARE(lessonAvailabilityName(provider.availabilityFor(kMatch)->availability),
                QStringLiteral("LessonAvailability.generating"));
        }
        clock.advance(10s);
        QTRY_COMPARE(lessonAvailabilityName(provider.availabilityFor(kMatch)->availability),
            QStringLiteral("LessonAvailability.ready"));
        // The poll that finds the lesson ready also brings it, so no further fetch is needed and
        // the timer and count are gone.
        QVERIFY(provider.availabilityFor(kMatch)->lesson);
        QCOMPARE(clock.activeTimerCount(), 0);
        QCOMPARE(provider.pollCount(kMatch), std::nullopt);
    }

    // What the local sample setup serves for the sample player's matches.
    void sampleLessons()
    {
        m_role->addSampleLessons();
        const std::shared_ptr<LessonsRemoteDataSource> lessons = source();
        // Runs each fetch to its end before returning, so the checks below see the fake's state in
        // the order they are written.
        const auto availabilityOf
            = [&](const QString &match) { return awaited(lessons->getLaneLessons(match, kSteamId)); };
        QVERIFY(availabilityOf(LessonsRole::kSampleReadyMatch).lesson);
        // Has to be read before the request further down, which changes what the fake says about
        // this match.
        const LessonFetchResult requestable = availabilityOf(LessonsRole::kSampleRequestableMatch);
        QCOMPARE(lessonAvailabilityName(requestable.availability), QStringLiteral("LessonAvailability.requestable"));
        QVERIFY(requestable.used == 1 && requestable.limit == 3);
        QCOMPARE(lessonAvailabilityName(availabilityOf(LessonsRole::kSampleGeneratingMatch).availability),
            QStringLiteral("LessonAvailability.generating"));
        QCOMPARE(lessonAvailabilityName(availabilityOf(LessonsRole::kSampleExpiredMatch).availability),
            QStringLiteral("LessonAvailability.expired"));

        const LessonRequestResult asked
            = awaited(lessons->requestLaneLesson(LessonsRole::kSampleRequestableMatch, kSteamId));
        // The fake counts the request: 1 of 3 used before, 2 of 3 now.
        QVERIFY(asked.accepted && asked.used == 2 && asked.limit == 3);
        // The same match now answers generating, so the request changed the fake's state and not
        // just its reply.
        QCOMPARE(lessonAvailabilityName(availabilityOf(LessonsRole::kSampleRequestableMatch).availability),
            QStringLiteral("LessonAvailability.generating"));
    }
};

// The event loop of this application carries the traffic between client and fake while a test
// waits.
QTEST_GUILESS_MAIN(TestLessonsRequest)
#include "tst_lessons_request.moc"
