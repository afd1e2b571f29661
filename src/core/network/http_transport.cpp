#include "core/network/http_transport.h"

#include "core/network/http_response_path.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>
#include <qcoronetworkreply.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quorvalis {

namespace {

enum class AbortReason { none, connectTimeout, sendTimeout, receiveTimeout, cancelled };

// The three timers of one attempt. Timers are stopped and released with
// deleteLater: a timer may fire, abort the reply and so resume the awaiting
// coroutine from inside its own timeout signal.
class AttemptTimers
{
public:
    AttemptTimers(Clock &clock, QNetworkReply *reply, const HttpRequest &request)
        : m_reply(reply)
        , m_connect(make(clock, AbortReason::connectTimeout))
        , m_send(make(clock, AbortReason::sendTimeout))
        , m_receive(make(clock, AbortReason::receiveTimeout))
        , m_connectLimit(request.connectTimeout)
        , m_sendLimit(request.sendTimeout)
        , m_receiveLimit(request.receiveTimeout)
    {
        arm(m_connect, m_connectLimit);
    }
    ~AttemptTimers()
    {
        for (ClockTimer *timer : { m_connect, m_send, m_receive }) {
            timer->stop();
            timer->deleteLater();
        }
    }
    AttemptTimers(const AttemptTimers &) = delete;
    AttemptTimers &operator=(const AttemptTimers &) = delete;

    AbortReason reason() const { return m_reason; }

    // The connection carries bytes: the connect limit is met; the body now
    // has its send limit.
    void onUploading()
    {
        if (m_connected)
            return;
        m_connected = true;
        m_connect->stop();
        arm(m_send, m_sendLimit);
    }
    // The request is out: from now on the server must answer within the
    // receive limit, and keep answering (a stalled body trips it too).
    void onReceiving()
    {
        m_connected = true;
        m_connect->stop();
        m_send->stop();
        arm(m_receive, m_receiveLimit);
    }

private:
    ClockTimer *make(Clock &clock, AbortReason reason)
    {
        ClockTimer *timer = clock.createTimer().release();
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, m_reply, [this, reason] {
            if (m_reason != AbortReason::none)
                return;
            m_reason = reason;
            m_reply->abort();
        });
        return timer;
    }
    static void arm(ClockTimer *timer, std::chrono::milliseconds limit)
    {
        if (limit.count() > 0)
            timer->start(limit);
        else
            timer->stop();
    }

    QNetworkReply *m_reply;
    ClockTimer *m_connect;
    ClockTimer *m_send;
    ClockTimer *m_receive;
    std::chrono::milliseconds m_connectLimit;
    std::chrono::milliseconds m_sendLimit;
    std::chrono::milliseconds m_receiveLimit;
    AbortReason m_reason = AbortReason::none;
    bool m_connected = false;
};

bool isValidUtf8(const QByteArray &bytes)
{
    // Invalid sequences decode to U+FFFD and so do not survive the trip back.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString timeoutMessage(AbortReason reason, const HttpRequest &request)
{
    switch (reason) {
    case AbortReason::connectTimeout:
        return QStringLiteral("The request connection took longer than %1 ms and it was aborted.")
            .arg(request.connectTimeout.count());
    case AbortReason::sendTimeout:
        return QStringLiteral("The request took longer than %1 ms to send data. It was aborted.")
            .arg(request.sendTimeout.count());
    case AbortReason::receiveTimeout:
        return QStringLiteral("The request took longer than %1 ms to receive data. It was aborted.")
            .arg(request.receiveTimeout.count());
    default:
        return QStringLiteral("The request was cancelled.");
    }
}

HttpErrorKind kindOf(AbortReason reason)
{
    switch (reason) {
    case AbortReason::connectTimeout:
        return HttpErrorKind::connectTimeout;
    case AbortReason::sendTimeout:
        return HttpErrorKind::sendTimeout;
    case AbortReason::receiveTimeout:
        return HttpErrorKind::receiveTimeout;
    default:
        return HttpErrorKind::cancelled;
    }
}

// QNetworkReply's codes 1-199 are transport and proxy failures, 300-399
// protocol failures; 200-299 and 400-499 only mirror an HTTP status, which
// the status check judges instead.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

bool isProtocolError(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError;
}

HttpClientError transportError(QNetworkReply *reply, const HttpRequestPtr &request, bool headersArrived)
{
    const QString message = reply->errorString();
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        return { HttpErrorKind::badCertificate, request, message, std::nullopt,
            HttpUnderlyingError { HttpUnderlyingError::Type::other, message } };
    case QNetworkReply::OperationCanceledError:
        return { HttpErrorKind::cancelled, request, message };
    case QNetworkReply::TimeoutError:
        return { HttpErrorKind::receiveTimeout, request, message };
    default:
        break;
    }
    const HttpUnderlyingError socket { HttpUnderlyingError::Type::socket, message };
    // A connection lost after the reply began is a socket failure while
    // reading, not a failure to connect.
    if (headersArrived)
        return { HttpErrorKind::unknown, request, message, std::nullopt, socket };
    return { HttpErrorKind::connectionError, request, message, std::nullopt, socket };
}

} // namespace

