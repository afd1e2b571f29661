#pragma once

// The HTTP layer every backend call relies on: a request object that all
// attempts of one call share (so interceptors can keep per-call state in
// `extra`), the response with its raw bytes, and the one error type.

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

// Header names compare case-insensitively; order and spelling are kept.
class HttpHeaders
{
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every header of that name (any capitalisation).
    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    bool contains(const QByteArray &name) const;
    std::optional<QByteArray> value(const QByteArray &name) const;
    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Every header of `other` over these ones.
    void merge(const HttpHeaders &other);

private:
    QList<Entry> m_entries;
};

enum class HttpResponseType { json, plainText };

using HttpQuery = QList<QPair<QString, QString>>;

// What a reply body may hold before the attempt is aborted: the body of a
// reply that passes the status check, and the body of one that does not (an
// error body is kept only for reports, so it is cut off, not refused).
inline constexpr qint64 kDefaultMaxBodyBytes = 32 * 1024 * 1024;
inline constexpr qint64 kDefaultMaxErrorBodyBytes = 64 * 1024;

// Lets the safety net abort the attempt that is on the wire and keeps later
// attempts of the same call from starting.
class HttpCallControl
{
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    void setActiveReply(QNetworkReply *reply);

private:
    bool m_cancelled = false;
    QPointer<QNetworkReply> m_activeReply;
};

struct HttpRequest
{
    QByteArray method = "GET";
    // Relative to the base address, or a whole URL.
    QString path;
    QUrl baseUrl;
    HttpQuery query;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    std::chrono::milliseconds connectTimeout { 0 };
    std::chrono::milliseconds sendTimeout { 0 };
    std::chrono::milliseconds receiveTimeout { 0 };
    HttpResponseType responseType = HttpResponseType::json;
    // Which statuses count as success; 200 to 299 when unset.
    std::function<bool(int status)> validateStatus;
    QVariantMap extra;
    std::shared_ptr<HttpCallControl> control = std::make_shared<HttpCallControl>();
    // Downloads: when set, the body of a reply that passes the status check
    // goes here chunk by chunk as it arrives (the response's body stays
    // empty); returning false aborts the call as cancelled. An attempt that
    // fails midway has delivered what arrived, so a caller can resume with
    // "Range: bytes=<received>-".
    std::function<bool(const QByteArray &chunk)> bodySink;
    // Bytes given to the sink so far and this reply's Content-Length (-1
    // when unknown).
    std::function<void(qint64 received, qint64 total)> onProgress;
    // Body caps (see above); a body given to `bodySink` is the sink's to bound.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    qint64 maxErrorBodyBytes = kDefaultMaxErrorBodyBytes;
    // Off for peers that never redirect (the local coach): a redirect reply
    // is then the final answer, so nothing sent can travel on to another host.
    bool followRedirects = true;

    QUrl url() const;
    // The hosts that may receive this request's credentials and identity on
    // a redirect: the base address's host and the host first asked.
    QStringList roleHosts() const;
    bool statusIsSuccess(int status) const;
    // True only for a boolean true in `extra` (not a true-ish text or number).
    bool extraFlag(const QString &key) const;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

struct HttpResponse
{
    int statusCode = 0;
    HttpHeaders headers;
    // The bytes exactly as they arrived (no transparent decompression).
    QByteArray body;
    // The decoded body when the reply was JSON and JSON was asked for.
    std::optional<Json> json;
    // The body was cut at the error-body cap.
    bool bodyTruncated = false;
    HttpRequestPtr request;

    QString text() const { return QString::fromUtf8(body); }
    std::optional<QByteArray> header(const QByteArray &name) const { return headers.value(name); }
    // The decoded body, or the body text read as JSON; nothing when neither.
    std::optional<Json> bodyAsJson() const;
};

enum class HttpErrorKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancelled,
    connectionError,
    unknown,
};

QString httpErrorKindName(HttpErrorKind kind);

// What lies under a failure, as far as the callers tell kinds apart.
struct HttpUnderlyingError
{
    enum class Type { socket, protocol, format, other };
    Type type = Type::other;
    QString message;
};

class HttpClientError : public std::exception
{
public:
    HttpClientError(HttpErrorKind kind, HttpRequestPtr request, QString message,
        std::optional<HttpResponse> response = std::nullopt, std::optional<HttpUnderlyingError> error = std::nullopt);

    HttpErrorKind kind() const { return m_kind; }
    const HttpRequestPtr &request() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    const std::optional<HttpUnderlyingError> &error() const { return m_error; }
    const QString &message() const { return m_message; }
    std::optional<int> statusCode() const;
    bool hasUnderlying(HttpUnderlyingError::Type type) const { return m_error && m_error->type == type; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    HttpErrorKind m_kind;
    HttpRequestPtr m_request;
    QString m_message;
    std::optional<HttpResponse> m_response;
    std::optional<HttpUnderlyingError> m_error;
    QByteArray m_what;
};

} // namespace quorvalis
