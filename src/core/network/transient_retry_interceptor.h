#pragma once

#include "core/network/http_interceptor.h"
#include "core/utils/clock.h"

#include <array>

namespace quorvalis {

// Retries idempotent requests after passing failures (a dropped connection,
// a 502, 503 or 504) with growing, jittered waits inside a 30-second budget,
// and never while the application hibernates.
class TransientRetryInterceptor final : public HttpInterceptor
{
public:
    static constexpr std::array<std::chrono::milliseconds, 3> kDelays { std::chrono::seconds(1),
        std::chrono::seconds(3), std::chrono::seconds(7) };
    static constexpr std::chrono::seconds kBudget { 30 };

    struct Dependencies
    {
        HttpSleep sleep;
        HttpRefetch retry;
        std::function<bool()> suspended;
        // Uniform reals in [0, 1).
        std::function<double()> random;
        Clock *clock = nullptr;
    };

    explicit TransientRetryInterceptor(Dependencies dependencies);

    bool handlesRequests() const override { return true; }
    bool handlesErrors() const override { return true; }
    QCoro::Task<InterceptStep> onRequest(const HttpRequestPtr &request) override;
    QCoro::Task<InterceptStep> onError(const HttpClientError &error) override;

    static bool isRetryable(const HttpClientError &error);
    // The server's advice in "retry-after": whole seconds or an HTTP date.
    static std::optional<std::chrono::milliseconds> retryAfter(
        const std::optional<HttpResponse> &response, const QDateTime &nowUtc);

private:
    bool isSuspended() const;
    qint64 nowMicros() const;

    Dependencies m_deps;
};

} // namespace quorvalis
