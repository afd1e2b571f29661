/*
 * Keeps one answer to whether the application has the focus and corrects the lifecycle state when
 * the two disagree. Answers come from the foreground channel or, where it gives none, from the
 * window manager. Most pass through apply(), which may hold an activation back, and then commit(),
 * which stores the value and posts the state; readFresh() and the fallback in seed() store the
 * value alone. The coroutines can outlive the notifier, so they test a guarded pointer after a
 * wait before touching members.
 */
#include "core/services/window_focus/window_focus_notifier.h"

#include "core/services/window_focus/window_foreground_channel.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcFocus, "quorvalis.focus")
QPointer<WindowFocusNotifier> g_platformInstance;

QCoro::Task<bool> focusedOf(WindowFocusSource *windowManager)
{
    co_return co_await windowManager->isFocused();
}
} // namespace

// A timeout becomes an exception, not false, so that no answer is never taken for unfocused.
// seed() logs it and leaves the value alone; the query functions pass it on to their caller.
QCoro::Task<bool> askWindowManager(WindowFocusSource &windowManager, Clock &clock)
{
    const std::optional<bool> answer
        = co_await withTimeout(focusedOf(&windowManager), WindowFocusNotifier::kWindowManagerLimit, clock);
    if (!answer)
        throw std::runtime_error("window manager isFocused timed out after 1s");
    co_return *answer;
}

WindowFocusNotifier::WindowFocusNotifier(WindowForegroundChannel &channel, AppLifecycle &lifecycle,
    WindowFocusSource *windowManager, Clock &clock, QObject *parent)
    : QObject(parent), m_channel(channel), m_lifecycle(lifecycle), m_windowManager(windowManager), m_clock(clock)
{
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &WindowFocusNotifier::onLifecycleChanged);
    if (windowManager) {
        connect(windowManager, &WindowFocusSource::focusGained, this, [this] {
            // Where the channel can answer, the window manager's signal is only a prompt to ask
            // it; otherwise the signal itself is the answer. The same holds for lost focus below.
            if (m_channel.isAppActiveSupported())
                runDetached(refreshFromOs(), QStringLiteral("window focus refresh"));
            else
                apply(true);
        });
        connect(windowManager, &WindowFocusSource::focusLost, this, [this] {
            if (m_channel.isAppActiveSupported())
                runDetached(refreshFromOs(), QStringLiteral("window focus refresh"));
            else
                apply(false);
        });
    }
    QPointer<WindowFocusNotifier> self(this);
    m_channel.setAppActivationHandler([self](bool active) {
        if (self)
            self->onAppActivation(active);
    });
    runDetached(seed(), QStringLiteral("window focus seed"));
}

WindowFocusNotifier::~WindowFocusNotifier()
{
    dispose();
}

WindowFocusNotifier *WindowFocusNotifier::platformInstance()
{
    return g_platformInstance;
}

void WindowFocusNotifier::setPlatformInstance(WindowFocusNotifier *notifier)
{
    g_platformInstance = notifier;
}

QCoro::Task<> WindowFocusNotifier::seed()
{
    QPointer<WindowFocusNotifier> self(this);
    const std::optional<bool> answer = co_await refreshFromOs();
    // An answer here has already been applied by refreshFromOs(), so the window manager is asked
    // only when there was none. The guard is tested first because m_windowManager belongs to the
    // object it guards.
    if (!self || answer || !m_windowManager)
        co_return;
    try {
        const bool focused = co_await askWindowManager(*m_windowManager, m_clock);
        // Fills an empty value only: an activation that arrived during the wait is newer and
        // stays.
        if (self && !m_value && !m_disposed)
            setValue(focused);
    } catch (const std::exception &error) {
        qCDebug(lcFocus) << "isFocused failed: " << error.what();
    }
}

QCoro::Task<std::optional<bool>> WindowFocusNotifier::refreshFromOs()
{
    QPointer<WindowFocusNotifier> self(this);
    const std::optional<bool> answer = co_await m_channel.isAppActive();
    if (self && answer && !m_disposed)
        apply(*answer);
    co_return answer;
}

// Stores the answer without posting a lifecycle state, unlike refreshFromOs(). InitialFocusSeed
// compares the state before and after its queries, and a query that posted one would make it give
// up.
QCoro::Task<std::optional<bool>> WindowFocusNotifier::readFresh()
{
    QPointer<WindowFocusNotifier> self(this);
    const std::optional<bool> answer = co_await m_channel.isAppActive();
    if (self && answer && !m_disposed)
        setValue(*answer);
    co_return answer;
}

bool WindowFocusNotifier::hasPendingConfirmation() const
{
    return m_confirmTimer && m_confirmTimer->isActive();
}

void WindowFocusNotifier::onAppActivation(bool active)
{
    apply(active);
}

