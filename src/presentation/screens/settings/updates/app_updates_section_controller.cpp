/*
 * Feeds the settings rows that show the running build, switch the update track, reset cached
 * updates and check for a full app update. Both controllers keep their own copy of the
 * collaborator callbacks and compute most labels on demand from them, so a watcher only has to
 * emit changed for the shown values to be read again. Taps start detached coroutines that can
 * outlast the section, so those that write back keep a QPointer to it. Track switch and reset
 * share one flow flag that covers the confirmation; both then clear the caches, but only the reset
 * goes on to relaunch.
 */
#include "presentation/screens/settings/updates/app_updates_section_controller.h"

#include "core/services/app_update/app_update_track.h"
#include "core/services/storage/box.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QPointer>

#include <stdexcept>

namespace quorvalis {

using namespace update_texts;

namespace {

// Built on the first call, so it exists whenever start-up installs into it. Until then its
// callbacks are empty, which is why callers test them before use.
UpdateSectionsCollaborators &installedCollaborators()
{
    static UpdateSectionsCollaborators collaborators;
    return collaborators;
}

Clock &clockOf(const UpdateSectionsCollaborators &c)
{
    return c.clock ? *c.clock : Clock::system();
}

// The restart outlives the section that asked for it: the player asked, and
// leaving the page within the 300 ms does not take that back.
QCoro::Task<> restartAfterDelay(Clock &clock, std::function<QCoro::Task<>()> relaunch)
{
    // Works on the clock and a copied callback, not on the section, so the wait may end after the
    // section is destroyed. The clock itself must live through the 300 ms.
    QCoro::Task<> pause = clock.sleep(AppUpdatesSectionController::kRestartDelay);
    co_await pause;
    if (relaunch) {
        QCoro::Task<> restart = relaunch();
        co_await restart;
    }
}

} // namespace

void UpdateSectionsCollaborators::install(UpdateSectionsCollaborators collaborators)
{
    // Replaces the whole set. Controllers built earlier keep the copy they took in their
    // constructor.
    installedCollaborators() = std::move(collaborators);
}

const UpdateSectionsCollaborators &UpdateSectionsCollaborators::installed()
{
    return installedCollaborators();
}

AppUpdatesSectionController::AppUpdatesSectionController(QObject *parent)
    : AppUpdatesSectionController(UpdateSectionsCollaborators::installed(), parent)
{ }

// The result line takes its clock from m_c, not from the parameter, which has been moved from by
// then. This needs m_c to stay declared before m_resultLine.
AppUpdatesSectionController::AppUpdatesSectionController(UpdateSectionsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_resultLine(new ResultLineController(clockOf(m_c), this))
{
    // The section is passed as context so the watcher can tie the callback to its lifetime.
    if (m_c.watch)
        m_c.watch(this, [this] { Q_EMIT changed(); });
}

AppUpdatesSectionController::~AppUpdatesSectionController()
{
    // Also called by close(), so dispose() has to accept a second call.
    m_resultLine->dispose();
}

UpdateSectionsCollaborators::CodePushFigures AppUpdatesSectionController::codePush() const
{
    // Without an updater the rows see an idle one: progress 0 and no last check time.
    return m_c.codePush ? m_c.codePush() : UpdateSectionsCollaborators::CodePushFigures {};
}

QString AppUpdatesSectionController::versionText() const
{
    // Version and patch are the values stored by readRunningBuild(), dashes until then; the track
    // and the check time are read live.
    return versionRow(m_version, m_patchLabel, beta(), codePush().lastCheckedAt);
}

QString AppUpdatesSectionController::checkLabel() const
{
    // One snapshot for both values, so the progress belongs to the activity it is shown with.
    const auto figures = codePush();
    return checkButtonLabel(figures.activity, figures.progress, m_checking);
}

bool AppUpdatesSectionController::checkEnabled() const
{
    // m_checking keeps the button busy after the updater has settled, while the running build is
    // still being reread.
    return !checkButtonBusy(codePush().activity, m_checking);
}

bool AppUpdatesSectionController::beta() const
{
    // Without a track reader the section counts as stable.
    return m_c.readTrack && AppUpdateTrack::isBetaTrack(m_c.readTrack());
}

QString AppUpdatesSectionController::betaDescription() const
{
    return betaSwitchDescription(beta());
}

void AppUpdatesSectionController::open()
{
    runDetached(readRunningBuild(), QStringLiteral("app updates: running build"));
}

QCoro::Task<> AppUpdatesSectionController::readRunningBuild()
{
    // The version is read first and the patch second, and both are stored only at the end, so the
    // row never pairs a new version with an old patch label.
    QPointer<AppUpdatesSectionController> self(this);
    std::optional<QString> version;
    try {
        version = m_c.packageVersion ? m_c.packageVersion() : std::nullopt;
    } catch (...) {
        version.reset();
    }
    // An unreadable version leaves both values as they were.
    if (!version || version->isEmpty())
        co_return;
    // Stands when there is no patch reader, no patch number or a failed read; a number 7 gives
    // "Patch 7".
    QString patch = QStringLiteral("baseline");
    try {
        if (m_c.currentPatch) {
            QCoro::Task<std::optional<int>> read = m_c.currentPatch();
            const std::optional<int> number = co_await read;
            if (number)
                patch = QStringLiteral("Patch %1").arg(*number);
        }
    } catch (...) {
        patch = QStringLiteral("baseline");
    }
    // The section may have been closed or destroyed during the patch read, so this comes before
    // the first write to a member.
    if (!self || m_closed)
        co_return;
    m_version = *version;
    m_patchLabel = patch;
    Q_EMIT changed();
}

void AppUpdatesSectionController::checkNow()
{
    // The task sets m_checking before its first wait, so a second tap is turned away here.
    if (!checkEnabled())
        return;
    runDetached(checkNowTask(), QStringLiteral("app updates: check now"));
}

QCoro::Task<> AppUpdatesSectionController::checkNowTask()
{
    QPointer<AppUpdatesSectionController> self(this);
    m_checking = true;
    Q_EMIT changed();
    try {
        if (m_c.checkNow) {
            QCoro::Task<> check = m_c.checkNow();
            co_await check;
        }
    } catch (...) {
        // The updater ends in its failed state on its own; nothing to add here.
    }
    if (!self || m_closed)
        co_return;
    // A check may change what is reported as running, so the build is read again after a failed
    // check too, before the button is released.
    QCoro::Task<> reread = readRunningBuild();
    co_await reread;
    if (!self || m_closed)
        co_return;
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<bool> AppUpdatesSectionController::confirm(QString title, QString body, SettingsConfirmOptions options)
{
    // An installed dialog takes precedence over the standard one.
    QCoro::Task<bool> ask = m_c.confirm ? m_c.confirm(std::move(title), std::move(body), std::move(options))
                                        : showSettingsConfirm(std::move(title), std::move(body), std::move(options));
    const bool answer = co_await ask;
    co_return answer;
}

QCoro::Task<> AppUpdatesSectionController::clearCaches()
{
    // The cache goes first and without waiting. A failure to clear the warning is swallowed, so
    // both callers carry on as if it had succeeded.
    if (m_c.clearCodePushCache)
        m_c.clearCodePushCache();
    try {
        if (m_c.clearLoopWarning) {
            QCoro::Task<> clear = m_c.clearLoopWarning();
            co_await clear;
        }
    } catch (...) {
        // A warning left in the store is shown again at most; the change stands.
    }
}

void AppUpdatesSectionController::switchTrack(bool beta)
{
    // Switch and reset test the same flag, so only one of their dialogs is open at a time. The
    // test is here and not in the task, so awaiting switchTrackTask() directly bypasses it.
    if (m_flowRunning || m_closed)
        return;
    runDetached(switchTrackTask(beta), QStringLiteral("app updates: track switch"));
}

QCoro::Task<> AppUpdatesSectionController::switchTrackTask(bool toBeta)
{
    QPointer<AppUpdatesSectionController> self(this);
    m_flowRunning = true;
    Q_EMIT changed();
    QCoro::Task<bool> ask = toBeta
        ? confirm(QStringLiteral("Switch to the beta channel?"),
            QStringLiteral("You will receive updates earlier, including untested patches. Switching clears "
                           "cached updates."),
            { QStringLiteral("Continue"), false })
        : confirm(QStringLiteral("Switch to the stable channel?"),
            QStringLiteral("You will only receive validated stable updates. Switching clears cached updates."),
            { QStringLiteral("Continue"), false });
    const bool confirmed = co_await ask;
    if (!self)
        co_return;
    // Cleared on either answer, before anything is written. After a refusal the signal makes the
    // switch read the stored track again and return to its old position.
    m_flowRunning = false;
    Q_EMIT changed();
    if (!confirmed || m_closed)
        co_return;
    try {
        // Throwing sends a missing writer down the same path as a failed write.
        if (!m_c.writeTrack)
            throw std::runtime_error("no track store");
        QCoro::Task<> write = m_c.writeTrack(toBeta);
        co_await write;
    } catch (...) {
        // Not stored: the cache stays, no restart is offered, the switch keeps
        // showing what is stored.
        if (self)
            Q_EMIT self->changed();
        co_return;
    }
    QCoro::Task<> clear = clearCaches();
    co_await clear;
    if (!self || m_closed)
        co_return;
    // Reached only once the track is stored and the caches are cleared. Nothing here sets it back,
    // so the restart offer stays for the life of this controller.
    m_restartPending = true;
    m_resultLine->show(kChannelChanged);
    Q_EMIT changed();
}

void AppUpdatesSectionController::resetUpdates()
{
    if (m_flowRunning || m_closed)
        return;
    runDetached(resetTask(), QStringLiteral("app updates: reset"));
}

QCoro::Task<> AppUpdatesSectionController::resetTask()
{
    QPointer<AppUpdatesSectionController> self(this);
    m_flowRunning = true;
    Q_EMIT changed();
    QCoro::Task<bool> ask = confirm(QStringLiteral("Reset updates?"),
        QStringLiteral("This clears all cached updates and restarts the app. Your settings and data are kept."),
        { QStringLiteral("Reset and restart"), true });
    const bool confirmed = co_await ask;
    if (!self)
        co_return;
    m_flowRunning = false;
    Q_EMIT changed();
    if (!confirmed || m_closed)
        co_return;
    // Taken out of the section before the wait: it may be destroyed while the caches clear, and
    // m_c would go with it.
    Clock &clock = clockOf(m_c);
    std::function<QCoro::Task<>()> relaunch = m_c.relaunch;
    QCoro::Task<> clear = clearCaches();
    co_await clear;
    // The player confirmed a restart: it happens whether or not the
    // section is still shown once the caches are gone.
    runDetached(restartAfterDelay(clock, std::move(relaunch)), QStringLiteral("app updates: restart"));
}

void AppUpdatesSectionController::restartNow()
{
    restart();
}

void AppUpdatesSectionController::restart()
{
    // The callback is copied into the coroutine, so the section may close during the delay.
    runDetached(restartAfterDelay(clockOf(m_c), m_c.relaunch), QStringLiteral("app updates: restart"));
}

void AppUpdatesSectionController::close()
{
    // Closing is final, as nothing clears the flag. Later switches and resets are refused, and a
    // check still running drops its result.
    m_closed = true;
    m_resultLine->dispose();
}

BinaryUpdateSettingsSectionController::BinaryUpdateSettingsSectionController(QObject *parent)
    : BinaryUpdateSettingsSectionController(UpdateSectionsCollaborators::installed(), parent)
{ }

BinaryUpdateSettingsSectionController::BinaryUpdateSettingsSectionController(
    UpdateSectionsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // Two sources feed one signal, because the full updater and the stored track change
    // independently.
    if (m_c.watchBinary)
        m_c.watchBinary(this, [this] { Q_EMIT changed(); });
    // The first two lines follow the stored track too.
    if (m_c.watch)
        m_c.watch(this, [this] { Q_EMIT changed(); });
}

// No callback and no updater both give none; the text getters turn that into an empty string.
std::optional<BinaryFigures> BinaryUpdateSettingsSectionController::figures() const
{
    return m_c.binary ? m_c.binary() : std::nullopt;
}

QString BinaryUpdateSettingsSectionController::appVersion() const
{
    const auto f = figures();
    return f ? binaryAppVersion(*f) : QString();
}

QString BinaryUpdateSettingsSectionController::releaseChannel() const
{
    const auto f = figures();
    return f ? binaryReleaseChannel(*f) : QString();
}

QString BinaryUpdateSettingsSectionController::latestRelease() const
{
    const auto f = figures();
    return f ? binaryLatestRelease(*f) : QString();
}

QString BinaryUpdateSettingsSectionController::lastChecked() const
{
    const auto f = figures();
    return f ? checkedAt(f->lastCheckAt) : QString();
}

QString BinaryUpdateSettingsSectionController::status() const
{
    const auto f = figures();
    return f ? binaryStatus(*f) : QString();
}

bool BinaryUpdateSettingsSectionController::statusIsError() const
{
    const auto f = figures();
    return f && binaryStatusIsError(*f);
}

QString BinaryUpdateSettingsSectionController::checkLabel() const
{
    const auto f = figures();
    // The && binds before the conditional, so without figures the label is "Check version" while
    // checkEnabled() is false.
    return f && binaryCheckBusy(*f) ? QStringLiteral("Checking…") : QStringLiteral("Check version");
}

bool BinaryUpdateSettingsSectionController::checkEnabled() const
{
    const auto f = figures();
    return f && !binaryCheckBusy(*f);
}

void BinaryUpdateSettingsSectionController::checkNow()
{
    // Tested again here, since a call can arrive after the state behind the button has changed.
    if (m_closed || !checkEnabled() || !m_c.binaryCheckNow)
        return;
    runDetached(m_c.binaryCheckNow(), QStringLiteral("full app update check"));
}

void BinaryUpdateSettingsSectionController::close()
{
    m_closed = true;
}

} // namespace quorvalis
