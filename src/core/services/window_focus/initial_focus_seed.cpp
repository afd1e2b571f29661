/*
 * Posts inactive only after two separate queries both say the window has no focus and the
 * lifecycle state has stayed the same throughout. A single positive answer, a state change or an
 * exception ends the attempt with the state left alone.
 */
#include "core/services/window_focus/initial_focus_seed.h"

#include "core/services/window_focus/app_lifecycle.h"

#include <QLoggingCategory>

#include <exception>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcFocusSeed, "quorvalis.focus")
}

QCoro::Task<> InitialFocusSeed::apply(AppLifecycle &lifecycle, std::function<QCoro::Task<bool>()> queryFocused)
{
    try {
        if (!lifecycleIsForeground(lifecycle.state()))
            co_return;
        // May be empty: a state not yet reported counts as foreground, so it can be seeded too.
        const LifecycleState seen = lifecycle.state();
        if (co_await queryFocused())
            co_return;
        // A state that arrived during the wait is newer than the seed and must win.
        if (!lifecycleIsForeground(lifecycle.state()) || lifecycle.state() != seen)
            co_return;
        if (co_await queryFocused())
            co_return;
        if (lifecycle.state() != seen)
            co_return;
        qCDebug(lcFocusSeed) << "window started unfocused but lifecycle is"
                             << (seen ? lifecycleStateName(*seen) : "null") << "; seeding inactive (#308)";
        postLifecycleIfChanged(lifecycle, AppLifecycleState::inactive);
    } catch (const std::exception &error) {
        qCDebug(lcFocusSeed) << "initial focus seed skipped: " << error.what();
    }
}

} // namespace quorvalis
