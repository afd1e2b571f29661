/*
 * Turns one control call into one HTTP request that runs against a time limit, and hands back
 * status, headers and body whatever the status. The get and post calls settle the headers and
 * body, then meet in send, which raises a passed limit or a transport failure as an exception.
 * probeReady folds such exceptions into an outcome instead. The functions at the end read a caught
 * exception back into the words that log lines use, and one of them depends on the wording of the
 * timeout message built near the top.
 */
#include "core/services/coach/link/coach_http_client.h"

#include "core/errors/exception_text.h"
#include "core/network/http_transport.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/utils/with_timeout.h"

#include <QJsonDocument>

namespace quorvalis {

namespace {

CoachHttpClient *s_instance = nullptr;

// The transport's result without its exception, so that a request that is
// aborted after its limit passed ends quietly instead of as a late failure.
struct SendResult
{
    // Once sendCaught has finished, exactly one of the two members is set.
    std::optional<HttpResponse> response;
    std::exception_ptr error;
};

QCoro::Task<SendResult> sendCaught(QNetworkAccessManager &manager, Clock &clock, HttpRequestPtr request)
{
    SendResult result;
    try {
        result.response = co_await sendHttpRequest(manager, clock, request);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

// Hours, two-digit minutes and seconds, then six digits of microseconds: 5000 ms gives
// "0:00:05.000000" and 90500 ms gives "0:01:30.500000".
QString limitText(std::chrono::milliseconds limit)
{
    const qint64 ms = limit.count();
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

// isCoachTimeout recognises a passed limit by the start of this text, so the two must change
// together.
QString timeoutText(std::chrono::milliseconds limit)
{
    return QStringLiteral("TimeoutException after %1: Future not completed").arg(limitText(limit));
}

} // namespace

QString coachProbeOutcomeName(CoachProbeOutcome outcome)
{
    switch (outcome) {
    case CoachProbeOutcome::ready:
        return QStringLiteral("ready");
    case CoachProbeOutcome::answered:
        return QStringLiteral("answered");
    case CoachProbeOutcome::noAnswer:
        break;
    }
    return QStringLiteral("noAnswer");
}

std::optional<Json> CoachReply::json() const
{
    return parseJson(body);
}

std::optional<Json> CoachReply::jsonObject() const
{
    std::optional<Json> value = json();
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

CoachHttpClient::CoachHttpClient(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(dependencies.clock ? *dependencies.clock : Clock::system())
    , m_network(dependencies.network)
    , m_runtimeDir(std::move(dependencies.runtimeDir))
{
    s_instance = this;
}

CoachHttpClient::~CoachHttpClient()
{
    // An older client that is destroyed after a newer one was created must not clear the newer
    // one's pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

CoachHttpClient *CoachHttpClient::instance()
{
    return s_instance;
}

QUrl CoachHttpClient::coachUrl(const QString &path)
{
    return QUrl(CoachPorts::current().coachBaseUrl() + path);
}

HttpHeaders CoachHttpClient::headersFor(const QUrl &uri, const HttpHeaders &extra) const
{
    HttpHeaders headers = extra;
    // Only a loopback host is asked for a token at all, so no published
    // token file is read on behalf of a foreign host either.
    if (!isLoopbackHost(uri.host()))
        return headers;
    // The directory is looked up on each call to a loopback host, not cached, so a change in where
    // the token is published is picked up by the next request.
    const CoachRuntimeDir runtimeDir = m_runtimeDir ? m_runtimeDir() : CoachRuntimeDir::resolve();
    const std::optional<QString> token = CoachLocalAuth::instance().controlTokenFor(uri, runtimeDir);
    // Without a token the request still goes out, just without the header; it is then up to the
    // coach how to answer.
    if (token && !token->isEmpty())
        headers.set(kTokenHeader, token->toUtf8());
    return headers;
}

QCoro::Task<CoachReply> CoachHttpClient::get(QUrl uri, std::chrono::milliseconds limit)
{
    return send("GET", uri, headersFor(uri), std::nullopt, limit);
}

QCoro::Task<CoachReply> CoachHttpClient::post(QUrl uri, std::chrono::milliseconds limit, CoachPostOptions options)
{
    // With authenticate off, the headers in the options are dropped along with the token, while
    // the body is still sent. A missing body becomes an empty one.
    HttpHeaders headers = options.authenticate ? headersFor(uri, options.headers) : HttpHeaders();
    return send("POST", uri, std::move(headers), options.body.value_or(QByteArray()), limit);
}

QCoro::Task<CoachReply> CoachHttpClient::postJson(QUrl uri, const Json &body, std::chrono::milliseconds limit)
{
    CoachPostOptions options;
    options.headers.set("Content-Type", "application/json");
    options.body = toCompactJson(body);
    return post(std::move(uri), limit, std::move(options));
}

QCoro::Task<CoachReply> CoachHttpClient::send(
    QByteArray method, QUrl uri, HttpHeaders headers, std::optional<QByteArray> body, std::chrono::milliseconds limit)
{
    auto request = std::make_shared<HttpRequest>();
    request->method = method;
    request->baseUrl = uri;
    request->path = uri.toString();
    request->headers = std::move(headers);
    request->body = std::move(body);
    request->responseType = HttpResponseType::plainText;
    // Accepting every status makes a 404 or 429 arrive as a reply that the caller can read, not as
    // an exception.
    request->validateStatus = [](int) { return true; };
    request->maxBodyBytes = kMaxReplyBytes;
    request->maxErrorBodyBytes = kMaxReplyBytes;
    // A redirect comes back as its own 3xx reply, so the token header is not carried on to the
    // redirect's target.
    request->followRedirects = false;

    QNetworkAccessManager &manager = m_network ? *m_network : threadNetworkManager();
    const std::optional<SendResult> result
        = co_await withTimeout(sendCaught(manager, m_clock, request), limit, m_clock);
    if (!result) {
        // An empty result means the limit passed first. The request is aborted before the throw,
        // because nobody is left to read its reply.
        request->control->cancel();
        throw HttpClientError(HttpErrorKind::receiveTimeout, request, timeoutText(limit));
    }
    if (result->error)
        std::rethrow_exception(result->error);
    CoachReply reply;
    reply.status = result->response->statusCode;
    reply.headers = result->response->headers;
    reply.body = result->response->body;
    co_return reply;
}

QCoro::Task<CoachProbeOutcome> CoachHttpClient::probeReady(QUrl base, std::chrono::milliseconds limit)
{
    const QUrl uri
        = base.isEmpty() ? coachUrl(QStringLiteral("/ready")) : base.resolved(QUrl(QStringLiteral("/ready")));
    try {
        const CoachReply reply = co_await get(uri, limit);
        if (reply.status != 200)
            co_return CoachProbeOutcome::answered;
        const std::optional<Json> body = reply.jsonObject();
        // The member has to be the JSON value true; a missing member or the string "true" counts
        // as answered.
        co_return body &&jsonAt(*body, "ready") == Json(true) ? CoachProbeOutcome::ready : CoachProbeOutcome::answered;
    } catch (...) {
        co_return CoachProbeOutcome::noAnswer;
    }
}

// The pointer must not be null, here and in the two functions below, because rethrowing a null one
// is undefined. An underlying format error takes precedence over the error's kind, and anything
// but an HttpClientError is named "exception".
QString coachErrorType(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientError &e) {
        if (e.hasUnderlying(HttpUnderlyingError::Type::format))
            return QStringLiteral("format");
        return httpErrorKindName(e.kind());
    } catch (...) { }
    return QStringLiteral("exception");
}

bool isCoachTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientError &e) {
        // The kind alone is not enough: a receiveTimeout with any other message is not taken for a
        // passed call limit.
        return e.kind() == HttpErrorKind::receiveTimeout && e.message().startsWith(u"TimeoutException after ");
    } catch (...) { }
    return false;
}

QString coachErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientError &e) {
        return e.message();
    } catch (...) { }
    return exceptionText(error);
}

} // namespace quorvalis
