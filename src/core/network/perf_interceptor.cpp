/*
 * Times each attempt: onRequest() stores a start value in the request's extra map, and
 * onResponse() or onError() has record() read it back and pass name, duration and outcome to the
 * recorder.
 */
#include "core/network/perf_interceptor.h"

#include "core/network/normalize_route.h"

namespace quorvalis {

PerfInterceptor::PerfInterceptor(Clock &clock, OperationRecorder recorder)
    : m_clock(clock), m_recorder(std::move(recorder))
{ }

qint64 PerfInterceptor::nowMicros() const
{
    return qint64(m_clock.monotonic().count()) * 1000;
}

QCoro::Task<InterceptStep> PerfInterceptor::onRequest(const HttpRequestPtr &request)
{
    // Overwrites an earlier start, so a retry sharing this request is timed from its own
    // beginning.
    request->extra.insert(QStringLiteral("perf_t0"), nowMicros());
    co_return InterceptStep::next();
}

QCoro::Task<InterceptStep> PerfInterceptor::onResponse(const HttpResponse &response)
{
    // A status the request's check accepted is still a failed attempt here.
    record(response.request, response.statusCode >= 400);
    co_return InterceptStep::next();
}

QCoro::Task<InterceptStep> PerfInterceptor::onError(const HttpClientError &error)
{
    record(error.request(), true);
    co_return InterceptStep::next();
}

QString PerfInterceptor::operationName(const HttpRequest &request)
{
    QString path = request.path;
    if (path.startsWith(u"http://") || path.startsWith(u"https://")) {
        const QUrl url(path);
        path = url.isValid() && !url.path().isEmpty() ? url.path() : QStringLiteral("/");
    }
    return QStringLiteral("http ") + QString::fromLatin1(request.method.toUpper()) + u' ' + normalizeRoute(path);
}

void PerfInterceptor::record(const HttpRequestPtr &request, bool failed) const
{
    if (!request || !m_recorder)
        return;
    const QVariant t0 = request->extra.value(QStringLiteral("perf_t0"));
    // The type must match the qint64 stored by onRequest(); a missing start gives an invalid
    // variant, and nothing is recorded.
    if (t0.typeId() != QMetaType::LongLong)
        return;
    const double milliseconds = double(nowMicros() - t0.toLongLong()) / 1000.0;
    try {
        m_recorder(operationName(*request), milliseconds, failed);
    } catch (...) {
        // Timing never disturbs the call it measures.
    }
}

} // namespace quorvalis
