/*
 * Checks the rules by which HTTP interceptors decide whether a failed request is retried and how
 * long to wait, plus the naming of timed operations and the reading of request flags. Most tests
 * pass hand-built errors and responses straight to a rule, so no network is involved. One test
 * drives a whole interceptor, onRequest() before onError(), with sleeping and retrying replaced by
 * functions that record the calls.
 */
#include "core/network/perf_interceptor.h"
#include "core/network/rate_limit_interceptor.h"
#include "core/network/transient_retry_interceptor.h"
#include "core/utils/clock.h"

#include <QTest>
#include <qcorotask.h>

using namespace std::chrono_literals;
using namespace quorvalis;

namespace {

// The header is set only when an argument is given, so "no header" and "empty header" remain
// different inputs.
HttpResponse reply(int status, std::optional<QByteArray> retryAfter = std::nullopt, const QByteArray &body = {})
{
    HttpResponse response;
    response.statusCode = status;
    if (retryAfter)
        response.headers.set("Retry-After", *retryAfter);
    response.body = body;
    return response;
}

// A status of 0 means that no response arrived: the error then carries none at all, rather than
// one with code 0. The method is a parameter because the retry rule depends on it.
HttpClientError failure(const QByteArray &method, HttpErrorKind kind, int status = 0,
    std::optional<HttpUnderlyingError::Type> underlying = std::nullopt)
{
    auto request = std::make_shared<HttpRequest>();
    request->method = method;
    std::optional<HttpResponse> response;
    if (status)
        response = reply(status);
    std::optional<HttpUnderlyingError> error;
    if (underlying)
        error = HttpUnderlyingError { *underlying, {} };
    return HttpClientError(kind, request, {}, response, error);
}

} // namespace

