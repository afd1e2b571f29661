/*
 * Connects the coach updater, the code-push platform and the full release service to the parts of
 * this process. bootCodePush runs before views load and yields the platform, which the application
 * updaters use through a raw pointer, so its owner must outlive that use. wireUpdaters gives the
 * coach updater hooks that look up the supervisor at call time, then configures the application
 * updaters. The remaining functions read patch metadata through UpdateService for the client
 * identity and the report tags.
 */
#include "startup/update_wiring.h"

#include "core/network/client_identity.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/code_push_update_checker.h"
#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/delivery/coach_updater_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"
#include "core/utils/json.h"
#include "presentation/code_push_qml.h"
#include "startup/startup_parts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlApplicationEngine>

#include <stdexcept>

namespace quorvalis {

namespace {

// Free coroutines, not capturing lambdas: captures would be gone while they
// wait.
QCoro::Task<> stopCoachForUpdate(QPointer<QuorvalisBackendService> backend)
{
    // The pointer is a parameter, so the coroutine frame holds its own copy; with no supervisor
    // there is nothing to stop and the task completes normally.
    if (!backend)
        co_return;
    QCoro::Task<> stop = backend->stopBackend();
    co_await stop;
}

QCoro::Task<> startCoachForUpdate(QPointer<QuorvalisBackendService> backend, QString executable)
{
    // Unlike a stop, a start without a supervisor fails: awaiting code sees an exception instead
    // of a completed start.
    if (!backend)
        throw std::runtime_error("the coach supervisor is not running");
    backend->setCustomBinaryPath(executable);
    QCoro::Task<> start = backend->startBackend();
    co_await start;
}

// Code patches from this app's own service (the pack booted when the
// storage opened), and the full release service made now over this
// process's parts.
void wireAppUpdaters(const StartupParts &parts, HttpCodePushPlatform *codePush)
{
    CodePushUpdateChecker::Hooks hooks;
    StorageService *storage = &parts.storage;
    // Holds the storage's address, not `parts`, so the hook needs the storage service to live on
    // but not the StartupParts object.
    hooks.track = [storage] { return AppUpdateTrack::read(storage); };
    hooks.relaunch = &relaunchAfterExitAndQuit;
    UpdateService::instance().configure(
        std::make_unique<CodePushUpdateChecker>(codePush, std::move(hooks), parts.clock), &appVersionWithBuild);
    binaryUpdateService();
}

} // namespace

CodePushBoot::CodePushBoot() = default;
CodePushBoot::CodePushBoot(CodePushBoot &&) noexcept = default;
CodePushBoot &CodePushBoot::operator=(CodePushBoot &&) noexcept = default;
CodePushBoot::~CodePushBoot() = default;

CodePushBoot bootCodePush(const StartupParts &parts, QQmlApplicationEngine &engine, RestartLoopGuard &guard)
{
    CodePushBoot booted;
    booted.platform = std::make_unique<HttpCodePushPlatform>(
        HttpCodePushSettings::fromConfig(parts.storage.folder(), appVersionWithBuild()), parts.network, parts.clock);
    const HttpCodePushPlatform::Boot boot = booted.platform->boot();
    // An empty root means no pack takes over, so no overlay is made and the build's own views
    // stay.
    if (!boot.resourceRoot.isEmpty())
        booted.overlay = std::make_unique<CodePushQmlOverlay>(engine, boot.resourceRoot);
    // Points at the heap object, so it stays valid when `booted` is moved out. The connection ends
    // with the guard, not with the platform, so the platform must outlive the guard's last signal.
    HttpCodePushPlatform *platform = booted.platform.get();
    QObject::connect(&guard, &RestartLoopGuard::bootStableMarked, &guard, [platform] { platform->markBootStable(); });
    return booted;
}

std::unique_ptr<ProductionCoachUpdater> wireUpdaters(
    const StartupParts &parts, HttpCodePushPlatform *codePush, std::function<QuorvalisBackendService *()> coach)
{
    CoachUpdaterService &updater = CoachUpdaterService::instance();
    auto wired
        = createProductionCoachUpdater(updater, parts.storage, *parts.sentry, parts.clock, appVersionWithBuild());
    CoachUpdaterService::Hooks hooks;
    // Each hook that needs the coach calls `coach` when it runs, so it finds a supervisor composed
    // after this wiring.
    hooks.stopCoach = [coach] { return stopCoachForUpdate(coach()); };
    hooks.startCoach = [coach](QString executable) { return startCoachForUpdate(coach(), std::move(executable)); };
    hooks.isPlayerBusy = [] { return GameMonitor::isDotaRunning(); };
    // A missing supervisor answers false: the coach counts as known dead once a supervisor exists
    // and reports degraded.
    hooks.isCoachKnownDead = [coach] {
        const QuorvalisBackendService *backend = coach();
        return backend && backend->lifecycle() == CoachLifecycle::degraded;
    };
    updater.setHooks(std::move(hooks));
    wireAppUpdaters(parts, codePush);
    return wired;
}

void initClientIdentity()
{
    runDetached(ClientIdentity::initialize(
                    []() -> QCoro::Task<std::optional<QString>> { co_return QCoreApplication::applicationVersion(); },
                    []() -> QCoro::Task<std::optional<qint64>> {
                        const Json metadata = co_await UpdateService::instance().readPatchMetadata();
                        // `metadata` stays a named local because `patch` is a reference that may
                        // point into it.
                        const Json &patch = jsonAt(metadata, "patch_number");
                        // An integer 7 gives 7; a string "7" or a fraction gives no patch number.
                        if (patch.is_number_integer())
                            co_return patch.get<qint64>();
                        co_return std::nullopt;
                    }),
        QStringLiteral("client identity"));
}

QCoro::Task<QVariantMap> readPatchMetadataTags()
{
    QCoro::Task<Json> read = UpdateService::instance().readPatchMetadata();
    const Json metadata = co_await read;
    QVariantMap map;
    const Json &patch = jsonAt(metadata, "patch_number");
    // The tags are added independently, so the map may carry a number without a track, the
    // reverse, both or neither.
    if (patch.is_number_integer())
        map.insert(QStringLiteral("patch_number"), patch.get<qint64>());
    if (const std::optional<QString> track = asString(jsonAt(metadata, "track")))
        map.insert(QStringLiteral("track"), *track);
    co_return map;
}

} // namespace quorvalis
