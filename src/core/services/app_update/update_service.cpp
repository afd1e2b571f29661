/*
 * Runs code-push updates as a small state machine over a replaceable checker. A timer tick or a
 * manual request enters backgroundCheck, which asks the checker for a newer label, downloads it
 * and ends in ready, failed or idle; applyAndRestart then acts only from ready. stateChanged
 * reports both state transitions and download progress, so an observer re-reads the properties on
 * each signal. configure has to come before initialize, which reads the version and booted patch
 * once from whatever it finds. After an await, a QPointer is tested before members are touched,
 * because the service may have been destroyed meanwhile.
 */
#include "core/services/app_update/update_service.h"

#include "core/services/app_update/code_push/code_push_update_checker.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcUpdateService, "quorvalis.updateservice")

void logLine(const QString &line)
{
    qCInfo(lcUpdateService).noquote() << "[UpdateService] " + line;
}

// A function-local static is built on first use, so the hook can be set from another file's
// start-up code without relying on static initialization order.
std::function<bool()> &supersedesHook()
{
    static std::function<bool()> hook;
    return hook;
}

// Rethrows the exception being handled to recover its type, so it may be called only from inside a
// catch block; with no active exception the bare throw would terminate the process.
QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

void setBinaryUpdateSupersedes(std::function<bool()> predicate)
{
    supersedesHook() = std::move(predicate);
}

// An unset hook counts as false, so patches are checked for until a predicate has been installed.
bool binaryUpdateSupersedes()
{
    const std::function<bool()> &hook = supersedesHook();
    return hook && hook();
}

UpdateService &UpdateService::instance()
{
    static UpdateService service(
        std::make_unique<CodePushUpdateChecker>(nullptr, CodePushUpdateChecker::Hooks {}, Clock::system()),
        [] { return QStringLiteral("(unknown)"); }, Clock::system());
    return service;
}

UpdateService::UpdateService(
    std::unique_ptr<CodePushUpdateChecker> checker, PackageVersion packageVersion, Clock &clock)
    : m_checker(std::move(checker)), m_packageVersion(std::move(packageVersion)), m_clock(clock)
{ }

UpdateService::~UpdateService() = default;

// Destroys the previous checker, so no check may be in flight here, and references obtained
// earlier from checker() become invalid.
void UpdateService::configure(std::unique_ptr<CodePushUpdateChecker> checker, PackageVersion packageVersion)
{
    m_checker = std::move(checker);
    m_packageVersion = std::move(packageVersion);
}

// Version "1.4.0" with patch 3 gives "1.4.0+patch3"; without a patch the version comes back
// unchanged.
QString UpdateService::formatVersionLabel(const QString &version, std::optional<int> patchNumber)
{
    return patchNumber ? version + QStringLiteral("+patch") + QString::number(*patchNumber) : version;
}

QString UpdateService::currentVersionLabel() const
{
    return formatVersionLabel(m_currentVersion, m_bootedPatchNumber);
}

QString UpdateService::windowTitle(const QString &title, const QString &version, std::optional<int> bootedPatch)
{
    return bootedPatch ? title + QStringLiteral(" — ") + formatVersionLabel(version, bootedPatch) : title;
}

// The key comes from the meta-object data that Q_ENUM registers, so ready gives
// "UpdateState.ready" and a renamed enumerator changes the log text with it.
QString UpdateService::stateText(UpdateState state)
{
    return QStringLiteral("UpdateState.")
        + QString::fromLatin1(QMetaEnum::fromType<UpdateState>().valueToKey(int(state)));
}

bool UpdateService::isCodePushAvailable() const
{
    return m_checker->isActive();
}

// An inactive checker, a failed read and no booted patch all give nullopt, so callers cannot tell
// them apart but need no error handling of their own.
std::optional<int> UpdateService::readBootedPatch() const
{
    // The checker is the only door to the platform; an inactive one has no patch.
    if (!m_checker->isActive())
        return std::nullopt;
    try {
        return m_checker->bootedPatch();
    } catch (...) {
        return std::nullopt;
    }
}

// Leaves m_bootedPatchNumber alone, so currentVersionLabel keeps showing the patch that initialize
// stored.
QCoro::Task<std::optional<int>> UpdateService::currentPatchNumber()
{
    co_return readBootedPatch();
}

// The track is taken from the checker's display name, so it is filled in even when there is no
// booted patch.
QCoro::Task<Json> UpdateService::readPatchMetadata()
{
    const std::optional<int> patch = readBootedPatch();
    const QString track = CodePushUpdateChecker::trackOfDisplayName(m_checker->displayName());
    co_return Json { { "patch_number", patch ? Json(*patch) : Json() }, { "track", toStdString(track) } };
}

QCoro::Task<> UpdateService::initialize()
{
    if (m_initialized)
        co_return;
    // Set before any other work, so a repeated call cannot create a second pair of timers or
    // connect them twice.
    m_initialized = true;
    // A failed version read does not stop the start: the text falls back to "(unknown)" and the
    // timers below are still created.
    try {
        m_currentVersion = m_packageVersion ? m_packageVersion() : QStringLiteral("(unknown)");
    } catch (...) {
        logLine(QStringLiteral("PackageInfo failed: ") + currentExceptionText());
        m_currentVersion = QStringLiteral("(unknown)");
    }
    m_bootedPatchNumber = readBootedPatch();
    logLine(QStringLiteral("initialized — current=") + m_currentVersion + QStringLiteral(", patch=")
        + (m_bootedPatchNumber ? QString::number(*m_bootedPatchNumber) : QStringLiteral("none"))
        + QStringLiteral(", checker=") + m_checker->displayName() + QStringLiteral(", active=")
        + (m_checker->isActive() ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", demoMode=false"));
    Q_EMIT stateChanged();

    // A timer slot cannot await, so the check runs detached. Capturing plain `this` works because
    // the service is also the context object of both connections, which Qt drops when it is
    // destroyed.
    auto check
        = [this] { runDetached(backgroundCheck(false), QStringLiteral("code-push check"), DetachedReport::logOnly); };
    // The two timers run independently: with 30 s and 3600 s, checks fall due about 30 s, one hour
    // and two hours after this point.
    m_firstCheck = m_clock.singleShot(kFirstCheckDelay);
    connect(m_firstCheck.get(), &ClockTimer::timeout, this, check);
    m_periodicCheck = m_clock.createTimer();
    m_periodicCheck->setSingleShot(false);
    connect(m_periodicCheck.get(), &ClockTimer::timeout, this, check);
    m_periodicCheck->start(kCheckInterval);
}

