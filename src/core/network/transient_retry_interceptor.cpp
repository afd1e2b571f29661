/*
 * Sends a failed GET or HEAD again when the failure looks passing. onRequest stamps the start
 * time, and onError filters by failure, opt-out flag, retry count and suspension, then picks a
 * wait, checks it against the budget, sleeps and refetches. The start time and the count live in
 * the request's extra map, so the interceptor holds no state per request. A refusal hands the
 * error on with next().
 */
#include "core/network/transient_retry_interceptor.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

std::optional<QDateTime> parseHttpDate(const QString &text)
{
    // RFC 7231 IMF-fixdate, then the two obsolete forms.
    static const QLocale c = QLocale::c();
    for (const QString &format : { QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
             QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'"), QStringLiteral("ddd MMM d HH:mm:ss yyyy") }) {
        QDateTime parsed = c.toDateTime(text, format);
        if (parsed.isValid()) {
            // The formats match "GMT" as plain text, so the parsed value carries local time.
            // Setting the spec relabels the same clock reading as UTC, where toUTC() would shift
            // it.
            parsed.setTimeSpec(Qt::UTC);
            return parsed;
        }
    }
    return std::nullopt;
}

} // namespace

TransientRetryInterceptor::TransientRetryInterceptor(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    Q_ASSERT(m_deps.clock && m_deps.sleep && m_deps.retry);
}

qint64 TransientRetryInterceptor::nowMicros() const
{
    return qint64(m_deps.clock->monotonic().count()) * 1000;
}

bool TransientRetryInterceptor::isSuspended() const
{
    if (!m_deps.suspended)
        return false;
    // A missing callback, or one that throws, counts as not suspended, so it cannot block retries.
    try {
        return m_deps.suspended();
    } catch (...) {
        return false;
    }
}

bool TransientRetryInterceptor::isRetryable(const HttpClientError &error)
{
    const QByteArray method = error.request() ? error.request()->method.toUpper() : QByteArray();
    if (method != "GET" && method != "HEAD")
        return false;
    switch (error.kind()) {
    case HttpErrorKind::badResponse: {
        // A response error without a status becomes 0 and is not retried.
        const int status = error.statusCode().value_or(0);
        return status == 502 || status == 503 || status == 504;
    }
    case HttpErrorKind::connectionError:
        return true;
    case HttpErrorKind::unknown:
        return error.hasUnderlying(HttpUnderlyingError::Type::socket)
            || error.hasUnderlying(HttpUnderlyingError::Type::protocol);
    default:
        return false;
    }
}

std::optional<std::chrono::milliseconds> TransientRetryInterceptor::retryAfter(
    const std::optional<HttpResponse> &response, const QDateTime &nowUtc)
{
    if (!response)
        return std::nullopt;
    const auto header = response->header("retry-after");
    if (!header)
        return std::nullopt;
    const QString text = QString::fromLatin1(header->trimmed());
    if (text.isEmpty())
        return std::nullopt;
    // Both forms are bounded by kMaxAdviceSeconds, so the wait in
    // microseconds and its sum with the elapsed time cannot overflow.
    if (const auto seconds = parseWholeSeconds(text))
        return *seconds >= 0 ? std::optional(std::chrono::milliseconds(*seconds * 1000)) : std::nullopt;
    // A date already past gives a wait of zero. Text that is neither form gives no advice, and
    // onError falls back to its own delays.
    if (const auto date = parseHttpDate(text))
        return std::chrono::milliseconds(std::clamp<qint64>(nowUtc.msecsTo(*date), 0, kMaxAdviceSeconds * 1000));
    return std::nullopt;
}

QCoro::Task<InterceptStep> TransientRetryInterceptor::onRequest(const HttpRequestPtr &request)
{
    // A request that passes through again keeps its first stamp, so the budget spans all its
    // attempts.
    if (!request->extra.contains(QStringLiteral("transient_retry_t0")))
        request->extra.insert(QStringLiteral("transient_retry_t0"), nowMicros());
    co_return InterceptStep::next();
}

QCoro::Task<InterceptStep> TransientRetryInterceptor::onError(const HttpClientError &error)
{
    const HttpRequestPtr request = error.request();
    // isRetryable() is false for an error without a request, so it must run before the request is
    // dereferenced.
    if (!isRetryable(error) || request->extraFlag(QStringLiteral("no_transient_retry")))
        co_return InterceptStep::next();
    const int n = request->extra.value(QStringLiteral("transient_retry_count"), 0).toInt();
    // n also indexes kDelays below, so this check keeps the index in range.
    if (n >= int(kDelays.size()))
        co_return InterceptStep::next();
    if (isSuspended())
        co_return InterceptStep::next();

    std::chrono::microseconds wait;
    if (const auto advice = retryAfter(error.response(), m_deps.clock->now().toUTC())) {
        wait = *advice;
    } else {
        const double r = std::clamp(m_deps.random ? m_deps.random() : 0.5, 0.0, 1.0);
        // The factor runs from 0.8 to 1.2: the 3 s delay becomes 2.4 s at r = 0 and 3.6 s at r =
        // 1. Without a random source, r = 0.5 gives the exact delay.
        const double micros = double(std::chrono::microseconds(kDelays[n]).count()) * (0.8 + 0.4 * r);
        wait = std::chrono::microseconds(qint64(std::llround(micros)));
    }
    const qint64 elapsed = nowMicros() - request->extra.value(QStringLiteral("transient_retry_t0"), 0).toLongLong();
    // Checked before sleeping, so no time is spent on a wait that would end past the budget. With
    // 25 s elapsed, a 5 s wait still passes and a 6 s wait does not.
    if (elapsed + wait.count() > std::chrono::microseconds(kBudget).count())
        co_return InterceptStep::next();

    co_await m_deps.sleep(std::chrono::ceil<std::chrono::milliseconds>(wait));
    // Suspension may have begun during the sleep.
    if (isSuspended())
        co_return InterceptStep::next();
    // Raised before the refetch, so a failure of this same request that reaches onError again sees
    // the new count.
    request->extra.insert(QStringLiteral("transient_retry_count"), n + 1);
    try {
        co_return InterceptStep::resolve(co_await m_deps.retry(request));
    } catch (const HttpClientError &retryError) {
        // The newer failure replaces the original one for whoever handles it next.
        co_return InterceptStep::next(retryError);
    }
}

} // namespace quorvalis