QNetworkAccessManager &threadNetworkManager()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *manager = new QNetworkAccessManager;
        // Every request follows its redirects by hand (http_response_path).
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        manager->setTransferTimeout(0); // the attempt timers own every limit
        managers.setLocalData(manager);
    }
    return *managers.localData();
}

namespace {

// What one hop on the wire ended with, before it is judged.
struct Hop
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    bool truncated = false;
};

QCoro::Task<Hop> sendHop(QNetworkAccessManager &manager, Clock &clock, const HttpRequestPtr &request, const QUrl &url,
    const QByteArray &method, const HttpHeaders &headers, const std::optional<QByteArray> &body)
{
    const QNetworkRequest wire = wireRequest(url, headers);
    QNetworkReply *reply
        = body ? manager.sendCustomRequest(wire, method, *body) : manager.sendCustomRequest(wire, method);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    if (request->control)
        request->control->setActiveReply(reply);

    bool headersArrived = false;
    bool streaming = false;
    bool sinkRefused = false;
    std::optional<QString> framingProblem;
    bool tooLarge = false;
    bool truncated = false;
    qint64 cap = request->maxBodyBytes;
    QByteArray buffer;
    qint64 received = 0;
    // Bytes are taken as they arrive, so a cap holds however much the server
    // sends; progress is counted here too, since QNAM throttles its own
    // progress signal and stays silent when a transfer stalls after a burst.
    const auto take = [&] {
        if (sinkRefused || tooLarge || truncated || framingProblem || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (!streaming) {
            if (cap > 0 && buffer.size() + chunk.size() > cap) {
                buffer += chunk.left(cap - buffer.size());
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // A body that would be used is refused; an error body is only
                // kept for the report, so it is cut off.
                if (request->statusIsSuccess(status))
                    tooLarge = true;
                else
                    truncated = true;
                reply->abort();
                return;
            }
            buffer += chunk;
            return;
        }
        if (!request->bodySink(chunk)) {
            sinkRefused = true;
            reply->abort();
            return;
        }
        received += chunk.size();
        if (request->onProgress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            request->onProgress(received, length.isValid() ? length.toLongLong() : -1);
        }
    };
    AttemptTimers timers(clock, reply, *request);
    {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&timers](qint64 sent, qint64) {
            if (sent > 0)
                timers.onUploading();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, reply, [&timers] { timers.onReceiving(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
            headersArrived = true;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const bool success = status.isValid() && request->statusIsSuccess(status.toInt());
            streaming = request->bodySink && success;
            cap = success ? request->maxBodyBytes : request->maxErrorBodyBytes;
            timers.onReceiving();
            framingProblem = contentLengthProblem(*reply);
            if (framingProblem) {
                reply->abort();
                return;
            }
            // A body announced beyond the cap is refused before it is read.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (success && !streaming && cap > 0 && length.isValid() && length.toLongLong() > cap) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            timers.onReceiving();
            take();
        });

        if (!reply->isFinished()) {
            auto awaitable = qCoro(reply);
            co_await awaitable.waitForFinished(std::chrono::milliseconds(-1));
        }
        take();

        const AbortReason reason = timers.reason();
        if (reason != AbortReason::none)
            throw HttpClientError(kindOf(reason), request, timeoutMessage(reason, *request));
        if (sinkRefused)
            throw HttpClientError(HttpErrorKind::cancelled, request, QStringLiteral("The body sink refused the data."));
    }
    if (request->control && request->control->isCancelled())
        throw HttpClientError(HttpErrorKind::cancelled, request, QStringLiteral("The request was cancelled."));
    if (framingProblem || tooLarge) {
        const QString detail = framingProblem
            ? QStringLiteral("FormatException: ") + *framingProblem
            : QStringLiteral("FormatException: the reply body exceeds %1 bytes").arg(request->maxBodyBytes);
        throw HttpClientError(HttpErrorKind::unknown, request, detail, std::nullopt,
            HttpUnderlyingError { HttpUnderlyingError::Type::format, detail });
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!truncated) {
        if (isTransportError(error) || (error != QNetworkReply::NoError && !statusAttribute.isValid()))
            throw transportError(reply, request, headersArrived && statusAttribute.isValid());
        // Qt reports an HTTP 400 as ProtocolInvalidOperationError; that is a
        // status for the status check, not a protocol failure.
        const bool status400 = error == QNetworkReply::ProtocolInvalidOperationError && statusAttribute.toInt() == 400;
        if (isProtocolError(error) && !status400) {
            throw HttpClientError(HttpErrorKind::unknown, request, reply->errorString(), std::nullopt,
                HttpUnderlyingError { HttpUnderlyingError::Type::protocol, reply->errorString() });
        }
    }

    Hop hop;
    hop.status = statusAttribute.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        if (!isValidUtf8(name) || !isValidUtf8(value)) {
            const QString detail = QStringLiteral("FormatException: Invalid UTF-8 byte in the reply header ")
                + QString::fromLatin1(name);
            throw HttpClientError(HttpErrorKind::unknown, request, detail, std::nullopt,
                HttpUnderlyingError { HttpUnderlyingError::Type::format, detail });
        }
        hop.headers.set(name, value);
    }
    hop.body = std::move(buffer);
    hop.truncated = truncated;
    co_return hop;
}

