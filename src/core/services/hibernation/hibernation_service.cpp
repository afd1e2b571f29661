/*
 * Puts the app's window away while a game runs and brings it back afterwards, trimming caches and
 * the renderer's budget in between. Hibernating purges, draws one last frame, minimizes and, if
 * the engine has not done so, posts the hidden lifecycle state; waking undoes these steps. m_busy
 * lets one transition run at a time, and a request that arrives meanwhile is kept as a single
 * pending target that drainPending handles at the end. The service may be destroyed during a wait,
 * so a QPointer is tested after a co_await before members are used again.
 */
#include "core/services/hibernation/hibernation_service.h"

#include "core/services/game/game_monitor.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <cmath>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {

HibernationService *g_instance = nullptr;

const QString kCoalesced = QStringLiteral("coalesced request");

} // namespace

HibernationService::HibernationService(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    Q_ASSERT(m_c.window && m_c.foreground && m_c.lifecycle && m_c.clock);
    if (!m_c.focusNotifier)
        m_c.focusNotifier = &WindowFocusNotifier::platformInstance;
    // The first service created becomes the global instance and later ones do not replace it. The
    // destructor clears the pointer only if it is its own.
    if (!g_instance)
        g_instance = this;
}

HibernationService::~HibernationService()
{
    QObject::disconnect(m_flashConnection);
    if (g_instance == this)
        g_instance = nullptr;
}

HibernationService *HibernationService::instance()
{
    return g_instance;
}

// The budget is the pixel count times 48: 1920 by 1080 gives 2,073,600 pixels and 99,532,800
// bytes. An unknown, zero, negative or non-finite size gives the fixed fallback.
qint64 HibernationService::defaultRendererCacheBytes(std::optional<QSizeF> physicalSize)
{
    if (!physicalSize)
        return kFallbackCacheBytes;
    const double bytes = physicalSize->width() * physicalSize->height() * 12 * 4;
    // A qint64 ends near 9.22e18 and std::llround has no defined result beyond it, so large values
    // are turned away before rounding.
    if (!std::isfinite(bytes) || bytes >= 9.0e18)
        return kFallbackCacheBytes;
    const qint64 rounded = std::llround(bytes);
    return rounded > 0 ? rounded : kFallbackCacheBytes;
}

// A second call does nothing, which keeps the signal from being connected twice. Without a game
// monitor, transitions have to be requested by calling hibernate and wake directly.
void HibernationService::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_c.gameMonitor)
        return;
    connect(m_c.gameMonitor, &GameMonitor::gameRunningChanged, this, [this](bool running) {
        if (running)
            runDetached(hibernate(QStringLiteral("match started")), QStringLiteral("hibernate on match start"));
        else
            runDetached(wake(QStringLiteral("match ended")), QStringLiteral("wake on match end"));
    });
    // The monitor starts after the connection is in place, so a change it reports straight away is
    // not missed.
    m_c.gameMonitor->start();
}

void HibernationService::registerPurgeTask(PurgeOperation operation)
{
    m_purgeTasks.push_back({ QStringLiteral("imageCache"), std::move(operation) });
}

