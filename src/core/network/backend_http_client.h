#pragma once

// The one wrapper through which the application calls its backend
// services: one per base address, with the default options, the four
// interceptors in their fixed order, a 90-second limit on every get and
// post, and the session token header set by the factory of each role.

#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/network/perf_interceptor.h"

#include <memory>

namespace quorvalis {

// What the composition root wires into every backend client; tests build
// their own.
struct BackendHttpEnvironment
{
    Clock *clock = &Clock::system();
    // True while the application hibernates during a match.
    std::function<bool()> suspended;
    OperationRecorder recordOperation;
    // Uniform reals in [0, 1) for the retry jitter.
    std::function<double()> random;
    std::function<ClientIdentity()> identity = &ClientIdentity::current;
    QNetworkAccessManager *manager = nullptr;

    // The process-wide environment the factories use.
    static BackendHttpEnvironment &process();
};

class BackendHttpClient
{
public:
    static constexpr std::chrono::seconds kDefaultTimeout { 30 };
    static constexpr std::chrono::seconds kSafetyLimit { 90 };

    explicit BackendHttpClient(
        const QString &baseAddress, const BackendHttpEnvironment &environment = BackendHttpEnvironment::process());
    ~BackendHttpClient();

    QCoro::Task<HttpResponse> get(
        const QString &path, const HttpQuery &query = {}, const HttpRequestOptions &options = {});
    // A map or a list goes as JSON.
    QCoro::Task<HttpResponse> post(const QString &path, const Json &body, const HttpQuery &query = {});
    // A text goes as it is (callers also post an empty text).
    QCoro::Task<HttpResponse> post(const QString &path, const QString &body, const HttpQuery &query = {});

    // For other verbs or per-request options on a POST: the same chain, but
    // neither the 90 s limit nor the format-error rewrite.
    HttpClient &client() { return *m_client; }

    // Factories per backend role. Each caps reply bodies by the setting
    // "MAX_RESPONSE_BYTES_<ROLE>" (STATS, BENCHMARK_V2, GOAL_SETTINGS,
    // PUBLIC_CHECK, GOAL_SETTING_SERVICE, LLM, UPDATE_MATCH, LESSONS,
    // BENCHMARK) and error bodies by "MAX_ERROR_BODY_BYTES".
    static std::unique_ptr<BackendHttpClient> statsApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> benchmarkApiV2(const QString &token);
    static std::unique_ptr<BackendHttpClient> goalSettingsApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> publicCheckApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> goalSettingServiceApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> llmApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> updateMatchApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> lessonsApi(const QString &token);
    static std::unique_ptr<BackendHttpClient> benchmarkApi();

private:
    QCoro::Task<HttpResponse> guarded(HttpRequestPtr request);
    static std::unique_ptr<BackendHttpClient> withToken(
        const QString &base, const QByteArray &header, const QString &token, const QString &role, qint64 defaultBytes);
    void applyBodyLimits(const QString &role, qint64 defaultBytes);

    std::unique_ptr<HttpClient> m_client;
    Clock &m_clock;
};

} // namespace quorvalis
