#pragma once

#include "core/network/http_interceptor.h"
#include "core/utils/clock.h"

#include <functional>

namespace quorvalis {

// Where attempt timings go (the performance monitor's recordOperation):
// operation name, duration in milliseconds, failed.
using OperationRecorder = std::function<void(const QString &name, double milliseconds, bool failed)>;

// Times every attempt ("http GET /player/:id") into the performance monitor.
class PerfInterceptor final : public HttpInterceptor
{
public:
    PerfInterceptor(Clock &clock, OperationRecorder recorder);

    bool handlesRequests() const override { return true; }
    bool handlesResponses() const override { return true; }
    bool handlesErrors() const override { return true; }

    QCoro::Task<InterceptStep> onRequest(const HttpRequestPtr &request) override;
    QCoro::Task<InterceptStep> onResponse(const HttpResponse &response) override;
    QCoro::Task<InterceptStep> onError(const HttpClientError &error) override;

    // "http <METHOD> <normalised path>"; a whole URL contributes its path.
    static QString operationName(const HttpRequest &request);

private:
    void record(const HttpRequestPtr &request, bool failed) const;
    qint64 nowMicros() const;

    Clock &m_clock;
    OperationRecorder m_recorder;
};

} // namespace quorvalis
