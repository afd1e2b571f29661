/*
 * Builds a one-line status text from the inputs that gate animation. The lifecycle and the breath
 * probe are registered beforehand in process-wide state, while focus and tickers are looked up
 * when line() runs.
 */
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"

#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"

#include <QPointer>

namespace quorvalis {

namespace {
// Reads as null once the lifecycle object is destroyed.
QPointer<AppLifecycle> g_lifecycle;
} // namespace

std::function<QString()> &ForegroundGateDiagnostics::breathProbe()
{
    // Handed out by reference: assigning installs a probe, and assigning an empty function removes
    // it.
    static std::function<QString()> probe;
    return probe;
}

void ForegroundGateDiagnostics::setLifecycle(AppLifecycle *lifecycle)
{
    g_lifecycle = lifecycle;
}

QString ForegroundGateDiagnostics::line()
{
    try {
        // A missing lifecycle and one without a state both end up as "null".
        const LifecycleState state = g_lifecycle ? g_lifecycle->state() : std::nullopt;
        const QString lifecycle = state ? QString::fromLatin1(lifecycleStateName(*state)) : QStringLiteral("null");
        // "none" means there is no notifier, "null" a notifier without a value.
        QString focus = QStringLiteral("none");
        if (const WindowFocusNotifier *notifier = WindowFocusNotifier::platformInstance()) {
            const std::optional<bool> v = notifier->value();
            focus = v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
        }
        const std::optional<bool> tickersValue = TickersEnabled::appValue();
        const QString tickers
            = tickersValue ? (*tickersValue ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("unset");
        const std::function<QString()> &probe = breathProbe();
        // Calling an empty std::function throws, which would turn the whole line into
        // "unavailable".
        const QString breath = probe ? probe() : QStringLiteral("none");
        return QStringLiteral("lifecycle=%1 focus=%2 tickers=%3 breath=%4").arg(lifecycle, focus, tickers, breath);
    } catch (...) {
        return QStringLiteral("unavailable");
    }
}

} // namespace quorvalis
