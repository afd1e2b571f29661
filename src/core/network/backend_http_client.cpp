/*
 * Builds one HTTP client per backend role and runs its get and post calls under an overall time
 * limit. A factory picks the base address and body cap, and where the role needs one, the token
 * header. Each call then becomes a request that guarded() awaits, turning a timeout or a header
 * format failure into an HttpClientError. The clock of the environment must outlive the client,
 * which keeps a reference to it.
 */
#include "core/network/backend_http_client.h"

#include "core/config/app_config.h"
#include "core/network/rate_limit_interceptor.h"
#include "core/network/transient_retry_interceptor.h"
#include "core/utils/with_timeout.h"

#include <QRandomGenerator>

namespace quorvalis {

namespace {

// Gives the errors built in guarded() a fresh request that names the path, without copying the
// headers or body of the real one.
HttpRequestPtr pathOnly(const QString &path)
{
    auto request = std::make_shared<HttpRequest>();
    request->path = path;
    return request;
}

// A byte count from configuration; a missing, unreadable or non-positive
// value gives the default.
qint64 configuredBytes(const QString &name, qint64 fallback)
{
    // A missing setting becomes an empty text, which toLongLong() rejects through `ok`. "-5"
    // parses but fails the test for a positive value, while " 4096 " is trimmed and gives 4096.
    bool ok = false;
    const qint64 value = AppConfig::resolveEnv(name).value_or(QString()).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

void BackendHttpClient::applyBodyLimits(const QString &role, qint64 defaultBytes)
{
    HttpClientOptions &options = m_client->options();
    options.maxBodyBytes = configuredBytes(QStringLiteral("MAX_RESPONSE_BYTES_") + role, defaultBytes);
    options.maxErrorBodyBytes = configuredBytes(QStringLiteral("MAX_ERROR_BODY_BYTES"), kDefaultMaxErrorBodyBytes);
}

BackendHttpEnvironment &BackendHttpEnvironment::process()
{
    // Clients copy the clock pointer, manager and callbacks when they are built, so a later change
    // to this object reaches only clients created afterwards.
    static BackendHttpEnvironment environment;
    return environment;
}

BackendHttpClient::BackendHttpClient(const QString &baseAddress, const BackendHttpEnvironment &environment)
    : m_clock(*environment.clock)
{
    HttpClientOptions options;
    options.baseUrl = QUrl(baseAddress);
    options.connectTimeout = kDefaultTimeout;
    options.receiveTimeout = kDefaultTimeout;
    options.sendTimeout = kDefaultTimeout;
    options.headers = { { "Content-Type", "application/json" }, { "Accept", "application/json" } };
    options.responseType = HttpResponseType::json;
    m_client = std::make_unique<HttpClient>(std::move(options), m_clock, environment.manager);

    // The sleep closure captures the clock pointer, not the environment, so the environment object
    // itself need not outlive the constructor.
    Clock *clock = environment.clock;
    HttpSleep sleep = [clock](std::chrono::milliseconds delay) { return clock->sleep(delay); };
    const HttpRefetch retry = m_client->refetcher();
    auto random = environment.random;
    // Without a given source the client makes its own generator. The shared pointer lets copies of
    // the function draw from one sequence; a generator held by value would be duplicated with each
    // copy and repeat its numbers.
    if (!random)
        random = [generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded())] {
            return generator->generateDouble();
        };

    m_client->addInterceptor(std::make_shared<ClientIdentityInterceptor>(environment.identity));
    m_client->addInterceptor(std::make_shared<PerfInterceptor>(*clock, environment.recordOperation));
    m_client->addInterceptor(std::make_shared<RateLimitInterceptor>(RateLimitInterceptor::kRetryLimit, sleep, retry));
    m_client->addInterceptor(std::make_shared<TransientRetryInterceptor>(
        TransientRetryInterceptor::Dependencies { sleep, retry, environment.suspended, random, clock }));
}

BackendHttpClient::~BackendHttpClient() = default;

QCoro::Task<HttpResponse> BackendHttpClient::get(
    const QString &path, const HttpQuery &query, const HttpRequestOptions &options)
{
    return guarded(m_client->newRequest("GET", path, query, std::nullopt, options));
}

QCoro::Task<HttpResponse> BackendHttpClient::post(const QString &path, const Json &body, const HttpQuery &query)
{
    return guarded(m_client->newRequest("POST", path, query, toCompactJson(body)));
}

QCoro::Task<HttpResponse> BackendHttpClient::post(const QString &path, const QString &body, const HttpQuery &query)
{
    // An empty text gives an empty byte array, which differs from the std::nullopt that get()
    // passes for no body.
    return guarded(m_client->newRequest("POST", path, query, body.toUtf8()));
}

QCoro::Task<HttpResponse> BackendHttpClient::guarded(HttpRequestPtr request)
{
    // Taken before the await, so that the errors below name the path as it was asked for, whatever
    // happens to the request during the fetch.
    const QString path = request->path;
    const std::shared_ptr<HttpCallControl> control = request->control;
    std::optional<HttpResponse> response;
    try {
        response = co_await withTimeout(m_client->fetch(request), kSafetyLimit, m_clock);
    } catch (const HttpClientError &error) {
        // Only a format failure is rewritten, as a connection error that keeps the underlying
        // error and appends its message. Other client errors are rethrown unchanged.
        if (!error.hasUnderlying(HttpUnderlyingError::Type::format))
            throw;
        throw HttpClientError(HttpErrorKind::connectionError, pathOnly(path),
            QStringLiteral("HTTP header parsing failed (non-UTF-8 bytes in GCP response headers): ")
                + error.error()->message,
            std::nullopt, error.error());
    }
    // No value means that the limit ran out before the fetch finished.
    if (!response) {
        // The call's outcome is dropped; the attempt on the wire is aborted
        // as well so that no socket outlives the call.
        control->cancel();
        throw HttpClientError(
            HttpErrorKind::receiveTimeout, pathOnly(path), QStringLiteral("Request timed out (safety net)"));
    }
    co_return std::move(*response);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::withToken(
    const QString &base, const QByteArray &header, const QString &token, const QString &role, qint64 defaultBytes)
{
    auto client = std::make_unique<BackendHttpClient>(base);
    // The token becomes a default header of this one client. It is read once, so a client made
    // before a token change goes on with the old token unless its options are changed.
    client->client().options().headers.set(header, token.toUtf8());
    client->applyBodyLimits(role, defaultBytes);
    return client;
}

// Body caps per role: the statistics, benchmark and game-meta documents are
// the large ones.
std::unique_ptr<BackendHttpClient> BackendHttpClient::statsApi(const QString &token)
{
    return withToken(AppConfig::statsApiBaseUrl(), "X-API-Key", token, QStringLiteral("STATS"), 32 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::benchmarkApiV2(const QString &token)
{
    // Uses the same server as statsApi() but a longer base address, and has its own cap setting.
    // The default is 32 * 1,048,576 = 33,554,432 bytes.
    return withToken(AppConfig::statsApiBaseUrl() + QStringLiteral("/v1/benchmark"), "X-API-Key", token,
        QStringLiteral("BENCHMARK_V2"), 32 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::goalSettingsApi(const QString &token)
{
    return withToken(AppConfig::cloudFunctionsBaseUrl() + QStringLiteral("/dota2-meta-dev"), "X-API-Key", token,
        QStringLiteral("GOAL_SETTINGS"), 16 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::publicCheckApi(const QString &token)
{
    // Shares its base with goalSettingsApi(), without the added path, and has the smallest default
    // cap of the factories.
    return withToken(AppConfig::cloudFunctionsBaseUrl(), "X-API-Key", token, QStringLiteral("PUBLIC_CHECK"), 1 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::goalSettingServiceApi(const QString &token)
{
    return withToken(
        AppConfig::goalSettingBaseUrl(), "X-API-Key", token, QStringLiteral("GOAL_SETTING_SERVICE"), 8 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::llmApi(const QString &token)
{
    return withToken(AppConfig::sessionSummaryBaseUrl(), "X-API-Key", token, QStringLiteral("LLM"), 8 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::updateMatchApi(const QString &token)
{
    // HTTP compares header names without regard to case, so this spelling names the same header as
    // in the other factories.
    return withToken(AppConfig::mainApiBaseUrl(), "X-API-KEY", token, QStringLiteral("UPDATE_MATCH"), 8 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::lessonsApi(const QString &token)
{
    return withToken(AppConfig::lessonsBaseUrl(), "X-API-Key", token, QStringLiteral("LESSONS"), 8 * kMiB);
}

std::unique_ptr<BackendHttpClient> BackendHttpClient::benchmarkApi()
{
    // This role sends no token and so does not go through withToken(); the body limits have to be
    // applied here instead.
    auto client = std::make_unique<BackendHttpClient>(
        AppConfig::benchmarkStorageBaseUrl() + QStringLiteral("/benchmarks/hero_specific/current_week"));
    client->applyBodyLimits(QStringLiteral("BENCHMARK"), 32 * kMiB);
    return client;
}

} // namespace quorvalis