// The data tables below use these types as columns, and QTest stores column values through the Qt
// metatype system.
Q_DECLARE_METATYPE(quorvalis::HttpErrorKind)

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestInterceptorRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retryable_data()
    {
        using T = HttpUnderlyingError::Type;
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<int>("status");
        // Held as an int so that -1 can stand for "no underlying error".
        QTest::addColumn<int>("underlying");
        QTest::addColumn<bool>("retryable");
        // GET and HEAD can be repeated without changing anything on the server, so a 502 or 503 is
        // retried, whatever the case of the method name. A POST may already have taken effect and
        // is passed on.
        QTest::addRow("GET 503") << QByteArray("GET") << HttpErrorKind::badResponse << 503 << -1 << true;
        QTest::addRow("head 502") << QByteArray("head") << HttpErrorKind::badResponse << 502 << -1 << true;
        QTest::addRow("POST 503") << QByteArray("POST") << HttpErrorKind::badResponse << 503 << -1 << false;
        // A 500 is not taken as transient, and a 429 is left to the rate limit rule tested further
        // down.
        QTest::addRow("GET 500") << QByteArray("GET") << HttpErrorKind::badResponse << 500 << -1 << false;
        QTest::addRow("GET 429") << QByteArray("GET") << HttpErrorKind::badResponse << 429 << -1 << false;
        QTest::addRow("GET connection") << QByteArray("GET") << HttpErrorKind::connectionError << 0 << -1 << true;
        // For the unknown kind the underlying type decides: a socket failure is retried, a format
        // failure is not.
        QTest::addRow("GET socket") << QByteArray("GET") << HttpErrorKind::unknown << 0 << int(T::socket) << true;
        QTest::addRow("GET format") << QByteArray("GET") << HttpErrorKind::unknown << 0 << int(T::format) << false;
        // A receive timeout and a bad certificate are final, even for a GET.
        QTest::addRow("GET receive timeout") << QByteArray("GET") << HttpErrorKind::receiveTimeout << 0 << -1 << false;
        QTest::addRow("GET certificate") << QByteArray("GET") << HttpErrorKind::badCertificate << 0 << -1 << false;
    }
    void retryable()
    {
        QFETCH(QByteArray, method);
        QFETCH(HttpErrorKind, kind);
        QFETCH(int, status);
        QFETCH(int, underlying);
        QFETCH(bool, retryable);
        // The negative marker is turned into nullopt before the cast, so it never becomes an enum
        // value.
        const auto error = failure(
            method, kind, status, underlying < 0 ? std::nullopt : std::optional(HttpUnderlyingError::Type(underlying)));
        QCOMPARE(TransientRetryInterceptor::isRetryable(error), retryable);
    }

    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("ms"); // -1: none
        // Blanks around the number are trimmed and seconds become milliseconds.
        QTest::addRow("seconds") << QByteArray(" 2 ") << qint64(2000);
        QTest::addRow("zero") << QByteArray("0") << qint64(0);
        // This function only reads the advice. Holding it against the 30 s budget is left to
        // onError().
        QTest::addRow("large, unbounded here") << QByteArray("40") << qint64(40'000);
        // The expected -1 is the marker for "no advice", not a wait of -1 ms; a negative header is
        // rejected.
        QTest::addRow("negative") << QByteArray("-1") << qint64(-1);
        // Dates are measured from the fixed time in retryAfter(): 12:00:30 minus 12:00:00 is 30 s.
        // A date already past gives 0, not a negative wait.
        QTest::addRow("http date") << QByteArray("Thu, 15 Jan 2026 12:00:30 GMT") << qint64(30'000);
        QTest::addRow("past date") << QByteArray("Thu, 15 Jan 2026 11:00:00 GMT") << qint64(0);
        QTest::addRow("garbage") << QByteArray("soon") << qint64(-1);
        QTest::addRow("empty") << QByteArray("  ") << qint64(-1);
        // Huge advice stays huge (the budget then refuses it) instead of
        // wrapping round to a negative wait, that is an instant retry.
        const qint64 saturated = kMaxAdviceSeconds * 1000;
        QTest::addRow("2^53") << QByteArray("9007199254740992") << saturated;
        // This value still fits a signed 64-bit integer as seconds, but no longer once multiplied
        // by 1000. The next two rows don't fit even as seconds, and all end at the same ceiling.
        QTest::addRow("2^63-1") << QByteArray("9223372036854775807") << saturated;
        QTest::addRow("2^64") << QByteArray("18446744073709551616") << saturated;
        QTest::addRow("40 digits") << QByteArray("1234567890123456789012345678901234567890") << saturated;
        // The sign is decisive, not the size: a huge negative number is no advice and is not
        // clamped to the ceiling.
        QTest::addRow("-2^64") << QByteArray("-18446744073709551616") << qint64(-1);
        // Only whole decimal numbers count, so "1e3" is not read as 1000, nor "2.5" as 2.
        QTest::addRow("exponent") << QByteArray("1e3") << qint64(-1);
        QTest::addRow("fraction") << QByteArray("2.5") << qint64(-1);
        // The exact distance from the fixed time, 253402300799 - 1768478400 = 251633822399 s,
        // stays below the ceiling and is not clamped.
        QTest::addRow("date in year 9999") << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT") << qint64(251633822399000);
    }
    void retryAfter()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, ms);
        // A fixed time keeps the date rows constant on whatever day the test runs.
        const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
        const auto wait = TransientRetryInterceptor::retryAfter(reply(503, header), now);
        QCOMPARE(wait ? qint64(wait->count()) : -1, ms);
        QVERIFY(!TransientRetryInterceptor::retryAfter(std::nullopt, now));
    }

    void rateLimitBackoff_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("n");
        QTest::addColumn<qint64>("seconds");
        // This rule caps the advice at 60 s, whereas the transient rule reads it in full.
        QTest::addRow("header capped") << std::optional<QByteArray>("120") << QByteArray() << 0 << qint64(60);
        // Dates in the header are not understood by this rule, so the body is read next, and 7.9
        // is cut down to 7.
        QTest::addRow("http date falls through") << std::optional<QByteArray>("Thu, 15 Jan 2026 12:00:30 GMT")
                                                 << QByteArray("{\"retry_after_seconds\":7.9}") << 0 << qint64(7);
        QTest::addRow("body text number")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":\"5\"}") << 1 << qint64(5);
        // Zero in the body counts as no advice, which leaves the exponential wait of 2^n seconds:
        // n = 1 gives 2, and n = 2 in the next row gives 4.
        QTest::addRow("body zero ignored")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":0}") << 1 << qint64(2);
        QTest::addRow("exponential") << std::optional<QByteArray>() << QByteArray("not json") << 2 << qint64(4);
        QTest::addRow("header 2^64 capped")
            << std::optional<QByteArray>("18446744073709551616") << QByteArray() << 0 << qint64(60);
        // The number exceeds a signed 64-bit integer, as does 1e300 below. The cap has to apply
        // before any conversion, since casting such a double to an integer is undefined in C++.
        QTest::addRow("body 2^64 capped")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":18446744073709551615}") << 0
            << qint64(60);
        QTest::addRow("body 1e300 capped")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":1e300}") << 0 << qint64(60);
        QTest::addRow("body text beyond 64 bits capped")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":\"99999999999999999999\"}") << 0
            << qint64(60);
        QTest::addRow("body negative ignored")
            << std::optional<QByteArray>() << QByteArray("{\"retry_after_seconds\":-5}") << 1 << qint64(2);
    }
    void rateLimitBackoff()
    {
        QFETCH(std::optional<QByteArray>, header);
        QFETCH(QByteArray, body);
        QFETCH(int, n);
        QFETCH(qint64, seconds);
        QCOMPARE(RateLimitInterceptor::backoff(reply(429, header, body), n), std::chrono::milliseconds(seconds * 1000));
    }

    // The whole decision, through the handler: advice within the 30 s budget
    // is waited exactly, advice above it (however large) means no retry.
    void transientAdviceAgainstTheBudget_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("waitMs"); // -1: passed on without a retry
        QTest::addRow("2 s") << QByteArray("2") << qint64(2000);
        // One second above the budget is enough to give up; the advice is not shortened to 30 s.
        QTest::addRow("31 s") << QByteArray("31") << qint64(-1);
        QTest::addRow("2^53 s") << QByteArray("9007199254740992") << qint64(-1);
        QTest::addRow("2^63-1 s") << QByteArray("9223372036854775807") << qint64(-1);
        QTest::addRow("2^64 s") << QByteArray("18446744073709551616") << qint64(-1);
        QTest::addRow("2^64+1 s") << QByteArray("18446744073709551617") << qint64(-1);
        QTest::addRow("far date") << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT") << qint64(-1);
        // Unusable advice is treated like none, so the interceptor's own first wait of 1000 ms
        // applies.
        QTest::addRow("negative: own schedule") << QByteArray("-1") << qint64(1000);
        QTest::addRow("garbage: own schedule") << QByteArray("later") << qint64(1000);
    }
    void transientAdviceAgainstTheBudget()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, waitMs);
        QList<qint64> waits;
        int retries = 0;
        TransientRetryInterceptor::Dependencies deps;
        // Records the requested delay and returns at once, so the test takes no real time.
        deps.sleep = [&waits](std::chrono::milliseconds delay) -> QCoro::Task<> {
            waits << delay.count();
            co_return;
        };
        // Answers each retry with a 200, so a retried request ends in a resolve step.
        deps.retry = [&retries](HttpRequestPtr request) -> QCoro::Task<HttpResponse> {
            ++retries;
            HttpResponse ok;
            ok.statusCode = 200;
            ok.request = request;
            co_return ok;
        };
        // A constant random value makes the interceptor's own wait repeatable, as the last two
        // rows need.
        deps.random = [] { return 0.5; };
        // The real clock will do here: the one date in the table lies in the year 9999, far beyond
        // the budget.
        deps.clock = &Clock::system();
        TransientRetryInterceptor interceptor(deps);

        auto request = std::make_shared<HttpRequest>();
        // The request passes through onRequest() first, as in a real exchange, before its error is
        // handled.
        QCoro::waitFor(interceptor.onRequest(request));
        HttpResponse busy = reply(503, header);
        busy.request = request;
        const HttpClientError error(HttpErrorKind::badResponse, request, {}, busy);
        const InterceptStep step = QCoro::waitFor(interceptor.onError(error));
        // Giving up means handing the error on without having slept or retried. Otherwise there is
        // exactly one sleep of the expected length and one retry.
        if (waitMs < 0) {
            QCOMPARE(step.kind, InterceptStep::Kind::next);
            QVERIFY(waits.isEmpty());
            QCOMPARE(retries, 0);
        } else {
            QCOMPARE(step.kind, InterceptStep::Kind::resolve);
            QCOMPARE(waits, QList<qint64> { waitMs });
            QCOMPARE(retries, 1);
        }
    }

    void perfOperationName()
    {
        // Host and query are dropped, the method is upper-cased and numeric segments become ":id",
        // so requests for different players share one name. A path without a host works the same
        // way.
        HttpRequest request;
        request.method = "get";
        request.path = QStringLiteral("https://api.example.test/player/76561198000000000?x=1");
        QCOMPARE(PerfInterceptor::operationName(request), QStringLiteral("http GET /player/:id"));
        request.path = QStringLiteral("/goals/12/history");
        QCOMPARE(PerfInterceptor::operationName(request), QStringLiteral("http GET /goals/:id/history"));
    }

    void extraFlagsNeedARealTrue()
    {
        // QVariant would convert both the text "true" and the number 1 to true, but the flag needs
        // a stored bool. The later insert replaces the number under the same key.
        HttpRequest request;
        request.extra.insert("no_transient_retry", "true");
        request.extra.insert("no_retry_on_429", 1);
        QVERIFY(!request.extraFlag("no_transient_retry"));
        QVERIFY(!request.extraFlag("no_retry_on_429"));
        request.extra.insert("no_retry_on_429", true);
        QVERIFY(request.extraFlag("no_retry_on_429"));
    }
};

QTEST_GUILESS_MAIN(TestInterceptorRules)
#include "tst_interceptor_rules.moc"
