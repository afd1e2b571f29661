#pragma once

// Re-posts the webhooks the coach had queued in its outbox before it died.
// Only a loopback address on one of the three webhook paths is posted to:
// the outbox is a file any local process can write, so an entry naming
// anything else is dropped rather than sent.

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

class CoachLocalAuth;

class WebhookOutboxSender
{
public:
    using Log = std::function<void(const QString &)>;

    enum class Result {
        delivered,
        // Kept for the next drain.
        failed,
        // Never to be sent; the entry can go.
        dropped,
    };

    static constexpr std::chrono::milliseconds kTimeout { 10'000 };

    WebhookOutboxSender(QNetworkAccessManager &network, Log log, CoachLocalAuth &auth);

    // The entry's "endpoint" when it is an http address on a loopback host
    // with one of the webhook paths (no user info, no fragment).
    static std::optional<QUrl> acceptedEndpoint(const QString &endpoint);

    QCoro::Task<Result> send(Json entry);
    // The drain's view: true when the entry is done with (delivered, or
    // dropped as never to be sent).
    QCoro::Task<bool> operator()(Json entry);

private:
    QNetworkAccessManager &m_network;
    Log m_log;
    CoachLocalAuth &m_auth;
};

} // namespace quorvalis
