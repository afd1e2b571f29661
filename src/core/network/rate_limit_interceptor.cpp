/*
 * Answers a 429 reply by waiting and then sending the same request again; other errors go on to
 * the next step. onError first sorts out the replies that must not be retried, takes the wait from
 * backoff, sleeps, raises the counter in the request's extra map and retries through m_retry.
 * Because the counter travels with the request, the interceptor keeps no state per call.
 */
#include "core/network/rate_limit_interceptor.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcRateLimit, "quorvalis.network.ratelimit")

namespace {

std::optional<qint64> positiveWholeSeconds(const Json &value)
{
    std::optional<qint64> seconds;
    // Unsigned is tested first because is_number_integer is also true for unsigned values, and a
    // huge one read as qint64 would turn negative. The cut to kMaxAdviceSeconds comes before the
    // cast for the same reason.
    if (value.is_number_unsigned())
        seconds = qint64(std::min<quint64>(value.get<quint64>(), quint64(kMaxAdviceSeconds)));
    else if (value.is_number_integer())
        seconds = value.get<qint64>();
    else if (value.is_number_float()) {
        // Cut to the whole part without leaving the range of the clock.
        const double real = value.get<double>();
        if (std::isfinite(real))
            seconds = qint64(std::clamp(real, -double(kMaxAdviceSeconds), double(kMaxAdviceSeconds)));
    } else if (value.is_string())
        seconds = parseWholeSeconds(QString::fromStdString(value.get<std::string>()));
    // Tested after the cut to whole seconds, so 2.7 gives 2 while 0.9 becomes 0 and counts as no
    // advice.
    if (seconds && *seconds > 0)
        return seconds;
    return std::nullopt;
}

std::chrono::milliseconds capped(qint64 seconds)
{
    // Capped while still in seconds, so the change to milliseconds cannot overflow: 120 gives
    // 60000 ms.
    return std::chrono::seconds(std::min<qint64>(seconds, RateLimitInterceptor::kMaxBackoff.count()));
}

} // namespace

RateLimitInterceptor::RateLimitInterceptor(int maxRetries, HttpSleep sleep, HttpRefetch retry)
    : m_maxRetries(maxRetries), m_sleep(std::move(sleep)), m_retry(std::move(retry))
{ }

std::chrono::milliseconds RateLimitInterceptor::backoff(const HttpResponse &response, int n)
{
    if (const auto header = response.header("retry-after")) {
        const auto seconds = parseWholeSeconds(QString::fromLatin1(*header));
        if (seconds && *seconds > 0)
            return capped(*seconds);
    }
    if (const auto body = response.bodyAsJson(); body && body->is_object()) {
        if (const auto seconds = positiveWholeSeconds(jsonAt(*body, "retry_after_seconds")))
            return capped(*seconds);
    }
    // Without usable advice the wait doubles: n = 0, 1, 2 gives 1, 2 and 4 seconds. The clamp
    // keeps the shift defined for a negative or large n.
    return std::chrono::seconds(qint64(1) << std::clamp(n, 0, 30));
}

QCoro::Task<InterceptStep> RateLimitInterceptor::onError(const HttpClientError &error)
{
    if (!error.response() || error.response()->statusCode != 429)
        co_return InterceptStep::next();
    const auto body = error.response()->bodyAsJson();
    if (body && body->is_object() && asString(jsonAt(*body, "status")) == QStringLiteral("limit_reached"))
        co_return InterceptStep::next();
    const HttpRequestPtr request = error.request();
    if (request->extraFlag(QStringLiteral("no_retry_on_429")))
        co_return InterceptStep::next();

    const int n = request->extra.value(QStringLiteral("rate_limit_retry_count"), 0).toInt();
    if (n >= kRetryLimit) {
        qCDebug(lcRateLimit).noquote() << QStringLiteral(
            "[RateLimit] giving up on %1 after %2 attempts — letting 429 propagate")
                                              .arg(request->path)
                                              .arg(n + 1);
        co_return InterceptStep::next();
    }
    const auto wait = backoff(*error.response(), n);
    qCDebug(lcRateLimit).noquote() << QStringLiteral("[RateLimit] 429 on %1 (attempt %2/%3) — backing off %4ms")
                                          .arg(request->path)
                                          .arg(n + 1)
                                          .arg(m_maxRetries)
                                          .arg(wait.count());
    co_await m_sleep(wait);
    // Raised before the retry, so a further 429 on this request object finds the new count and the
    // limit can take hold.
    request->extra.insert(QStringLiteral("rate_limit_retry_count"), n + 1);
    try {
        co_return InterceptStep::resolve(co_await m_retry(request));
    } catch (const HttpClientError &retryError) {
        // The retry's own error replaces the first one for the steps that follow.
        co_return InterceptStep::next(retryError);
    }
}

} // namespace quorvalis
