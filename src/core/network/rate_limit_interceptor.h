#pragma once

#include "core/network/http_interceptor.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcRateLimit)

// Waits and retries when the server answers 429, up to three times per call.
class RateLimitInterceptor final : public HttpInterceptor
{
public:
    static constexpr int kRetryLimit = 3;
    static constexpr std::chrono::seconds kMaxBackoff { 60 };

    // `maxRetries` only appears in the log line; the limit is kRetryLimit.
    RateLimitInterceptor(int maxRetries, HttpSleep sleep, HttpRefetch retry);

    bool handlesErrors() const override { return true; }
    QCoro::Task<InterceptStep> onError(const HttpClientError &error) override;

    // The wait before retry number n+1 of a 429 reply.
    static std::chrono::milliseconds backoff(const HttpResponse &response, int n);

private:
    int m_maxRetries;
    HttpSleep m_sleep;
    HttpRefetch m_retry;
};

} // namespace quorvalis
