/*
 * Vets webhook requests by their head, and separately reports coach launches that may send no
 * token. checkOrigin and checkPost return a ready refusal, or nothing when the request may go on;
 * checkPost tests type, token and declared size in that order, so the first failure decides the
 * status. A matching token is reported to the shared CoachLocalAuth, which also decides whether a
 * request without one is still accepted.
 */
#include "core/services/coach/link/webhook_request_guard.h"

#include <QStringDecoder>

namespace quorvalis {

WebhookReply WebhookReply::text(int status, const QString &body)
{
    return { status, QByteArrayLiteral("text/plain; charset=utf-8"), body.toUtf8() };
}

WebhookReply WebhookReply::json(int status, const QByteArray &body)
{
    return { status, QByteArrayLiteral("application/json"), body };
}

WebhookRequestGuard::WebhookRequestGuard(Log log, CoachLocalAuth &auth) : m_log(std::move(log)), m_auth(auth)
{ }

// "localhost:8080" gives "localhost". An opening bracket without a closing one, or a colon in
// first place, leaves the trimmed value whole.
QString WebhookRequestGuard::hostName(const QString &headerValue)
{
    const QString value = headerValue.trimmed();
    if (value.startsWith(u'[')) {
        const qsizetype close = value.indexOf(u']');
        return close < 0 ? value : value.left(close + 1);
    }
    const qsizetype colon = value.lastIndexOf(u':');
    return colon >= 1 ? value.left(colon) : value;
}

std::optional<QString> WebhookRequestGuard::decodeBody(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the conversion, so hasError must be read after it.
    // Stateless makes a character cut off at the end of the bytes an error instead of the start of
    // a next chunk.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<WebhookReply> WebhookRequestGuard::checkOrigin(
    const HttpRequestHead &request, const QString &requestHost) const
{
    const QString host
        = request.hasHeader("host") ? hostName(QString::fromUtf8(request.header("host"))) : hostName(requestHost);
    if (!isLoopbackHost(host)) {
        m_log(QStringLiteral("[Webhook] rejected: non-loopback Host"));
        return WebhookReply::text(403, QStringLiteral("Untrusted Host"));
    }
    // The header's presence alone is enough to refuse; its value, even an empty one, is not looked
    // at.
    if (request.hasHeader("origin")) {
        m_log(QStringLiteral("[Webhook] rejected: Origin header present (browser)"));
        return WebhookReply::text(403, QStringLiteral("Untrusted Origin"));
    }
    return std::nullopt;
}

std::optional<WebhookReply> WebhookRequestGuard::checkPost(const HttpRequestHead &request)
{
    QByteArray mediaType = request.header("content-type");
    // Parameters are cut before the comparison, so "application/json; charset=utf-8" passes; a
    // missing header leaves an empty type and gets the 415.
    const qsizetype semicolon = mediaType.indexOf(';');
    if (semicolon >= 0)
        mediaType.truncate(semicolon);
    if (mediaType.trimmed().toLower() != "application/json")
        return WebhookReply::text(415, QStringLiteral("Content-Type must be application/json"));

    const auto &launch = m_auth.current();
    if (!request.hasHeader(kWebhookTokenHeader)) {
        if (m_auth.webhookTokenRequired()) {
            m_log(QStringLiteral("[Webhook] rejected: missing webhook token"));
            return WebhookReply::text(401, QStringLiteral("Missing webhook token"));
        }
        // Logged once until resetWarning is called; later requests without a token are still
        // accepted, but silently.
        if (!m_tokenlessWarned) {
            m_tokenlessWarned = true;
            m_log(QStringLiteral("[Webhook] WARNING: accepted a webhook without %1; the running coach predates the "
                                 "token (%2) and has not advertised \"webhook_token\". Tokenless webhooks are refused "
                                 "once it does.")
                      .arg(QLatin1String(kWebhookTokenHeader), webhookTokenPolicyLabel(m_auth.policy())));
        }
    } else {
        const QString presented = QString::fromUtf8(request.header(kWebhookTokenHeader));
        // A token that is present must match even while tokens are optional. With no current
        // launch there is nothing to compare with, so it is refused.
        if (!launch || !constantTimeEquals(presented, launch->webhookToken())) {
            m_log(QStringLiteral("[Webhook] rejected: invalid webhook token"));
            return WebhookReply::text(401, QStringLiteral("Invalid webhook token"));
        }
        // Reached only after a match, so a wrong token cannot change what is required of later
        // requests.
        m_auth.latchWebhookToken();
    }

    // Only a declared length is tested: 65536 passes, 65537 is refused, and a request that
    // declares none goes on.
    if (request.contentLength && *request.contentLength > kMaxBodyBytes)
        return WebhookReply::text(413, QStringLiteral("Request body too large"));
    return std::nullopt;
}

TokenlessCoachTelemetry::TokenlessCoachTelemetry(SendEvent sendEvent, SetTag setTag, Log log)
    : m_sendEvent(std::move(sendEvent)), m_setTag(std::move(setTag)), m_log(std::move(log))
{ }

void TokenlessCoachTelemetry::onLaunch(WebhookTokenPolicy policy, const std::optional<QString> &version)
{
    const QString label = webhookTokenPolicyLabel(policy);
    // The tag is set on each launch, before the early return below; an exception from it is
    // swallowed so that reporting cannot stop the launch.
    try {
        if (m_setTag)
            m_setTag(QStringLiteral("coach_webhook_auth"), label);
    } catch (...) { }
    if (policy == WebhookTokenPolicy::requiredFromStart || m_tokenlessWarned)
        return;
    // Set before logging and sending, so a failed event is not tried again on the next launch. A
    // launch that requires the token from the start returns earlier and leaves the one warning
    // unused.
    m_tokenlessWarned = true;
    const std::optional<QString> core = coachVersionCore(version);
    m_log(QStringLiteral("[Webhook] WARNING: coach %1 predates the webhook token (needs %2); tokenless webhooks are "
                         "accepted until it advertises \"webhook_token\".")
              .arg(core.value_or(QStringLiteral("(version unknown)")), QLatin1String(kMinTokenCoachVersion)));
    try {
        if (m_sendEvent)
            m_sendEvent(QStringLiteral("coach_webhook_tokenless"),
                { { QStringLiteral("coach_version"), core.value_or(QStringLiteral("unknown")) },
                    { QStringLiteral("reason"), label },
                    { QStringLiteral("min_token_coach_version"), QLatin1String(kMinTokenCoachVersion) } });
    } catch (...) { }
}

} // namespace quorvalis
