/*
 * Builds requests from the client's defaults and runs them through the interceptors around one
 * network exchange. get and post hand the result of newRequest to fetch, which runs the request
 * handlers, then sendHttpRequest, then the response handlers. A rejection or a failed exchange
 * goes to the error handlers, which may still turn it into a response. An interceptor must be
 * added before the fetch that is to use it, since fetch works on a copy of the chain.
 */
#include "core/network/http_client.h"

#include "core/network/http_transport.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvalis {

// Neither the clock nor the manager is owned: both must outlive the client and its running
// fetches. Without a manager, the one of the constructing thread is used.
HttpClient::HttpClient(HttpClientOptions options, Clock &clock, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(clock)
    , m_manager(manager ? manager : &threadNetworkManager())
{ }

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    Q_ASSERT(interceptor);
    m_interceptors.push_back(std::move(interceptor));
}

HttpRequestPtr HttpClient::newRequest(const QByteArray &method, const QString &path, const HttpQuery &query,
    std::optional<QByteArray> body, const HttpRequestOptions &options) const
{
    auto request = std::make_shared<HttpRequest>();
    request->method = method.toUpper();
    request->path = path;
    request->baseUrl = m_options.baseUrl;
    request->query = query;
    request->headers = m_options.headers;
    request->headers.merge(options.headers);
    request->body = std::move(body);
    // An override counts even when it is zero: over a default of 30000 ms, an override of 0 gives
    // 0, which leaves that timer unarmed, while an unset one keeps 30000.
    request->connectTimeout = options.connectTimeout.value_or(m_options.connectTimeout);
    request->sendTimeout = options.sendTimeout.value_or(m_options.sendTimeout);
    request->receiveTimeout = options.receiveTimeout.value_or(m_options.receiveTimeout);
    request->responseType = options.responseType.value_or(m_options.responseType);
    request->validateStatus = options.validateStatus;
    request->extra = options.extra;
    request->bodySink = options.bodySink;
    request->onProgress = options.onProgress;
    request->maxBodyBytes = m_options.maxBodyBytes;
    request->maxErrorBodyBytes = m_options.maxErrorBodyBytes;
    return request;
}

QCoro::Task<HttpResponse> HttpClient::get(
    const QString &path, const HttpQuery &query, const HttpRequestOptions &options)
{
    return fetch(newRequest("GET", path, query, std::nullopt, options));
}

QCoro::Task<HttpResponse> HttpClient::post(
    const QString &path, std::optional<QByteArray> body, const HttpQuery &query, const HttpRequestOptions &options)
{
    // An absent body becomes an empty one, so the POST goes out with a zero-length body rather
    // than none.
    return fetch(newRequest("POST", path, query, body ? std::move(body) : QByteArray(), options));
}

HttpRefetch HttpClient::refetcher()
{
    QPointer<HttpClient> self(this);
    return [self](HttpRequestPtr request) -> QCoro::Task<HttpResponse> {
        if (!self)
            throw HttpClientError(HttpErrorKind::cancelled, request, QStringLiteral("The client is gone."));
        co_return co_await self->fetch(std::move(request));
    };
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestPtr request)
{
    // The chain and the wire are captured by value: an interceptor may still
    // be waiting when this client goes away.
    const auto interceptors = m_interceptors;
    QNetworkAccessManager *manager = m_manager;
    Clock &clock = m_clock;

    std::optional<HttpResponse> response;
    std::optional<HttpClientError> failure;
    bool settled = false;

    for (const auto &interceptor : interceptors) {
        if (!interceptor->handlesRequests())
            continue;
        InterceptStep step = co_await interceptor->onRequest(request);
        if (step.kind == InterceptStep::Kind::resolve) {
            response = std::move(step.response);
            settled = true;
            break;
        }
        if (step.kind == InterceptStep::Kind::reject) {
            failure = std::move(step.error);
            break;
        }
    }

    if (!response && !failure) {
        // A status the request does not accept is thrown too, so such a reply reaches the error
        // handlers and not the response handlers.
        try {
            response = co_await sendHttpRequest(*manager, clock, request);
        } catch (const HttpClientError &error) {
            failure = error;
        }
    }

    // A response supplied by a request handler skips this phase; the response handlers see only
    // what came from the network.
    if (response && !settled) {
        for (const auto &interceptor : interceptors) {
            if (!interceptor->handlesResponses())
                continue;
            InterceptStep step = co_await interceptor->onResponse(*response);
            if (step.kind == InterceptStep::Kind::resolve) {
                response = std::move(step.response);
                break;
            }
            if (step.kind == InterceptStep::Kind::reject) {
                failure = std::move(step.error);
                response.reset();
                break;
            }
        }
    }

    if (response)
        co_return std::move(*response);

    // This pass starts at the first interceptor whichever one rejected: with A and B in the chain,
    // a rejection by B goes to A's onError before B's own. A replacement error is what the next
    // handler sees.
    for (const auto &interceptor : interceptors) {
        if (!interceptor->handlesErrors())
            continue;
        InterceptStep step = co_await interceptor->onError(*failure);
        if (step.kind == InterceptStep::Kind::resolve)
            co_return std::move(*step.response);
        if (step.error)
            failure = std::move(step.error);
        if (step.kind == InterceptStep::Kind::reject)
            break;
    }
    throw *failure;
}

} // namespace quorvalis
