#pragma once

// The webhook server as the running application composes it: listening from
// the start of the app, its evidence from the game monitor and the coach's
// heartbeat, its launch hooks on the coach supervisor, and the outbox re-post
// after an unexpected coach exit. The three events go to the handlers the
// coached-session provider registers; until then they answer "no handler".

#include "core/services/coach/link/webhook_outbox_sender.h"
#include "core/services/coach/link/webhook_request_guard.h"
#include "core/services/coach/link/webhook_server.h"

#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quorvalis {

class CoachRuntimeDir;
class GameMonitor;
class QuorvalisBackendService;

// The heartbeat as the gate weighs it; none when the file cannot be read.
std::optional<LiveMatchHeartbeat> readLiveMatchHeartbeat(const CoachRuntimeDir &runtimeDir);

struct ProductionWebhooks
{
    ProductionWebhooks();
    ~ProductionWebhooks();

    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<WebhookRequestGuard> guard;
    std::unique_ptr<TokenlessCoachTelemetry> telemetry;
    std::unique_ptr<WebhookServer> server;
    std::unique_ptr<WebhookOutboxSender> outboxSender;
};

struct ProductionWebhookInputs
{
    QuorvalisBackendService *supervisor = nullptr;
    GameMonitor *gameMonitor = nullptr;
    Clock *clock = nullptr;
    TokenlessCoachTelemetry::SendEvent sendEvent;
    TokenlessCoachTelemetry::SetTag setTag;
    std::function<void(const QString &)> debug;
};

// Creates and starts the server (a failure to bind is written to the debug
// console; every later coach launch tries again) and hooks it to the
// supervisor and the game monitor.
std::unique_ptr<ProductionWebhooks> createProductionWebhooks(ProductionWebhookInputs inputs);

} // namespace quorvalis
