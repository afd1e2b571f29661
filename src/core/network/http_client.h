#pragma once

// The HTTP client of one base address: default options, the interceptor
// chain and re-issue of a request object through the whole chain.

#include "core/network/http_interceptor.h"
#include "core/network/http_types.h"
#include "core/utils/clock.h"

#include <QObject>
#include <qcorotask.h>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace quorvalis {

struct HttpClientOptions
{
    QUrl baseUrl;
    std::chrono::milliseconds connectTimeout { 0 };
    std::chrono::milliseconds sendTimeout { 0 };
    std::chrono::milliseconds receiveTimeout { 0 };
    HttpHeaders headers;
    HttpResponseType responseType = HttpResponseType::json;
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    qint64 maxErrorBodyBytes = kDefaultMaxErrorBodyBytes;
};

// What a caller may override for one request.
struct HttpRequestOptions
{
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<HttpResponseType> responseType;
    std::function<bool(int status)> validateStatus;
    QVariantMap extra;
    std::function<bool(const QByteArray &chunk)> bodySink;
    std::function<void(qint64 received, qint64 total)> onProgress;
};

class HttpClient : public QObject
{
    Q_OBJECT

public:
    // `manager` defaults to the calling thread's one.
    explicit HttpClient(HttpClientOptions options, Clock &clock = Clock::system(),
        QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~HttpClient() override;

    HttpClientOptions &options() { return m_options; }
    const HttpClientOptions &options() const { return m_options; }
    Clock &clock() const { return m_clock; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);

    // A request with this client's defaults (headers, time-outs, type).
    HttpRequestPtr newRequest(const QByteArray &method, const QString &path, const HttpQuery &query = {},
        std::optional<QByteArray> body = std::nullopt, const HttpRequestOptions &options = {}) const;

    // Runs `request` through the chain and the wire. Throws HttpClientError.
    QCoro::Task<HttpResponse> fetch(HttpRequestPtr request);

    QCoro::Task<HttpResponse> get(
        const QString &path, const HttpQuery &query = {}, const HttpRequestOptions &options = {});
    QCoro::Task<HttpResponse> post(const QString &path, std::optional<QByteArray> body, const HttpQuery &query = {},
        const HttpRequestOptions &options = {});

    // Re-issue through this client; after the client is gone the call fails
    // as cancelled instead of touching freed state.
    HttpRefetch refetcher();

private:
    HttpClientOptions m_options;
    Clock &m_clock;
    QNetworkAccessManager *m_manager;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};

} // namespace quorvalis
