#pragma once

#include "core/network/http_types.h"

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

// How a handler ends: pass on to the next interceptor (optionally with a
// replacement error), resolve the call with a response, or reject it.
struct InterceptStep
{
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<HttpResponse> response;
    std::optional<HttpClientError> error;

    static InterceptStep next() { return {}; }
    static InterceptStep next(HttpClientError error) { return { Kind::next, std::nullopt, std::move(error) }; }
    static InterceptStep resolve(HttpResponse response) { return { Kind::resolve, std::move(response), std::nullopt }; }
    static InterceptStep reject(HttpClientError error) { return { Kind::reject, std::nullopt, std::move(error) }; }
};

// One link of the chain. Interceptors run in the order they were added, for
// requests, responses and errors alike. A handler left as it is passes on;
// the flags let the chain skip handlers that are not overridden.
class HttpInterceptor
{
public:
    virtual ~HttpInterceptor() = default;

    virtual bool handlesRequests() const { return false; }
    virtual bool handlesResponses() const { return false; }
    virtual bool handlesErrors() const { return false; }

    virtual QCoro::Task<InterceptStep> onRequest(const HttpRequestPtr &request);
    virtual QCoro::Task<InterceptStep> onResponse(const HttpResponse &response);
    virtual QCoro::Task<InterceptStep> onError(const HttpClientError &error);
};

// A delay in whole seconds as a server writes it ("retry-after", a body
// field): optional sign, decimal digits, surrounding blanks. A number too
// large for the clock saturates at kMaxAdviceSeconds (so huge advice stays
// huge instead of wrapping round to an instant retry); anything else gives
// nothing.
inline constexpr qint64 kMaxAdviceSeconds = 1'000'000'000'000;
std::optional<qint64> parseWholeSeconds(QStringView text);

// Re-issues a request object through the whole chain of its client.
using HttpRefetch = std::function<QCoro::Task<HttpResponse>(HttpRequestPtr request)>;
// An asynchronous wait of a duration (a Clock's sleep in production).
using HttpSleep = std::function<QCoro::Task<>(std::chrono::milliseconds delay)>;

} // namespace quorvalis
