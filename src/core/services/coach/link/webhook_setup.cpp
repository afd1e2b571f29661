/*
 * Assembles the webhook server with its guard, telemetry and outbox sender, and connects them to
 * the coach supervisor and the game monitor. Evidence for the gate is pulled on demand from the
 * monitor and the heartbeat file, while launches, unexpected exits and the end of the game push
 * work the other way through hooks and a signal. The returned object owns the parts, and the
 * callbacks hold plain pointers to them, so it has to stay alive as long as those callbacks can
 * run.
 */
#include "core/services/coach/link/webhook_setup.h"

#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "core/utils/detached_task.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvalis {

std::optional<LiveMatchHeartbeat> readLiveMatchHeartbeat(const CoachRuntimeDir &runtimeDir)
{
    const std::optional<CoachHeartbeat> heartbeat = CoachPersistedState(runtimeDir).readHeartbeat();
    if (!heartbeat)
        return std::nullopt;
    LiveMatchHeartbeat live;
    live.timestamp = heartbeat->ts;
    live.pid = heartbeat->pid;
    // A missing match id or state becomes an empty string, so the gate has no second kind of
    // "absent" to handle.
    live.matchId = heartbeat->matchId.value_or(QString());
    live.state = heartbeat->state.value_or(QString());
    live.liveState = CoachPersistedState::isLive(heartbeat->state);
    return live;
}

ProductionWebhooks::ProductionWebhooks() = default;
ProductionWebhooks::~ProductionWebhooks() = default;

std::unique_ptr<ProductionWebhooks> createProductionWebhooks(ProductionWebhookInputs inputs)
{
    Q_ASSERT(inputs.supervisor && inputs.gameMonitor && inputs.clock);
    auto setup = std::make_unique<ProductionWebhooks>();
    // Tracked pointers, since the callbacks below may run after either object is gone; each tests
    // before use. The clock is a plain pointer and must outlive the server.
    QPointer<QuorvalisBackendService> supervisor(inputs.supervisor);
    QPointer<GameMonitor> monitor(inputs.gameMonitor);
    const auto supervisorLog = [supervisor](const QString &line) {
        if (supervisor)
            supervisor->log(line);
    };
    // Calling an empty std::function throws, so a missing debug sink is replaced by one that does
    // nothing.
    const auto debug = inputs.debug ? inputs.debug : [](const QString &) {};

    // Created before the server, which keeps a reference to it. In the struct the guard is also
    // declared before the server, and so is destroyed after it.
    setup->guard = std::make_unique<WebhookRequestGuard>(supervisorLog);
    setup->telemetry = std::make_unique<TokenlessCoachTelemetry>(inputs.sendEvent, inputs.setTag, supervisorLog);
    Clock *clock = inputs.clock;
    auto evidence = [supervisor, monitor, clock]() -> QCoro::Task<LiveMatchEvidence> {
        LiveMatchEvidenceSources sources;
        sources.isDotaRunning = &GameMonitor::isDotaRunning;
        sources.lastKnownRunning = [monitor] { return monitor && monitor->lastKnownRunning(); };
        sources.readHeartbeat = [supervisor]() -> std::optional<LiveMatchHeartbeat> {
            if (!supervisor)
                return std::nullopt;
            return readLiveMatchHeartbeat(supervisor->runtimeDir());
        };
        QCoro::Task<LiveMatchEvidence> gathered = gatherLiveMatchEvidence(sources, *clock);
        co_return co_await gathered;
    };
    setup->server
        = std::make_unique<WebhookServer>(*setup->guard, std::move(evidence), debug, supervisorLog, *inputs.clock);
    setup->network = std::make_unique<QNetworkAccessManager>();
    setup->outboxSender
        = std::make_unique<WebhookOutboxSender>(*setup->network, supervisorLog, CoachLocalAuth::instance());

    WebhookServer *server = setup->server.get();
    WebhookRequestGuard *guard = setup->guard.get();
    TokenlessCoachTelemetry *telemetry = setup->telemetry.get();
    WebhookOutboxSender *sender = setup->outboxSender.get();
    QuorvalisBackendService::WebhookHooks hooks;
    // Does nothing while the server listens. If an earlier bind failed, this tries again, and a
    // new failure is thrown to the supervisor.
    hooks.ensureServer = [server] { server->start(); };
    hooks.onLaunch = [guard, telemetry](WebhookTokenPolicy policy, const std::optional<QString> &version) {
        guard->resetWarning();
        telemetry->onLaunch(policy, version);
    };
    hooks.onUnexpectedExit = [supervisor, sender] {
        if (!supervisor)
            return;
        // The persisted state is a parameter, so it lives in the coroutine's frame until the drain
        // ends, whatever becomes of the supervisor.
        auto drain = [](CoachPersistedState state, WebhookOutboxSender *send) -> QCoro::Task<> {
            QCoro::Task<int> drained = state.drainOutbox([send](Json entry) { return (*send)(std::move(entry)); });
            co_await drained;
        };
        runDetached(drain(CoachPersistedState(supervisor->runtimeDir()), sender), QStringLiteral("webhook outbox"));
    };
    inputs.supervisor->setWebhookHooks(std::move(hooks));

    // The server is the context object, so Qt drops this connection when the server is destroyed.
    QObject::connect(inputs.gameMonitor, &GameMonitor::gameRunningChanged, server, [server](bool running) {
        if (!running)
            runDetached(server->gate().reevaluate(QStringLiteral("Dota exited")), QStringLiteral("webhook gate"));
    });

    // A failed bind does not stop the setup: the object is returned complete, with hooks in place,
    // only not listening.
    try {
        server->start();
    } catch (const std::exception &error) {
        debug(QString::fromUtf8(error.what()));
    }
    return setup;
}

} // namespace quorvalis
