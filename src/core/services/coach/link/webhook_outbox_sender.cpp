/*
 * Posts one stored webhook entry again and sorts the outcome into delivered, failed or dropped.
 * send checks the entry's shape, has acceptedEndpoint vet the address, adds the token where it
 * applies and awaits the reply; the call operator reduces the result to whether the entry is
 * finished. An incomplete entry counts as failed, whereas a refused address counts as dropped.
 */
#include "core/services/coach/link/webhook_outbox_sender.h"

#include "core/services/coach/link/webhook_request_guard.h"
#include "core/services/coach/supervision/coach_ports.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <qcoronetworkreply.h>

#include <memory>

namespace quorvalis {

namespace {

// The reply's body is never used; this much is buffered at most.
constexpr qint64 kReplyBuffer = 64 * 1024;

// A value that is not a string becomes its JSON text, so an endpoint of 42 is refused as an
// address and the entry dropped.
QString endpointText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value.get<std::string>());
    return toQString(value.dump());
}

} // namespace

WebhookOutboxSender::WebhookOutboxSender(QNetworkAccessManager &network, Log log, CoachLocalAuth &auth)
    : m_network(network), m_log(std::move(log)), m_auth(auth)
{ }

std::optional<QUrl> WebhookOutboxSender::acceptedEndpoint(const QString &endpoint)
{
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty() || url.hasFragment())
        return std::nullopt;
    // QUrl reports -1 when no port is written, so the endpoint must name its port explicitly.
    if (!isLoopbackHost(url.host()) || url.port() <= 0)
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path != QLatin1String("/match_started") && path != QLatin1String("/match_end")
        && path != QLatin1String("/session_end"))
        return std::nullopt;
    return url;
}

QCoro::Task<WebhookOutboxSender::Result> WebhookOutboxSender::send(Json entry)
{
    const Json &endpoint = jsonAt(entry, "endpoint");
    const Json &payload = jsonAt(entry, "payload");
    if (!entry.is_object() || !entry.contains("endpoint") || !entry.contains("payload") || endpoint.is_null())
        co_return Result::failed;
    const std::optional<QUrl> url = acceptedEndpoint(endpointText(endpoint));
    if (!url) {
        m_log(QStringLiteral("[Webhook] outbox entry dropped: its endpoint is not a loopback webhook path"));
        co_return Result::dropped;
    }
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect is not followed, so the payload reaches only the address checked above; the 3xx
    // status then counts as failed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(kTimeout.count()));
    const auto &launch = m_auth.current();
    // The token belongs to the current launch, so it goes only to the current webhook port; an
    // entry naming another port is posted without it.
    if (launch && url->port() == CoachPorts::current().webhook)
        request.setRawHeader(kWebhookTokenHeader, launch->webhookToken().toUtf8());
    try {
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, toCompactJson(payload)));
        reply->setReadBufferSize(kReplyBuffer);
        QPointer<QNetworkReply> guard(reply.get());
        co_await qCoro(reply.get()).waitForFinished();
        // The reply is a child of the network manager and can be deleted with it during the wait;
        // release() then prevents a second delete.
        if (!guard) {
            reply.release();
            co_return Result::failed;
        }
        // Without an HTTP response the attribute is empty and gives 0, so a refused connection
        // counts as failed, as does a 204.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        co_return status == 200 ? Result::delivered : Result::failed;
    } catch (...) {
        co_return Result::failed;
    }
}

QCoro::Task<bool> WebhookOutboxSender::operator()(Json entry)
{
    QCoro::Task<Result> sent = send(std::move(entry));
    co_return co_await sent != Result::failed;
}

} // namespace quorvalis
