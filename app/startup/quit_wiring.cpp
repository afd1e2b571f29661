#include "startup/quit_wiring.h"

#include "core/services/app_update/restart_after_update.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "native/quit_sequence.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcWindowClose, "quorvalis.windowclose")

QCoro::Task<> done()
{
    co_return;
}

} // namespace

QCoro::Task<> runWindowCloseQuit(std::function<QCoro::Task<>()> stopCoach, std::chrono::milliseconds budget)
{
    qCInfo(lcWindowClose).noquote() << "[WindowClose] quit sequence started";
    // The same steps and log as the updaters' ends, with this close's own
    // coach stop and budget.
    ProductionQuitOptions options;
    options.stopCoach = std::move(stopCoach);
    options.stopCoachBudget = budget;
    native::QuitSequence::Collaborators steps = productionQuitSteps(std::move(options));
    // A close is also told on the app's own output, as every start-up line is.
    steps.log = [quitLog = std::move(steps.log)](const std::string &line) {
        qCInfo(lcWindowClose).noquote() << QString::fromStdString(line);
        quitLog(line);
    };
    native::QuitSequence(std::move(steps), eventLoopPollClock()).run("[WindowClose]");
    // Not reached: the sequence ends the process. Kept a plain function (no
    // coroutine body) so the lambdas above are not made inside one.
    return done();
}

QCoro::Task<> clearCacheKeepingKept(StorageService &storage)
{
    const std::optional<QString> distinctId = storage.getCachedString(QStringLiteral("posthog_distinct_id"));
    const std::optional<QString> volume = storage.getCachedString(QStringLiteral("mentor_volume"));
    const bool tourCompleted = storage.isWelcomeTourCompleted();
    const bool sessionEndSeen = storage.isWelcomeTourSessionEndSeen();
    const bool pausedAtSessionEnd = storage.isWelcomeTourPausedAtSessionEnd();
    QCoro::Task<> clear = storage.clearCache();
    co_await clear;
    if (distinctId && !distinctId->isEmpty()) {
        QCoro::Task<> write = storage.cacheString(QStringLiteral("posthog_distinct_id"), *distinctId);
        co_await write;
    }
    if (volume && !volume->isEmpty()) {
        QCoro::Task<> write = storage.cacheString(QStringLiteral("mentor_volume"), *volume);
        co_await write;
    }
    if (tourCompleted) {
        QCoro::Task<> write = storage.setWelcomeTourCompleted(true);
        co_await write;
    }
    if (sessionEndSeen) {
        QCoro::Task<> write = storage.setWelcomeTourSessionEndSeen(true);
        co_await write;
    }
    if (pausedAtSessionEnd) {
        QCoro::Task<> write = storage.setWelcomeTourPausedAtSessionEnd(true);
        co_await write;
    }
}

} // namespace quorvalis