// An unknown lifecycle state counts as able to draw. Of the known ones, resumed and inactive do.
bool HibernationService::framesEnabled() const
{
    const LifecycleState state = m_c.lifecycle->state();
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

// The new value is stored before the signal goes out, so a slot that reads the state sees it.
// Setting the same state again emits nothing.
void HibernationService::setState(HibernationState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// A failure is swallowed because the cache size is only tuning and must not break off a
// transition.
void HibernationService::setRendererCacheBytes(qint64 bytes)
{
    try {
        m_c.window->setRendererCacheBytes(bytes);
    } catch (...) { }
}

void HibernationService::restoreRendererCache()
{
    std::optional<QSizeF> size;
    try {
        size = m_c.window->physicalSize();
    } catch (...) { }
    setRendererCacheBytes(defaultRendererCacheBytes(size));
}

// Reports the milliseconds passed since the given monotonic time. An exception from the recorder
// is dropped, so measuring cannot fail the operation measured.
void HibernationService::record(const QString &name, std::chrono::milliseconds since, bool failed)
{
    if (!m_c.recordOperation)
        return;
    try {
        m_c.recordOperation(name, double((m_c.clock->monotonic() - since).count()), failed);
    } catch (...) { }
}

// Without an autoHideDuringMatches function hibernation is allowed. That setting is checked before
// the busy test, so a disabled request does not even become pending.
QCoro::Task<> HibernationService::hibernate(QString reason)
{
    Q_UNUSED(reason)
    if (m_c.autoHideDuringMatches && !m_c.autoHideDuringMatches())
        co_return;
    // The latest request overwrites an earlier pending one; the running transition is not
    // interrupted.
    if (m_busy) {
        m_pendingTarget = HibernationState::hibernating;
        co_return;
    }
    if (m_state == HibernationState::hibernating)
        co_return;
    stopFlash();
    m_busy = true;
    const std::chrono::milliseconds started = m_c.clock->monotonic();
    QPointer<HibernationService> self(this);
    bool recorded = false;
    try {
        // The index and size are read anew on each round because a task registered during a wait
        // may move the vector's storage. A purge that throws does not stop the ones after it.
        for (std::size_t i = 0; i < m_purgeTasks.size(); ++i) {
            try {
                QCoro::Task<> purge = m_purgeTasks[i].operation();
                co_await purge;
            } catch (...) { }
            if (!self)
                co_return;
        }
        // The frame has to come before minimizing, since a minimized window may no longer draw
        // one.
        QCoro::Task<> pump = pumpOneFrame();
        co_await pump;
        if (!self)
            co_return;
        m_c.window->minimize();
        setState(HibernationState::hibernating);
        setRendererCacheBytes(kHibernatingCacheBytes);
        record(QStringLiteral("hibernate"), started, false);
        // From here on the operation counts as recorded: the wait that follows is not part of its
        // duration, and an exception in it does not add a second, failed entry.
        recorded = true;
        QCoro::Task<> forceHidden = forceHiddenIfEngineDidNot();
        co_await forceHidden;
    } catch (...) {
        if (self && !recorded)
            record(QStringLiteral("hibernate"), started, true);
    }
    if (!self)
        co_return;
    // The busy flag must fall before draining, because the pending wake or hibernate would
    // otherwise only queue itself again.
    m_busy = false;
    QCoro::Task<> drain = drainPending();
    co_await drain;
}

QCoro::Task<> HibernationService::pumpOneFrame()
{
    if (!framesEnabled() || !m_c.window->readyToProduceFrames())
        co_return;
    // The frame's end may never come (nothing is drawn for a window the
    // window manager keeps unexposed); the sequence does not wait for it
    // longer than this.
    QCoro::Task<bool> frame = withTimeout(m_c.window->pumpFrame(), kFrameLimit, *m_c.clock);
    co_await frame;
}

// Gives the engine some time to leave the drawing states by itself and steps in if it has not. A
// wake already pending makes this pointless, so it ends the check.
QCoro::Task<> HibernationService::forceHiddenIfEngineDidNot()
{
    QPointer<HibernationService> self(this);
    try {
        QCoro::Task<> delay = m_c.clock->sleep(kForceHiddenDelay);
        co_await delay;
        if (!self || m_state != HibernationState::hibernating || m_pendingTarget == HibernationState::awake)
            co_return;
        if (!framesEnabled() || !m_c.window->readyToProduceFrames())
            co_return;
        // A window that is no longer minimized was restored during the transition.
        // noteWindowRestoredExternally ignores that while m_busy is set, so it is made good here.
        if (!m_c.window->isMinimized()) {
            QCoro::Task<> restore = applyUserRestore();
            co_await restore;
            co_return;
        }
        // The flag is set only if this call really changed the state, so settleForcedLifecycle
        // later undoes nothing but our own change.
        if (postLifecycleIfChanged(*m_c.lifecycle, AppLifecycleState::hidden))
            m_forcedHidden = true;
    } catch (...) { }
}

// If another app has the foreground and deferral is asked for, the window and state stay as they
// are. Otherwise the window is shown without taking focus and its taskbar button flashes, or it is
// brought to the front in the usual way.
QCoro::Task<> HibernationService::wake(QString reason, bool deferWhileOccluded)
{
    Q_UNUSED(reason)
    if (m_busy) {
        // A pending wake that must not be deferred stays so.
        if (m_pendingTarget == HibernationState::awake && !m_pendingDefer)
            m_pendingDefer = false;
        else
            m_pendingDefer = deferWhileOccluded;
        m_pendingTarget = HibernationState::awake;
        co_return;
    }
    if (m_state == HibernationState::awake)
        co_return;
    m_busy = true;
    const std::chrono::milliseconds started = m_c.clock->monotonic();
    QPointer<HibernationService> self(this);
    bool failed = false;
    try {
        // This stays false where showing without activation is not supported, so the wake then
        // takes the ordinary route and is never deferred.
        bool another = false;
        if (m_c.foreground->isNoActivateSupported()) {
            QCoro::Task<bool> ask = anotherAppHasForeground();
            another = co_await ask;
            if (!self)
                co_return;
        }
        // Otherwise the wake stays owed until a wake without deferral or a
        // restore by hand.
        if (!(another && deferWhileOccluded)) {
            restoreRendererCache();
            bool shown = false;
            if (another) {
                QCoro::Task<bool> showInactive = m_c.foreground->showNoActivate();
                shown = co_await showInactive;
                if (!self)
                    co_return;
                if (shown) {
                    QCoro::Task<bool> flash = m_c.foreground->flashTaskbar();
                    co_await flash;
                    if (!self)
                        co_return;
                    QCoro::Task<> settle = settleForcedLifecycle(true);
                    co_await settle;
                    if (!self)
                        co_return;
                    setState(HibernationState::awake);
                    watchFlash();
                }
            }
            // Also reached when showNoActivate reported failure, so the window still appears,
            // though it then asks for the foreground.
            if (!shown) {
                if (m_c.window->isMinimized())
                    m_c.window->restore();
                m_c.window->show();
                QCoro::Task<> foreground = requestForeground();
                co_await foreground;
                if (!self)
                    co_return;
                QCoro::Task<> settle = settleForcedLifecycle();
                co_await settle;
                if (!self)
                    co_return;
                setState(HibernationState::awake);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // What the window looks like decides the state after an error. Still minimized means still
    // hibernating, with the small cache set again; otherwise, or if even that question throws, the
    // service counts as awake.
    if (failed) {
        bool minimized = false;
        try {
            minimized = m_c.window->isMinimized();
        } catch (...) { }
        if (minimized) {
            setRendererCacheBytes(kHibernatingCacheBytes);
        } else {
            QCoro::Task<> settle = settleForcedLifecycle();
            co_await settle;
            if (!self)
                co_return;
            setState(HibernationState::awake);
        }
    }
    record(QStringLiteral("wake"), started, failed);
    m_busy = false;
    QCoro::Task<> drain = drainPending();
    co_await drain;
}

// No known process, our own process and the desktop count as nobody being in the way. A foreign
// process whose file name is unknown does count as another app.
QCoro::Task<bool> HibernationService::anotherAppHasForeground()
{
    QCoro::Task<std::optional<ForegroundProcess>> ask = m_c.foreground->foregroundProcess();
    const std::optional<ForegroundProcess> process = co_await ask;
    if (!process || process->isOwn)
        co_return false;
    // Windows file names are not case-sensitive.
    if (process->exe && process->exe->compare(QLatin1String(kDesktopExe), Qt::CaseInsensitive) == 0)
        co_return false;
    co_return true;
}

QCoro::Task<> HibernationService::requestForeground()
{
    QPointer<HibernationService> self(this);
    QCoro::Task<bool> bring = m_c.foreground->bringToForeground();
    co_await bring;
    QCoro::Task<> settle = m_c.clock->sleep(kForegroundSettle);
    co_await settle;
    if (!self)
        co_return;
    QCoro::Task<std::optional<bool>> focus = readFocus();
    const std::optional<bool> focused = co_await focus;
    // Only a definite "not focused" leads to the topmost pulse. An unknown focus compares unequal
    // to false and ends here as well.
    if (!self || focused != false)
        co_return;
    // Some window managers raise a window above the others only while it
    // is topmost.
    try {
        m_c.window->setAlwaysOnTop(true);
        QCoro::Task<> pulse = m_c.clock->sleep(kTopmostPulse);
        co_await pulse;
        if (self)
            m_c.window->setAlwaysOnTop(false);
    } catch (...) { }
}

QCoro::Task<std::optional<bool>> HibernationService::readFocus()
{
    if (!m_c.readFocus)
        co_return std::nullopt;
    try {
        QCoro::Task<bool> ask = m_c.readFocus();
        co_return co_await ask;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Does nothing unless hidden was posted by this service. The state is moved on only if it is still
// hidden, so a change the engine made since then stands. Unknown focus leads to inactive, not
// resumed.
QCoro::Task<> HibernationService::settleForcedLifecycle(bool knownUnfocused)
{
    if (!m_forcedHidden)
        co_return;
    m_forcedHidden = false;
    if (knownUnfocused) {
        if (m_c.lifecycle->state() == AppLifecycleState::hidden)
            postLifecycleIfChanged(*m_c.lifecycle, AppLifecycleState::inactive);
        co_return;
    }
    QPointer<HibernationService> self(this);
    QCoro::Task<std::optional<bool>> ask = readFocus();
    const std::optional<bool> focused = co_await ask;
    if (self && m_c.lifecycle->state() == AppLifecycleState::hidden)
        postLifecycleIfChanged(
            *m_c.lifecycle, focused == true ? AppLifecycleState::resumed : AppLifecycleState::inactive);
}

QCoro::Task<> HibernationService::applyUserRestore()
{
    // A restore by hand outranks a hibernation still waiting, which would otherwise minimize the
    // window again as soon as the queue is drained.
    if (m_pendingTarget == HibernationState::hibernating)
        m_pendingTarget.reset();
    setState(HibernationState::awake);
    restoreRendererCache();
    QCoro::Task<> settle = settleForcedLifecycle();
    co_await settle;
}

QCoro::Task<> HibernationService::noteWindowRestoredExternally()
{
    if (m_state != HibernationState::hibernating || m_busy)
        co_return;
    QCoro::Task<> restore = applyUserRestore();
    co_await restore;
}

QCoro::Task<> HibernationService::drainPending()
{
    if (!m_pendingTarget)
        co_return;
    const HibernationState target = *m_pendingTarget;
    // The target is cleared first so that a request arriving during the next transition is kept.
    // If a wake and then a hibernate come in while hibernating, the last target equals the state
    // and nothing runs.
    m_pendingTarget.reset();
    if (target == m_state)
        co_return;
    if (target == HibernationState::awake) {
        QCoro::Task<> next = wake(kCoalesced, m_pendingDefer);
        co_await next;
    } else {
        QCoro::Task<> next = hibernate(kCoalesced);
        co_await next;
    }
}

void HibernationService::watchFlash()
{
    // Set even when there is no notifier to watch, so that the next hibernation still stops the
    // flashing.
    m_flashing = true;
    WindowFocusNotifier *notifier = m_c.focusNotifier ? m_c.focusNotifier() : nullptr;
    // One connection at a time is enough; a second would call the slot twice for each change.
    if (!notifier || m_flashFocusNotifier)
        return;
    m_flashFocusNotifier = notifier;
    m_flashConnection
        = connect(notifier, &WindowFocusNotifier::valueChanged, this, &HibernationService::onFocusWhileFlashing);
}

void HibernationService::onFocusWhileFlashing()
{
    if (m_flashFocusNotifier && m_flashFocusNotifier->value() == true)
        stopFlash();
}

// The flag is cleared before the detached call, so a second stop does not send another request.
void HibernationService::stopFlash()
{
    const bool wasFlashing = m_flashing;
    m_flashing = false;
    QObject::disconnect(m_flashConnection);
    m_flashFocusNotifier = nullptr;
    if (wasFlashing)
        runDetached(m_c.foreground->stopFlash(), QStringLiteral("stop taskbar flash"));
}

} // namespace quorvalis
