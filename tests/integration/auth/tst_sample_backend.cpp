// The fake backend program as scripts/run starts it: the sample player's
// profile and history for a token its Steam page issued, nothing for any
// other token, and a "--state" file that lets a later run accept the
// session an earlier one signed in. A hostile state file is ignored.

#include "support/temp_dir.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace quorvalis::test;

namespace {

const QString kSample = QStringLiteral("76561198000000042");

// One run of the program, ended by its own handle.
class BackendRun
{
public:
    explicit BackendRun(const QString &statePath)
    {
        m_process.start(QStringLiteral(QUORVALIS_FAKE_BACKEND_BINARY),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                QStringLiteral(QUORVALIS_FIXTURES_DIR), QStringLiteral("--state"), statePath });
        QTRY_VERIFY_WITH_TIMEOUT(m_process.canReadLine() || m_process.state() == QProcess::NotRunning, 10000);
        const QByteArray line = m_process.readLine().trimmed();
        m_url = QUrl(QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1)));
    }
    ~BackendRun()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl url(const QString &path) const { return m_url.resolved(QUrl(path)); }
    bool listening() const { return m_url.isValid() && m_url.port() > 0; }

private:
    QProcess m_process;
    QUrl m_url;
};

struct Answer
{
    int status = 0;
    QByteArray location;
    QJsonObject body;
};

Answer get(const QUrl &url, const QByteArray &token = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("X-API-Key", token);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.location = reply->rawHeader("Location");
    answer.body = QJsonDocument::fromJson(reply->readAll()).object();
    return answer;
}

// Signs in on the fake Steam page and gives the token of its callback.
QByteArray signIn(const BackendRun &run)
{
    const Answer page = get(run.url(QStringLiteral("/auth/steam/login?state=n0nce")));
    const QUrl callback(QString::fromUtf8(page.location));
    if (page.status != 302 || callback.scheme() != QLatin1String("quorvalis"))
        return {};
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

        const Answer profile = get(run.url(QStringLiteral("/stats-api-dev/player/") + kSample
                                       + QStringLiteral("?include_matches=true&match_limit=20")),
            token);
        QCOMPARE(profile.status, 200);
        QCOMPARE(profile.body.value(QStringLiteral("player_steam_id")).toString(), kSample);
        QCOMPARE(profile.body.value(QStringLiteral("match_trends")).toArray().size(), 20);
        QVERIFY(profile.body.value(QStringLiteral("role_distribution")).isObject());

        const Answer history = get(
            run.url(QStringLiteral("/stats-api-dev/player/") + kSample + QStringLiteral("/history?limit=20&offset=0")),
            token);
        QCOMPARE(history.status, 200);
        const QJsonArray matches = history.body.value(QStringLiteral("matches")).toArray();
        QCOMPARE(matches.size(), 20);
        QVERIFY(matches.first().toObject().value(QStringLiteral("match_id")).isString());
        QCOMPARE(history.body.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("has_more")).toBool(),
            false);
        const Answer tail = get(
            run.url(QStringLiteral("/stats-api-dev/player/") + kSample + QStringLiteral("/history?limit=5&offset=18")),
            token);
        QCOMPARE(tail.body.value(QStringLiteral("matches")).toArray().size(), 2);

        // Not issued, missing, or another player: nothing of the sample.
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/") + kSample), "fake-made-up").status, 401);
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/") + kSample)).status, 401);
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/76561198000000001")), token).status, 404);
    }

    void aLaterRunAcceptsTheEarlierSession()
    {
        TempDir dir;
        const QString state = dir.path() + QStringLiteral("/state.json");
        QByteArray token;
        {
            BackendRun first(state);
            token = signIn(first);
            QVERIFY(!token.isEmpty());
        }
        QFile saved(state);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(token));
        BackendRun second(state);
        QCOMPARE(get(second.url(QStringLiteral("/stats-api-dev/player/") + kSample), token).status, 200);
    }

    void hostileStateFilesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not json") << QByteArray::fromHex("00ff7b7b7b");
        QTest::addRow("array") << QByteArray("[\"fake-x\"]");
        QTest::addRow("wrong kinds") << QByteArray("{\"issued_tokens\":\"fake-x\",\"registered\":7,\"records\":[1]}");
        QTest::addRow("deep nesting") << QByteArray(2000, '[') + QByteArray(2000, ']');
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
        file.close();
        BackendRun run(state);
        QVERIFY(run.listening());
        QCOMPARE(get(run.url(QStringLiteral("/stats-api-dev/player/") + kSample), "fake-x").status, 401);
        QVERIFY(!signIn(run).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SampleBackendTest)
#include "tst_sample_backend.moc"
