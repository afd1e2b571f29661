// The fake backend program as scripts/run starts it: the sample player's
// profile, history and mini goals for a token its Steam page issued, nothing
// for any other token, and a "--state" file that lets a later run accept the
// session an earlier one signed in. A hostile state file is ignored. The
// sample reads with the application's own readers; the answers a test
// scripts (failures, hostile bodies, a silent server) come in order and then
// the normal answer again; the public check answers per account; both record
// what they were asked.

#include "data/models/game_analysis/game_analysis_models.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sample_player_role.h"
#include "support/temp_dir.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// kProfilePath repeats these digits, so a change to one needs the same change in the other.
const QString kSample = QStringLiteral("76561198000000042");
const QString kProfilePath = QStringLiteral("/stats-api-dev/player/76561198000000042");

// One run of the program, ended by its own handle.
class BackendRun
{
public:
    // Port 0 lets the system pick a free port, so the address has to be read from the first line
    // the program prints. A failed check in here only leaves the constructor, not the test;
    // callers find out through listening() or an empty token.
    explicit BackendRun(const QString &statePath)
    {
        m_process.start(QStringLiteral(QUORVALIS_FAKE_BACKEND_BINARY),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                QStringLiteral(QUORVALIS_FIXTURES_DIR), QStringLiteral("--state"), statePath });
        // Also stops waiting when the program exits early. The line is then empty, m_url is
        // invalid and listening() is false.
        QTRY_VERIFY_WITH_TIMEOUT(m_process.canReadLine() || m_process.state() == QProcess::NotRunning, 10000);
        const QByteArray line = m_process.readLine().trimmed();
        // Takes what follows the last space as the address. With no space lastIndexOf() is -1, so
        // mid(0) takes the whole line.
        m_url = QUrl(QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1)));
    }
    // Kills without asking the program to finish, so a session counts as kept only if it reached
    // the state file before this. Tests declare the run after its TempDir, so the process is gone
    // before the directory is.
    ~BackendRun()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl url(const QString &path) const { return m_url.resolved(QUrl(path)); }
    // port() is -1 when the address names none, so a line without a port does not count as
    // listening.
    bool listening() const { return m_url.isValid() && m_url.port() > 0; }

private:
    QProcess m_process;
    QUrl m_url;
};

// Holds copies taken before the reply is deleted. body is an empty object when the bytes are not a
// JSON object, so tests of malformed answers read bytes instead.
struct Answer
{
    // 0 when no answer came within the wait.
    int status = 0;
    QByteArray location;
    QByteArray bytes;
    QJsonObject body;
};

// Waits in a local event loop until the reply finishes or waitMs runs out. That loop also drives a
// FakeBackend living in this process, which a blocking wait would starve.
Answer get(const QUrl &url, const QByteArray &token = {}, int waitMs = 10000)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The sign-in redirect leads to a quorvalis: address that must be read from the header, not
    // followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("X-API-Key", token);
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    // Connecting after the request was sent loses nothing, because finished is delivered from the
    // event loop, which starts below.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as its context, the timer cannot fire into a loop that no longer exists.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.location = reply->rawHeader("Location");
    answer.bytes = reply->readAll();
    answer.body = QJsonDocument::fromJson(answer.bytes).object();
    return answer;
}

// Signs in on the fake Steam page and gives the token of its callback.
QByteArray signIn(const BackendRun &run)
{
    // One request is enough: the fake page answers the login with the redirect itself. Any other
    // answer gives an empty token, which the tests check before going on.
    const Answer page = get(run.url(QStringLiteral("/auth/steam/login?state=n0nce")));
    const QUrl callback(QString::fromUtf8(page.location));
    if (page.status != 302 || callback.scheme() != QLatin1String("quorvalis"))
        return {};
    // Undoes percent-encoding, because the X-API-Key header needs the token as issued: a "%2F" in
    // the callback would be "/" in the header.
    return QUrlQuery(callback).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
}

} // namespace

class SampleBackendTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samplePlayerForIssuedTokensOnly()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        QVERIFY(run.listening());
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());

        // The trend is the newest matches, as many as asked for; the photo
        // is this host's, and it is there.
        for (const int limit : { 20, 50 }) {
            // Two different limits show that the size follows the request and is not a fixed
            // number in the sample.
            const Answer profile
                = get(run.url(kProfilePath + QStringLiteral("?include_matches=true&match_limit=%1").arg(limit)), token);
            QCOMPARE(profile.status, 200);
            QCOMPARE(profile.body.value(QStringLiteral("player_steam_id")).toString(), kSample);
            const QJsonArray trends = profile.body.value(QStringLiteral("match_trends")).toArray();
            QCOMPARE(trends.size(), limit);
            QVERIFY(trends.first()[QStringLiteral("start_time")].toInteger()
                > trends.last()[QStringLiteral("start_time")].toInteger());
            // The port differs from run to run, so this absolute address must be built from the
            // running host and cannot come ready-made from a fixture.
            QCOMPARE(QUrl(profile.body.value(QStringLiteral("player_photo")).toString()),
                run.url(QStringLiteral("/avatars/player.png")));
        }
        // Sent without a token: the picture is served to requests that carry no key.
        QCOMPARE(get(run.url(QStringLiteral("/avatars/player.png"))).status, 200);

        // 80 matches, 20 a page, newest first.
        QStringList ids;
        for (const int offset : { 0, 20, 40, 60 }) {
            const Answer page
                = get(run.url(kProfilePath + QStringLiteral("/history?limit=20&offset=%1").arg(offset)), token);
            QCOMPARE(page.status, 200);
            const QJsonObject paging = page.body.value(QStringLiteral("pagination")).toObject();
            QCOMPARE(paging.value(QStringLiteral("offset")).toInt(), offset);
            QCOMPARE(paging.value(QStringLiteral("total")).toInt(), 80);
            // True while matches remain after this page: at offset 40 the page ends at 60 of 80,
            // at offset 60 it ends at 80 and nothing is left.
            QCOMPARE(paging.value(QStringLiteral("has_more")).toBool(), offset < 60);
            const QJsonArray matches = page.body.value(QStringLiteral("matches")).toArray();
            QCOMPARE(matches.size(), 20);
            for (const QJsonValue &match : matches)
                ids << match[QStringLiteral("match_id")].toString();
        }
        // Four pages of 20 give 80 different ids only if no match appears on two pages.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 80);
        // A page reaching past the end is cut short: from offset 78 only 2 of the 80 matches
        // remain, though 5 were asked for.
        QCOMPARE(get(run.url(kProfilePath + QStringLiteral("/history?limit=5&offset=78")), token)
                     .body.value(QStringLiteral("matches"))
                     .toArray()
                     .size(),
            2);
        const Answer goals = get(run.url(kProfilePath + QStringLiteral("/minigoals")), token);
        QCOMPARE(goals.status, 200);
        QVERIFY(goals.body.contains(QStringLiteral("schema_version")));
        QVERIFY(goals.body.value(QStringLiteral("roles")).isObject());

        // Not issued, missing, or another player: nothing of the sample.
        for (const QString &path :
            { kProfilePath, kProfilePath + QStringLiteral("/history"), kProfilePath + QStringLiteral("/minigoals") }) {
            QCOMPARE(get(run.url(path), "fake-made-up").status, 401);
            QCOMPARE(get(run.url(path)).status, 401);
        }
        // The token is valid here, so asking for another player gives 404, where a bad or missing
        // token gives 401.
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/76561198000000001")), token).status, 404);
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/76561198000000001/minigoals")), token).status, 404);
    }

    // The sample as served, read by the application's own readers: every
    // part the profile and history screens show is there.
    void theSampleReadsWithTheAppsReaders()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());

        // Decodes the raw bytes rather than Answer::body, so the application's reader does all of
        // the parsing.
        const PlayerStatsDecodeResult profile
            = decodePlayerStats(get(run.url(kProfilePath + QStringLiteral("?match_limit=50")), token).bytes);
        // Must come before document is dereferenced below; typeError tells what the reader
        // objected to.
        QVERIFY2(profile.ok(), qPrintable(profile.typeError));
        const PlayerStatsResponseModel &stats = *profile.document;
        QCOMPARE(stats.playerName, QStringLiteral("Sample Player"));
        QCOMPARE(stats.matchTrends->size(), size_t(50));
        // Five roles, each spelled its own way on the wire.
        const RoleDistributionModel &roles = *stats.roleDistribution;
        QVERIFY(roles.carry && roles.mid && roles.offlane && roles.softSupport && roles.hardSupport);
        QVERIFY(stats.statClassification && stats.statClassification->parse());
        QVERIFY(stats.aiInsightsRaw && stats.aiInsightsRaw->text.find("insights_v2") != std::string::npos);
        QVERIFY(stats.aiInsights->hardSupport);

        std::vector<GameAnalysisMatchModel> matches;
        // Three pages of 20 make 60 matches, the base of all the counts below.
        for (const int offset : { 0, 20, 40 }) {
            const GameAnalysisDecodeResult page = decodeGameAnalysisPage(
                get(run.url(kProfilePath + QStringLiteral("/history?limit=20&offset=%1").arg(offset)), token).bytes);
            QVERIFY2(page.ok(), qPrintable(page.typeError));
            // The oldest page (the table's edge cases) is left out here.
            QCOMPARE(page.document->totalMatches, qint64(80));
            matches.insert(matches.end(), page.document->matches.begin(), page.document->matches.end());
        }
        // Converts to int because QCOMPARE wants both sides of one type and the expected counts
        // are int literals.
        const auto count = [&matches](auto keep) { return int(std::count_if(matches.begin(), matches.end(), keep)); };
        QCOMPARE(count([](const GameAnalysisMatchModel &m) { return m.hasNoReplay(); }), 2);
        QCOMPARE(count([](const GameAnalysisMatchModel &m) { return m.status == u"pending"; }), 2);
        // Leaves out matches without a replay, so one that also has status "failed" is not counted
        // in two groups.
        QCOMPARE(count([](const GameAnalysisMatchModel &m) { return !m.hasNoReplay() && m.status == u"failed"; }), 2);
        // 60 matches read less the 2 that hasNoReplay() counted.
        QCOMPARE(GameAnalysisMatchModel::withoutUnrecordedReplays(matches).size(), size_t(58));
    }

    // Scripted answers come one per request, in order, then the normal
    // answer; each route keeps its own.
    void scriptedAnswersComeInOrder()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());
        // A status may be written as text or as a number. The four entries serve four requests, an
        // explicit "200" using up a turn like the others, so the fifth request gets the normal
        // answer.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"profile","answers":["503",503,"200","410"]})"),
            200);
        // With repeat_last the single 400 is not used up and answers all five requests.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"history","answers":["400"],"repeat_last":true})"),
            200);
        QList<int> profile, history, goals;
        for (int i = 0; i < 5; ++i) {
            // The three routes are asked in turn, so a script shared between them would show up as
            // mixed lists below.
            profile << get(run.url(kProfilePath), token).status;
            history << get(run.url(kProfilePath + QStringLiteral("/history")), token).status;
            goals << get(run.url(kProfilePath + QStringLiteral("/minigoals")), token).status;
        }
        QCOMPARE(profile, QList<int>({ 503, 503, 200, 410, 200 }));
        QCOMPARE(history, QList<int>({ 400, 400, 400, 400, 400 }));
        QCOMPARE(goals, QList<int>({ 200, 200, 200, 200, 200 }));
        // An empty list takes the script away. It is needed because a repeating script does not
        // run out by itself.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"history","answers":[]})"),
            200);
        QCOMPARE(get(run.url(kProfilePath + QStringLiteral("/history")), token).status, 200);

        // A script the fake cannot follow is refused, and changes nothing.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"profile","answers":["302"]})"),
            400);
        // The routes that take a script are "profile", "history" and "minigoals"; "matches" is not
        // one of them.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"matches","answers":["503"]})"),
            400);
        // Had the refused script been stored, this request would answer 302.
        QCOMPARE(get(run.url(kProfilePath), token).status, 200);
    }

    // What each kind of answer does to the application's profile reader.
    void hostileAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("formatError");
        // The word sent as the scripted answer is also the status expected back, so one string
        // fills both columns.
        for (const char *status : { "400", "401", "404", "410" })
            QTest::addRow("%s", status) << QByteArray(status) << QByteArray(status).toInt() << false;
        // This row and the next two arrive with status 200, so the fault can be noticed only by
        // reading the body.
        QTest::addRow("null") << QByteArray("null") << 200 << true;
        QTest::addRow("malformed") << QByteArray("malformed") << 200 << true;
        QTest::addRow("deep") << QByteArray("deep") << 200 << true;
    }
    void hostileAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, formatError);
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());
        // The row's word is pasted straight into the JSON text, so a new row must not contain
        // quotes or backslashes.
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"profile","answers":[")" + answer + R"("]})"),
            200);
        const Answer scripted = get(run.url(kProfilePath), token);
        QCOMPARE(scripted.status, status);
        if (formatError)
            QVERIFY(decodePlayerStats(scripted.bytes).formatError);
        // The script had one entry, which the request above used up, so this one must decode
        // normally.
        QVERIFY(decodePlayerStats(get(run.url(kProfilePath), token).bytes).ok());
    }

    // The hostile profile: every trend of it whatever the limit asked, its
    // extremes and long texts intact on the wire, under the reply cap, and
    // read by the application's reader; then the normal answer again. The
    // other routes have no hostile answer.
    void hostileProfileAnswer()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());
        QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                     R"({"route":"profile","answers":["hostile"]})"),
            200);
        // Used for both requests: the hostile answer ignores match_limit=20, and the normal answer
        // at the end must obey it again.
        const QString path = kProfilePath + QStringLiteral("?include_matches=true&match_limit=20");
        const Answer hostile = get(run.url(path), token);
        QCOMPARE(hostile.status, 200);
        QVERIFY(hostile.bytes.size() < kMaxStatsDocumentBytes);
        // Looks at the bytes because a parsed -0.0 compares equal to 0.0. The colon and comma
        // around it make sure it is a whole value and not part of a longer number.
        QVERIFY(
            hostile.bytes.contains("1e+300") && hostile.bytes.contains("-1e+300") && hostile.bytes.contains(":-0.0,"));
        // QString::size() counts UTF-16 units, so kHostileTextLength has to be counted in the same
        // way.
        QCOMPARE(
            hostile.body.value(QStringLiteral("player_name")).toString().size(), SamplePlayerRole::kHostileTextLength);
        QCOMPARE(QUrl(hostile.body.value(QStringLiteral("player_photo")).toString()),
            run.url(QStringLiteral("/avatars/player.png")));
        const PlayerStatsDecodeResult decoded = decodePlayerStats(hostile.bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.typeError));
        QCOMPARE(decoded.document->matchTrends->size(), size_t(SamplePlayerRole::kHostileTrends));

        QCOMPARE(get(run.url(path), token).body.value(QStringLiteral("match_trends")).toArray().size(), 20);
        // Both routes take other scripted answers, so the 400 is about the word "hostile" and not
        // about the route.
        for (const char *route : { "history", "minigoals" })
            QCOMPARE(postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/player"),
                         R"({"route":")" + QByteArray(route) + R"(","answers":["hostile"]})"),
                400);
    }

    // A silent answer holds only its own request: the host answers others
    // meanwhile, the route answers normally next time, and the fake goes
    // down cleanly with the request still open.
    void aHangingAnswerHoldsOnlyItsRequest()
    {
        // Runs the host inside this process, unlike the other tests, so that the test can look
        // into its role and destroy it while a request is open.
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        const QUrl base = backend->baseUrl();
        // Registers a token directly, with no trip through the sign-in page.
        QCOMPARE(postJson(base, QStringLiteral("/control/issue-token"), R"({"token":"fake-t"})"), 200);
        QCOMPARE(postJson(base, QStringLiteral("/control/player"), R"({"route":"minigoals","answers":["hang"]})"), 200);

        QNetworkAccessManager manager;
        QNetworkRequest request(base.resolved(QUrl(kProfilePath + QStringLiteral("/minigoals"))));
        request.setRawHeader("X-API-Key", "fake-t");
        std::unique_ptr<QNetworkReply> held(manager.get(request));
        // Waits until the held request has arrived. The script has a single "hang", and without
        // this wait the minigoals request below could reach the host first and take it.
        QTRY_COMPARE(backend->role<SamplePlayerRole>()->requests().size(), 1);
        QCOMPARE(get(base.resolved(QUrl(kProfilePath)), "fake-t").status, 200);
        QCOMPARE(get(base.resolved(QUrl(kProfilePath + QStringLiteral("/minigoals"))), "fake-t").status, 200);
        // Gives a late answer time to arrive; checking at once could pass merely because nothing
        // had been delivered yet.
        QTest::qWait(200);
        QVERIFY(!held->isFinished());

        // Destroys the host with the request still unanswered. The client must then see it end in
        // an error, which takes the event loop that QTRY_VERIFY keeps running.
        backend.reset();
        QTRY_VERIFY(held->isFinished());
        QVERIFY(held->error() != QNetworkReply::NoError);
    }

    // Every request to the player routes, with its query and its key.
    void playerRequestsAreRecorded()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());
        get(run.url(kProfilePath + QStringLiteral("?include_matches=true&match_limit=20")), token);
        get(run.url(kProfilePath + QStringLiteral("/minigoals")), "fake-made-up");
        get(run.url(kProfilePath + QStringLiteral("/history?limit=20&offset=20")), token);
        // Needs no token. Neither the sign-in nor this request appears in the list, which is why
        // three entries are expected.
        const QJsonArray requests
            = get(run.url(QStringLiteral("/control/player/requests"))).body.value(QStringLiteral("requests")).toArray();
        QCOMPARE(requests.size(), 3);
        const auto entry
            = [&requests](int i, const char *key) { return requests.at(i)[QLatin1String(key)].toString(); };
        QCOMPARE(entry(0, "route"), QStringLiteral("profile"));
        QCOMPARE(entry(0, "path"), kProfilePath + QStringLiteral("?include_matches=true&match_limit=20"));
        QCOMPARE(entry(0, "api_key"), QString::fromUtf8(token));
        QCOMPARE(entry(1, "route"), QStringLiteral("minigoals"));
        // This request carried a token nobody issued; it is recorded all the same, with the key
        // exactly as sent.
        QCOMPARE(entry(1, "api_key"), QStringLiteral("fake-made-up"));
        QCOMPARE(entry(2, "path"), kProfilePath + QStringLiteral("/history?limit=20&offset=20"));
    }

    // The sample's accounts answer their standing verdicts; a mode for
    // everybody overrides those, an account's own overrides both; a running
    // re-check is told to refreshes only. Every check is recorded with its
    // refresh flag.
    void publicCheckPerAccount()
    {
        TempDir dir;
        BackendRun run(dir.path() + QStringLiteral("/state.json"));
        const QByteArray token = signIn(run);
        QVERIFY(!token.isEmpty());
        const QString noData = QStringLiteral("76561198000000043");
        const QString hidden = QStringLiteral("76561198000000044");
        const QString other = QStringLiteral("76561198000000001");
        // Folds an answer into one number: the body's status for HTTP 200, otherwise the HTTP code
        // made negative, so -500 is a server error. A body without a numeric status gives -1,
        // which none of the expected lists contain.
        const auto check = [&](const QString &steamId, const QString &refresh = {}) {
            QString path = QStringLiteral("/public-check-dev?steam_id=") + steamId;
            if (!refresh.isEmpty())
                path += QStringLiteral("&refresh=") + refresh;
            const Answer answer = get(run.url(path), token);
            return answer.status == 200 ? answer.body.value(QStringLiteral("status")).toInt(-1) : -answer.status;
        };
        const auto control = [&](const QByteArray &body) {
            return postJson(run.url(QStringLiteral("/")), QStringLiteral("/control/public-check"), body);
        };
        // Braced lists are evaluated from left to right, so these four checks are recorded in this
        // order, and the look at requests.first() below relies on it.
        QCOMPARE(
            QList<int>({ check(kSample), check(noData), check(hidden), check(other) }), QList<int>({ 14, 0, 15, 1 }));

        QCOMPARE(control(R"({"mode":"no_match"})"), 200);
        QCOMPARE(control(R"({"steam_id":"76561198000000043","mode":"error"})"), 200);
        // The mode for everybody gives 16, but the account with its own "error" mode answers HTTP
        // 500 instead.
        QCOMPARE(QList<int>({ check(kSample), check(noData), check(other) }), QList<int>({ 16, -500, 16 }));
        // "default" drops only the account's own mode, so the account falls back to the mode for
        // everybody, giving 16 and not its standing 0.
        QCOMPARE(control(R"({"steam_id":"76561198000000043","mode":"default"})"), 200);
        QCOMPARE(check(noData), 16);

        QCOMPARE(control(R"({"steam_id":"76561198000000042","mode":"rechecking","then":"error",)"
                         R"("refresh_after_seconds":2})"),
            200);
        // Uses get() and not check() because the fields of a running re-check are needed, not just
        // the status.
        const Answer running = get(
            run.url(QStringLiteral("/public-check-dev?steam_id=") + kSample + QStringLiteral("&refresh=1")), token);
        QCOMPARE(running.status, 200);
        QCOMPARE(running.body.value(QStringLiteral("refresh_in_progress")), QJsonValue(true));
        QCOMPARE(running.body.value(QStringLiteral("retryable")), QJsonValue(true));
        QCOMPARE(running.body.value(QStringLiteral("refresh_after_seconds")).toInt(), 2);
        // The same account without refresh gets what "then" names, here the error.
        QCOMPARE(check(kSample), -500);
        // Without "then" the account answers as it stands.
        QCOMPARE(control(R"({"steam_id":"76561198000000044","mode":"rechecking"})"), 200);
        // The mode for everybody set earlier is still in force, so this is 16 and not the standing
        // 15.
        QCOMPARE(check(hidden), 16);
        QVERIFY(
            !get(run.url(QStringLiteral("/public-check-dev?steam_id=") + hidden + QStringLiteral("&refresh=1")), token)
                 .body.contains(QStringLiteral("refresh_after_seconds")));

        // "rechecking" is refused when no account is named, though "no_match" was accepted that
        // way.
        QCOMPARE(control(R"({"mode":"rechecking"})"), 400);
        QCOMPARE(control(R"({"steam_id":"1","mode":"sometimes"})"), 400);

        const QJsonArray requests = get(run.url(QStringLiteral("/control/public-check/requests")))
                                        .body.value(QStringLiteral("requests"))
                                        .toArray();
        // 4 standing checks, 3 under the modes, 1 after "default", then 2 for each of the two
        // re-checked accounts: 12. A check added above changes this number and may move the index
        // used below.
        QCOMPARE(requests.size(), 12);
        QCOMPARE(requests.first()[QStringLiteral("steam_id")].toString(), kSample);
        // A request that carried no refresh parameter is recorded with null, not with an empty
        // string.
        QCOMPARE(requests.first()[QStringLiteral("refresh")], QJsonValue(QJsonValue::Null));
        QCOMPARE(requests.first()[QStringLiteral("api_key")].toString(), QString::fromUtf8(token));
        // Entries 0 to 7 are the plain checks made before the re-check, so index 8 is the first
        // request sent with refresh=1.
        QCOMPARE(requests.at(8)[QStringLiteral("refresh")].toString(), QStringLiteral("1"));
        QCOMPARE(requests.at(8)[QStringLiteral("path")].toString(),
            QStringLiteral("/public-check-dev?steam_id=") + kSample + QStringLiteral("&refresh=1"));
    }

    void aLaterRunAcceptsTheEarlierSession()
    {
        TempDir dir;
        const QString state = dir.path() + QStringLiteral("/state.json");
        QByteArray token;
        {
            // The inner scope ends the first program before its file is read and before the second
            // one starts.
            BackendRun first(state);
            token = signIn(first);
            QVERIFY(!token.isEmpty());
        }
        QFile saved(state);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Shows that the token itself was written out, so the second run has something to accept.
        QVERIFY(saved.readAll().contains(token));
        // This run does not sign in, so the token can be known to it only from the file.
        BackendRun second(state);
        QCOMPARE(get(second.url(QStringLiteral("/stats-api-dev/player/") + kSample), token).status, 200);
    }

    void hostileStateFilesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not json") << QByteArray::fromHex("00ff7b7b7b");
        QTest::addRow("array") << QByteArray("[\"fake-x\"]");
        // The right field names with the wrong kinds of value: a string where a list of tokens
        // belongs, a number and a list of numbers.
        QTest::addRow("wrong kinds") << QByteArray("{\"issued_tokens\":\"fake-x\",\"registered\":7,\"records\":[1]}");
        // 2000 levels is deeper than the 1024 that Qt's JSON parser accepts.
        QTest::addRow("deep nesting") << QByteArray(2000, '[') + QByteArray(2000, ']');
        // Well-formed and with a proper token list, so only its size, a little over 2 MiB, can be
        // the reason to ignore it.
        QTest::addRow("over the cap") << (QByteArray("{\"issued_tokens\":[\"fake-x\"],\"pad\":\"")
            + QByteArray(2 * 1024 * 1024, 'a') + QByteArray("\"}"));
    }
    void hostileStateFilesAreIgnored()
    {
        QFETCH(QByteArray, content);
        TempDir dir;
        const QString state = dir.path() + QStringLiteral("/state.json");
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Flushes the content to disk before the program starts and reads it.
        file.close();
        BackendRun run(state);
        QVERIFY(run.listening());
        // Several rows name "fake-x" as a token; a file that was believed would turn this into
        // 200.
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/") + kSample), "fake-x").status, 401);
        // Ignoring the file must not stop the run from issuing tokens of its own.
        QVERIFY(!signIn(run).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SampleBackendTest)
#include "tst_sample_backend.moc"