void WindowFocusNotifier::apply(bool active)
{
    if (m_disposed)
        return;
    if (active && m_channel.isAppActiveSupported() && m_lifecycle.state() == AppLifecycleState::inactive) {
        // An activation while the platform still says inactive must hold
        // for a moment before it counts.
        if (!hasPendingConfirmation()) {
            m_confirmTimer = m_clock.singleShot(kConfirmDelay);
            connect(m_confirmTimer.get(), &ClockTimer::timeout, this,
                [this] { runDetached(confirmActive(), QStringLiteral("window focus confirm")); });
        }
        return;
    }
    // Reached by a deactivation, or by an activation that needs no confirmation; both replace a
    // pending one. A true followed by a false within the delay therefore ends as false at once.
    if (m_confirmTimer)
        m_confirmTimer->stop();
    commit(active);
}

QCoro::Task<> WindowFocusNotifier::confirmActive()
{
    // The fired single-shot timer is inactive: no confirmation is pending.
    QPointer<WindowFocusNotifier> self(this);
    const std::optional<bool> answer = co_await m_channel.isAppActive();
    // Without an answer the activation is dropped and the value stays as it was.
    if (!self || m_disposed || !answer)
        co_return;
    if (!*answer)
        qCDebug(lcFocus) << "active=true did not hold for" << kConfirmDelay.count() << "ms; ignored";
    // Goes straight to commit(): the lifecycle may still be inactive, and apply() would then start
    // another confirmation instead of finishing this one.
    commit(*answer);
}

void WindowFocusNotifier::commit(bool active)
{
    setValue(active);
    // A slot of valueChanged may have disposed the notifier. The state is read only after this
    // point, so a change made by such a slot counts too.
    if (m_disposed)
        return;
    const LifecycleState state = m_lifecycle.state();
    // Only a clear contradiction is corrected. Active with inactive or no state posts resumed, and
    // not active with resumed posts inactive; hidden, paused and detached are left to the
    // platform.
    if (active && (!state || state == AppLifecycleState::inactive)) {
        qCDebug(lcFocus) << "lifecycle is" << (state ? lifecycleStateName(*state) : "null")
                         << "but active=true; posting resumed";
        postLifecycleIfChanged(m_lifecycle, AppLifecycleState::resumed);
    } else if (!active && state == AppLifecycleState::resumed) {
        qCDebug(lcFocus) << "lifecycle is resumed but active=false; posting inactive";
        postLifecycleIfChanged(m_lifecycle, AppLifecycleState::inactive);
    }
}

void WindowFocusNotifier::setValue(bool value)
{
    // The value is empty until the first answer, so a first false also differs from it and is
    // signalled.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

void WindowFocusNotifier::onLifecycleChanged()
{
    // States posted by commit() come back here as well. If the answer is unchanged, the second
    // commit() finds value and state in agreement and posts nothing, which ends the round.
    if (!m_disposed && m_channel.isAppActiveSupported())
        runDetached(refreshFromOs(), QStringLiteral("window focus refresh"));
}

QCoro::Task<bool> WindowFocusNotifier::queryFocused(
    WindowFocusNotifier *notifier, WindowFocusSource &windowManager, Clock &clock)
{
    if (!notifier)
        co_return co_await askWindowManager(windowManager, clock);
    QPointer<WindowFocusNotifier> guard(notifier);
    const std::optional<bool> fresh = co_await notifier->readFresh();
    if (fresh)
        co_return *fresh;
    // Falls back to the last known value before troubling the window manager. The test is whether
    // a value exists, so a stored false is returned as well.
    if (guard && guard->value())
        co_return *guard->value();
    co_return co_await askWindowManager(windowManager, clock);
}

// Unlike queryFocused(), this does not settle for the stored value, and its answers go through
// apply(), so asking can also change the lifecycle state.
QCoro::Task<bool> WindowFocusNotifier::queryFocusedFresh(
    WindowFocusNotifier *notifier, WindowFocusSource &windowManager, Clock &clock)
{
    QPointer<WindowFocusNotifier> guard(notifier);
    if (notifier) {
        const std::optional<bool> fresh = co_await notifier->refreshFromOs();
        if (fresh)
            co_return *fresh;
    }
    const bool focused = co_await askWindowManager(windowManager, clock);
    // The caller gets the answer at once, even when apply() holds it back for confirmation.
    if (guard)
        guard->onAppActivation(focused);
    co_return focused;
}

void WindowFocusNotifier::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that coroutines still waiting find it on resuming and change nothing. The
    // channel and the lifecycle are used below, also from the destructor, so both must outlive the
    // notifier.
    m_disposed = true;
    if (m_confirmTimer)
        m_confirmTimer->stop();
    if (m_windowManager)
        disconnect(m_windowManager, nullptr, this, nullptr);
    m_channel.setAppActivationHandler({});
    disconnect(&m_lifecycle, nullptr, this, nullptr);
}

} // namespace quorvalis
