#pragma once

// The checks every request to the webhook server passes before its body is
// read: a loopback host without a browser origin, and for a POST the JSON
// type, the per-launch webhook token and the declared size. Coaches that
// predate the token are tolerated only until they show they send it.

#include "core/network/strict_http_request_reader.h"
#include "core/services/coach/supervision/coach_ports.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvalis {

struct WebhookReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static WebhookReply text(int status, const QString &body);
    static WebhookReply json(int status, const QByteArray &body);
    bool operator==(const WebhookReply &) const = default;
};

class WebhookBodyTooLarge : public std::runtime_error
{
public:
    WebhookBodyTooLarge() : std::runtime_error("WebhookBodyTooLarge") { }
};

inline constexpr auto kWebhookTokenHeader = "X-Quorvalis-Webhook-Token";

class WebhookRequestGuard
{
public:
    using Log = std::function<void(const QString &)>;

    static constexpr qsizetype kMaxBodyBytes = 65536;
    static constexpr std::chrono::milliseconds kBodyTimeout { 5000 };

    explicit WebhookRequestGuard(Log log, CoachLocalAuth &auth = CoachLocalAuth::instance());

    // `requestHost` is the host of the requested address, used when the
    // request has no Host header.
    std::optional<WebhookReply> checkOrigin(const HttpRequestHead &request, const QString &requestHost) const;
    std::optional<WebhookReply> checkPost(const HttpRequestHead &request);
    void resetWarning() { m_tokenlessWarned = false; }
    bool tokenlessWarned() const { return m_tokenlessWarned; }

    qsizetype maxBodyBytes() const { return kMaxBodyBytes; }
    std::chrono::milliseconds bodyTimeout() const { return m_bodyTimeout; }
    // A shorter wait for tests of the time-out over real sockets.
    void setBodyTimeoutForTesting(std::chrono::milliseconds timeout) { m_bodyTimeout = timeout; }

    // The host part of a Host header: an IPv6 literal keeps its brackets,
    // a port after the last colon is cut.
    static QString hostName(const QString &headerValue);
    // Strict UTF-8: none when the bytes are not well-formed.
    static std::optional<QString> decodeBody(const QByteArray &bytes);

private:
    Log m_log;
    CoachLocalAuth &m_auth;
    std::chrono::milliseconds m_bodyTimeout = kBodyTimeout;
    bool m_tokenlessWarned = false;
};

// Records each coach launch's token policy on the error-report scope and
// warns once per application run when the coach sends no token.
class TokenlessCoachTelemetry
{
public:
    using SendEvent = std::function<void(const QString &name, const QVariantMap &properties)>;
    using SetTag = std::function<void(const QString &key, const QString &value)>;
    using Log = std::function<void(const QString &)>;

    static constexpr auto kMinTokenCoachVersion = "1.8.3";

    TokenlessCoachTelemetry(SendEvent sendEvent, SetTag setTag, Log log);

    void onLaunch(WebhookTokenPolicy policy, const std::optional<QString> &version);
    bool tokenlessWarned() const { return m_tokenlessWarned; }

private:
    SendEvent m_sendEvent;
    SetTag m_setTag;
    Log m_log;
    bool m_tokenlessWarned = false;
};

} // namespace quorvalis