// Completes only when the whole check has ended, including a download it starts. Forcing lifts
// just the busy-state guard; an inactive checker or a superseding binary update still ends the
// check at once.
QCoro::Task<> UpdateService::checkNow()
{
    QCoro::Task<> check = backgroundCheck(true);
    co_await check;
}

void UpdateService::setState(UpdateState state)
{
    // Setting the current state again emits nothing, which is why progress updates emit
    // stateChanged themselves instead of coming through here.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

QCoro::Task<> UpdateService::backgroundCheck(bool force)
{
    // A timer tick that meets a running check or download is dropped and does not touch
    // m_lastCheckedAt.
    if (!force && (m_state == UpdateState::checking || m_state == UpdateState::downloading))
        co_return;
    // This exit and the next one record the time as a check but leave the state alone, so no
    // stateChanged follows.
    if (!m_checker->isActive()) {
        m_lastCheckedAt = m_clock.now().toLocalTime();
        co_return;
    }
    if (binaryUpdateSupersedes()) {
        logLine(QStringLiteral("skipped: a full binary update supersedes patches"));
        m_lastCheckedAt = m_clock.now().toLocalTime();
        co_return;
    }
    QPointer<UpdateService> self(this);
    try {
        setState(UpdateState::checking);
        const QString current = m_currentVersion;
        // Tasks are formed before the await: GCC 12 mishandles class
        // temporaries inside a co_await expression.
        QCoro::Task<std::optional<QString>> check = m_checker->checkForUpdate(current);
        const std::optional<QString> label = co_await check;
        if (!self)
            co_return;
        // Reached only when the checker has answered; if checkForUpdate throws, the earlier time
        // stays.
        m_lastCheckedAt = m_clock.now().toLocalTime();
        // A label equal to the running version means there is nothing new and leads to idle.
        if (label && *label != m_currentVersion) {
            // Version and progress are set before the transition, so observers woken by it do not
            // read the 100 left by an earlier download.
            m_nextVersion = label;
            m_downloadProgress = 0;
            setState(UpdateState::downloading);
            // The checker holds this callback and may call it after the service is gone, hence the
            // QPointer instead of `this`. A reported 130 is stored as 100 and -5 as 0.
            std::function<void(int)> progress = [self](int value) {
                if (!self)
                    return;
                self->m_downloadProgress = std::clamp(value, 0, 100);
                Q_EMIT self->stateChanged();
            };
            QCoro::Task<bool> download = m_checker->downloadPatch(std::move(progress));
            const bool staged = co_await download;
            if (!self)
                co_return;
            // The label read back from staging replaces the offered one. Since the patch is
            // already staged, a failure of this read is only logged and the offered label stays.
            if (staged) {
                std::optional<QString> stagedLabel;
                try {
                    QCoro::Task<std::optional<QString>> read = m_checker->readStagedVersion(current);
                    stagedLabel = co_await read;
                } catch (...) {
                    logLine(QStringLiteral("readStagedVersion threw: ") + currentExceptionText());
                }
                if (!self)
                    co_return;
                if (stagedLabel)
                    m_nextVersion = stagedLabel;
            }
            setState(staged ? UpdateState::ready : UpdateState::failed);
            co_return;
        }
        setState(UpdateState::idle);
    } catch (...) {
        // Members are off limits once the service is destroyed, so this test has to precede the
        // state change.
        if (!self)
            co_return;
        // There is no stack trace to give in C++; the error text stands alone.
        logLine(QStringLiteral("bg check error: ") + currentExceptionText() + u'\n');
        setState(UpdateState::failed);
    }
}

QCoro::Task<> UpdateService::applyAndRestart()
{
    if (m_state != UpdateState::ready) {
        logLine(QStringLiteral("applyAndRestart from state=") + stateText(m_state) + QStringLiteral(" — ignored"));
        co_return;
    }
    logLine(QStringLiteral("applying patch + restarting…"));
    QPointer<UpdateService> self(this);
    // A restart that returns normally leaves the state at ready; only an exception moves it to
    // failed.
    try {
        QCoro::Task<> restart = m_checker->restart();
        co_await restart;
    } catch (...) {
        if (!self)
            co_return;
        logLine(QStringLiteral("restart threw: ") + currentExceptionText());
        setState(UpdateState::failed);
    }
}

// Changes only the state: m_nextVersion is kept and the checker is not told.
void UpdateService::dismiss()
{
    if (m_state == UpdateState::ready)
        setState(UpdateState::idle);
}

// Ends the scheduled checks, but a check already running continues. m_initialized stays true, so a
// later initialize does not bring the timers back.
void UpdateService::dispose()
{
    m_firstCheck.reset();
    m_periodicCheck.reset();
}

} // namespace quorvalis