// A body above this decodes on a worker: decoded here, a reply of a few
// megabytes would hold every frame of the UI for its whole decode.
constexpr qsizetype kWorkerDecodeBytes = 256 * 1024;

struct DecodedBody
{
    std::optional<Json> json;
    QString reason;
};

bool isBlank(const QByteArray &body)
{
    return std::all_of(body.cbegin(), body.cend(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// The worker owns its copy of the bytes and its result, so nothing it
// touches goes away with the caller; the result is handed back on the
// awaiting thread's event loop.
QCoro::Task<DecodedBody> decodeBody(QByteArray body)
{
    if (body.size() <= kWorkerDecodeBytes) {
        DecodedBody decoded;
        decoded.json = parseJson(body, &decoded.reason);
        co_return decoded;
    }
    // Shared, because an awaited future hands its result over by copy.
    QFuture<std::shared_ptr<DecodedBody>> decoding = QtConcurrent::run([body] {
        auto decoded = std::make_shared<DecodedBody>();
        decoded->json = parseLargeJson(body, &decoded->reason);
        return decoded;
    });
    const std::shared_ptr<DecodedBody> decoded = co_await decoding;
    co_return std::move(*decoded);
}

} // namespace

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager &manager, Clock &clock, HttpRequestPtr request)
{
    if (request->control && request->control->isCancelled())
        throw HttpClientError(HttpErrorKind::cancelled, request, QStringLiteral("The request was cancelled."));

    // Redirects are followed here, hop by hop, so that only the final reply
    // is judged and each hop's headers are chosen by the rules of one place.
    RedirectChain chain(request->url(), request->method, request->headers, request->roleHosts());
    Hop hop;
    do {
        const std::optional<QByteArray> body = chain.bodyDropped() ? std::nullopt : request->body;
        hop = co_await sendHop(manager, clock, request, chain.url(), chain.method(), chain.headers(), body);
    } while (request->followRedirects && chain.follow(hop.status, hop.headers.value("Location")));

    HttpResponse response;
    response.request = request;
    response.statusCode = hop.status;
    response.headers = std::move(hop.headers);
    response.body = std::move(hop.body);
    response.bodyTruncated = hop.truncated;

    if (request->responseType == HttpResponseType::json && !response.bodyTruncated) {
        const QByteArray contentType = response.headers.value("Content-Type").value_or(QByteArray()).toLower();
        if (contentType.contains("json") && !isBlank(response.body)) {
            DecodedBody decoded = co_await decodeBody(response.body);
            // A call cancelled while its body decoded is not answered.
            if (request->control && request->control->isCancelled())
                throw HttpClientError(HttpErrorKind::cancelled, request, QStringLiteral("The request was cancelled."));
            response.json = std::move(decoded.json);
            if (!response.json) {
                const QString detail
                    = QStringLiteral("FormatException: the reply body is not valid JSON: ") + decoded.reason;
                throw HttpClientError(HttpErrorKind::unknown, request, detail, response,
                    HttpUnderlyingError { HttpUnderlyingError::Type::format, detail });
            }
        }
    }

    if (!request->statusIsSuccess(response.statusCode)) {
        const QString message
            = QStringLiteral("The request returned an invalid status code of %1.").arg(response.statusCode);
        throw HttpClientError(HttpErrorKind::badResponse, request, message, response);
    }
    co_return std::move(response);
}

} // namespace quorvalis
