/*
 * Checks how failed requests are sorted into kinds and what is then reported: contract errors
 * reach the sink as errors, while the other kinds leave a breadcrumb and, for some, a warning that
 * is not repeated for the same normalized route. A recording sink is installed through a global
 * setter and keeps the calls for comparison. The memory of warnings already given is global too,
 * so init() resets it before each test. Ids in routes and server texts are masked before they are
 * reported.
 */
#include "core/network/network_failure_reporter.h"
#include "core/network/normalize_route.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Stores copies of what the reporter passes in, so the tests can compare them after the call has
// returned.
struct RecordingSink : NetworkFailureSink
{
    struct Warning
    {
        QString message;
        QStringList fingerprint;
        QMap<QString, QString> tags;
        QVariantMap extras;
    };
    QStringList errors; // reasons
    QList<QMap<QString, QString>> breadcrumbs;
    QList<Warning> warnings;

    // Only the reason is kept, since it already holds both the source and the normalized route.
    void error(const QString &, const QString &, const QString &reason) override { errors << reason; }
    void breadcrumb(const QString &message, const QString &category, const QMap<QString, QString> &data) override
    {
        // The category is the same for every breadcrumb, so it is checked here once. It is not the
        // "category" entry inside data, which tells the failures apart.
        QCOMPARE(category, QStringLiteral("network"));
        // The message is added to a copy of the data, so tests look up both in one map.
        auto copy = data;
        copy.insert(QStringLiteral("message"), message);
        breadcrumbs << copy;
    }
    void warning(const QString &message, const QStringList &fingerprint, const QMap<QString, QString> &tags,
        const QVariantMap &extras) override
    {
        warnings << Warning { message, fingerprint, tags, extras };
    }
};

// With a status of 0 the error carries no response, and the body is then ignored.
HttpClientError failure(HttpErrorKind kind, int status = 0, const QByteArray &body = {},
    std::optional<HttpUnderlyingError::Type> underlying = std::nullopt)
{
    auto request = std::make_shared<HttpRequest>();
    request->path = QStringLiteral("/player/1");
    std::optional<HttpResponse> response;
    if (status > 0) {
        response.emplace();
        response->statusCode = status;
        response->body = body;
        response->request = request;
    }
    std::optional<HttpUnderlyingError> error;
    if (underlying)
        error = HttpUnderlyingError { *underlying, QStringLiteral("x") };
    return HttpClientError(kind, request, QStringLiteral("failed"), response, error);
}

} // namespace

// Needed because the classification table has columns of these types.
Q_DECLARE_METATYPE(quorvalis::HttpErrorKind)
Q_DECLARE_METATYPE(quorvalis::NetworkFailureKind)

class TestNetworkFailureReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The assignment empties the records but keeps the address, so the pointer registered next
        // stays valid. Without the reset below, a warning given in an earlier test would suppress
        // the same one here.
        m_sink = RecordingSink {};
        setNetworkFailureSink(&m_sink);
        resetNetworkFailureWarnings();
    }
    // Takes the pointer out of the global setting, so it can't outlive the test object that owns
    // the sink.
    void cleanup() { setNetworkFailureSink(nullptr); }

    void classification_data()
    {
        using T = HttpUnderlyingError::Type;
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("underlying"); // -1 none
        QTest::addColumn<NetworkFailureKind>("expected");
        // Timeouts while connecting and while receiving share one kind.
        QTest::addRow("connect timeout") << HttpErrorKind::connectTimeout << 0 << -1 << NetworkFailureKind::timeout;
        QTest::addRow("safety net") << HttpErrorKind::receiveTimeout << 0 << -1 << NetworkFailureKind::timeout;
        // A bad certificate is reported as an error, not taken for a lost connection.
        QTest::addRow("certificate") << HttpErrorKind::badCertificate << 0 << -1 << NetworkFailureKind::contractError;
        QTest::addRow("connection") << HttpErrorKind::connectionError << 0 << -1 << NetworkFailureKind::connection;
        // The underlying format error outweighs the outer kind: the row above has the same
        // connectionError without it and gives connection.
        QTest::addRow("header rewrite is contract")
            << HttpErrorKind::connectionError << 0 << int(T::format) << NetworkFailureKind::contractError;
        // For the unknown kind the underlying type decides: socket and protocol failures count as
        // connection trouble, the type "other" as a contract error.
        QTest::addRow("unknown socket") << HttpErrorKind::unknown << 0 << int(T::socket)
                                        << NetworkFailureKind::connection;
        QTest::addRow("unknown protocol")
            << HttpErrorKind::unknown << 0 << int(T::protocol) << NetworkFailureKind::connection;
        QTest::addRow("unknown other") << HttpErrorKind::unknown << 0 << int(T::other)
                                       << NetworkFailureKind::contractError;
        QTest::addRow("cancelled") << HttpErrorKind::cancelled << 0 << -1 << NetworkFailureKind::contractError;
        // Without a response there is no status to sort by, so the result is contractError.
        QTest::addRow("bad response without status")
            << HttpErrorKind::badResponse << 0 << -1 << NetworkFailureKind::contractError;
        // This row and the next are the two ends of the 5xx range.
        QTest::addRow("500") << HttpErrorKind::badResponse << 500 << -1 << NetworkFailureKind::server5xx;
        QTest::addRow("599") << HttpErrorKind::badResponse << 599 << -1 << NetworkFailureKind::server5xx;
        QTest::addRow("401") << HttpErrorKind::badResponse << 401 << -1 << NetworkFailureKind::authRejected;
        QTest::addRow("403") << HttpErrorKind::badResponse << 403 << -1 << NetworkFailureKind::authRejected;
        QTest::addRow("404") << HttpErrorKind::badResponse << 404 << -1 << NetworkFailureKind::clientRejected;
        QTest::addRow("410") << HttpErrorKind::badResponse << 410 << -1 << NetworkFailureKind::clientRejected;
        QTest::addRow("429") << HttpErrorKind::badResponse << 429 << -1 << NetworkFailureKind::clientRejected;
        // 400 and 418 are not among the rejections listed above, so they count as contract errors
        // and reach the sink as errors.
        QTest::addRow("400") << HttpErrorKind::badResponse << 400 << -1 << NetworkFailureKind::contractError;
        QTest::addRow("418") << HttpErrorKind::badResponse << 418 << -1 << NetworkFailureKind::contractError;
    }
    void classification()
    {
        QFETCH(HttpErrorKind, kind);
        QFETCH(int, status);
        QFETCH(int, underlying);
        QFETCH(NetworkFailureKind, expected);
        const auto error = failure(
            kind, status, {}, underlying < 0 ? std::nullopt : std::optional(HttpUnderlyingError::Type(underlying)));
        QCOMPARE(classifyNetworkFailure(error), expected);
        // The reporter returns the kind it has found, which must agree with the classifier. The
        // endpoint passed here is separate from the path in the request.
        QCOMPARE(
            reportNetworkFailure(error, {}, QStringLiteral("/player/7"), QStringLiteral("Player Stats")), expected);
        // Each failure takes exactly one of two ways: an error without a breadcrumb, or one
        // breadcrumb without an error.
        if (expected == NetworkFailureKind::contractError) {
            QCOMPARE(m_sink.errors, QStringList { QStringLiteral("API Error - Player Stats: /player/:id") });
            QVERIFY(m_sink.breadcrumbs.isEmpty());
        } else {
            QCOMPARE(m_sink.breadcrumbs.size(), 1);
            QVERIFY(m_sink.errors.isEmpty());
        }
    }

    void notFoundIsOnlyABreadcrumb()
    {
        // 404 and 410 are clientRejected just like 429, but they never lead to a warning. The
        // "category" entry of the breadcrumb data marks them as not found.
        reportNetworkFailure(failure(HttpErrorKind::badResponse, 404), {}, "/goals/1", "Goal Settings");
        reportNetworkFailure(failure(HttpErrorKind::badResponse, 410), {}, "/goals/1", "Goal Settings");
        QCOMPARE(m_sink.breadcrumbs.size(), 2);
        QCOMPARE(m_sink.breadcrumbs[0].value("category"), QStringLiteral("not-found"));
        QCOMPARE(m_sink.breadcrumbs[1].value("status"), QStringLiteral("410"));
        QVERIFY(m_sink.warnings.isEmpty());
    }

    void rateLimitWarnsOncePerEndpoint()
    {
        // The second identical failure adds no further warning, although each call still sorts and
        // reports its failure.
        reportNetworkFailure(failure(HttpErrorKind::badResponse, 429), {}, "/stats", "Player Stats");
        reportNetworkFailure(failure(HttpErrorKind::badResponse, 429), {}, "/stats", "Player Stats");
        QCOMPARE(m_sink.breadcrumbs.first().value("message"), QStringLiteral("Network failure: rate-limited"));
        QCOMPARE(m_sink.warnings.size(), 1);
        QCOMPARE(m_sink.warnings.first().message, QStringLiteral("Request rate limited"));
    }

    void endpointsDifferingOnlyInIdShareOneWarning()
    {
        // Both paths normalize to "/player/:id", so the second call leaves only a breadcrumb. The
        // differing source does not matter either, and the warning keeps the one from the first
        // call, "Player Stats".
        reportNetworkFailure(failure(HttpErrorKind::receiveTimeout), {}, "/player/111", "Player Stats");
        reportNetworkFailure(failure(HttpErrorKind::receiveTimeout), {}, "/player/222", "Game Analysis");
        QCOMPARE(m_sink.breadcrumbs.size(), 2);
        QCOMPARE(m_sink.warnings.size(), 1);
        const auto &warning = m_sink.warnings.first();
        QCOMPARE(warning.message, QStringLiteral("Network request timed out"));
        // The fingerprint holds the normalized route and the kind but no id, so the same trouble
        // for many players is grouped together.
        QCOMPARE(warning.fingerprint, (QStringList { "network", "/player/:id", "timeout" }));
        QCOMPARE(warning.tags.value("network_endpoint"), QStringLiteral("/player/:id"));
        QCOMPARE(warning.tags.value("network_source"), QStringLiteral("Player Stats"));
        // No response arrived, so there is no status to tag.
        QVERIFY(!warning.tags.contains("status"));
        QVERIFY(warning.extras.isEmpty());
    }

    void authRejectionCarriesScrubbedServerMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Both the UUID and the six-digit number are masked. The plain text row below shows that
        // five digits are enough.
        QTest::addRow("uuid and digits") << QByteArray(
            "{\"detail\":\"key 123e4567-e89b-12d3-a456-426614174000 of 765432 revoked\"}")
                                         << QStringLiteral("key <id> of <id> revoked");
        // 200 characters are cut to 150 and then get three dots, so the result is 153 long.
        QTest::addRow("long detail") << (QByteArray("{\"detail\":\"") + QByteArray(200, 'x') + QByteArray("\"}"))
                                     << (QString(150, u'x') + QStringLiteral("..."));
        // When both fields are present, "message" is preferred, whatever their order in the body.
        QTest::addRow("message wins over error")
            << QByteArray("{\"error\":\"e\",\"message\":\"m\"}") << QStringLiteral("m");
        // A body that is not JSON is used as the message itself, with ids masked in the same way.
        QTest::addRow("plain text") << QByteArray("Forbidden for 12345") << QStringLiteral("Forbidden for <id>");
        QTest::addRow("nothing") << QByteArray("{}") << QString();
    }
    void authRejectionCarriesScrubbedServerMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        reportNetworkFailure(failure(HttpErrorKind::badResponse, 401, body), {}, "/me", "Player Stats");
        QCOMPARE(m_sink.warnings.size(), 1);
        const auto tags = m_sink.warnings.first().tags;
        QCOMPARE(tags.value("status"), QStringLiteral("401"));
        QCOMPARE(tags.value("server_message"), message);
        // value() gives an empty string for a missing key too, so this line makes sure that an
        // empty message leaves the tag out altogether.
        QCOMPARE(tags.contains("server_message"), !message.isEmpty());
    }

    void backendAnalysisFailure()
    {
        // Both calls give a warning, so the limit on repeats for network failures does not apply
        // here. A missing text is shown as "-", and a given one has its ids masked: 98765 becomes
        // <id>.
        reportBackendAnalysisFailure(std::nullopt);
        reportBackendAnalysisFailure(QStringLiteral("task 98765 died"));
        QCOMPARE(m_sink.warnings.size(), 2);
        QCOMPARE(m_sink.warnings[0].message, QStringLiteral("Backend analysis task failed"));
        QCOMPARE(m_sink.warnings[0].fingerprint, (QStringList { "backend", "analytics-task", "analysis-failed" }));
        QCOMPARE(m_sink.warnings[0].extras.value("backend_error").toString(), QStringLiteral("-"));
        QCOMPARE(m_sink.warnings[1].extras.value("backend_error").toString(), QStringLiteral("task <id> died"));
    }

    void normalizeRoute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty") << ""
                               << "/";
        // The query is cut off and only the id segment is replaced, so "matches" after it stays.
        QTest::addRow("digits and query") << "/player/76561198000000000/matches?limit=5"
                                          << "/player/:id/matches";
        // A run of 20 hex characters counts as an id and the fragment is dropped. The six
        // characters in the next row are too short to be told from an ordinary name and are kept.
        QTest::addRow("hex id") << "/pga/0123456789abcdef0123#x"
                                << "/pga/:id";
        QTest::addRow("short hex kept") << "/pga/abc123"
                                        << "/pga/abc123";
    }
    void normalizeRoute()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The namespace is required: inside the class, the plain name would mean this test
        // function.
        QCOMPARE(quorvalis::normalizeRoute(path), expected);
    }

private:
    // A member rather than a local, because the global sink pointer refers to it from init() to
    // cleanup().
    RecordingSink m_sink;
};

// Builds a main() with a core application and no GUI. The .moc file must follow, since the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNetworkFailureReporter)
#include "tst_network_failure_reporter.moc"
