/*
 * Drives the launch button of the goals page and reports how a launch went. Provider changes are
 * passed on as the page's own signal, and label and enabled state are read from the provider on
 * demand, not stored. A press starts a detached coroutine that may outlive the page, so it works
 * on guarded pointers and its own copy of the log function. A failure comes back as a notice,
 * which goes to the snack bar and is also held as the message until a timer clears it.
 */
#include "presentation/screens/goals/goals_screen_controller.h"

#include "core/errors/exception_text.h"
#include "core/services/game/game_launcher.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/common/snack_bar_queue.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcGoalsScreen, "quorvalis.goalsscreen")

namespace {

// Built on first use. The default constructor copies it, so installing new collaborators affects
// controllers made afterwards and leaves existing ones as they are.
GoalsScreenController::Collaborators &installed()
{
    static GoalsScreenController::Collaborators collaborators;
    return collaborators;
}

} // namespace

GoalsScreenController::GoalsScreenController(QObject *parent) : GoalsScreenController(installed(), parent)
{ }

GoalsScreenController::GoalsScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    if (m_c.provider)
        connect(m_c.provider, &GoalSettingProvider::changed, this, &GoalsScreenController::changed);
    connect(&cue(), &CoachedSessionCue::requestsChanged, this, &GoalsScreenController::cueRaised);
    // The destructor subtracts this from a second reading of the same clock, so a clock passed in
    // must outlive the controller.
    m_openedAt = (m_c.clock ? *m_c.clock : Clock::system()).monotonic();
    if (m_c.logScreenView)
        m_c.logScreenView(QStringLiteral("gsettings"));
    logEvent(QStringLiteral("tab_gsetting_open"));
}

void GoalsScreenController::logEvent(const QString &name, const QVariantMap &parameters) const
{
    if (m_c.logEvent)
        m_c.logEvent(name, parameters);
}

CoachedSessionCue &GoalsScreenController::cue() const
{
    return m_c.cue ? *m_c.cue : CoachedSessionCue::instance();
}

bool GoalsScreenController::takeCue()
{
    return cue().take();
}

GoalsScreenController::~GoalsScreenController()
{
    const std::chrono::milliseconds open = (m_c.clock ? *m_c.clock : Clock::system()).monotonic() - m_openedAt;
    logEvent(QStringLiteral("tab_gsetting_close"), { { QStringLiteral("duration_ms"), qint64(open.count()) } });
}

void GoalsScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

QString GoalsScreenController::labelFor(GoalSettingProvider::LaunchGameState state)
{
    switch (state) {
    case GoalSettingProvider::LaunchGameState::ready:
        return QStringLiteral("Launch Game");
    case GoalSettingProvider::LaunchGameState::launching:
        return QStringLiteral("Launching...");
    case GoalSettingProvider::LaunchGameState::running:
        return QStringLiteral("Launched");
    case GoalSettingProvider::LaunchGameState::error:
        return QStringLiteral("Launch failed");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new state is left out above.
    return QStringLiteral("Launch Game");
}

QString GoalsScreenController::launchLabel() const
{
    // Without a provider the label still reads as ready, while launchEnabled() returns false.
    return labelFor(m_c.provider ? m_c.provider->launchState() : GoalSettingProvider::LaunchGameState::ready);
}

bool GoalsScreenController::launchEnabled() const
{
    if (!m_c.provider)
        return false;
    // The provider takes a launch from `error` too; without this a failed
    // launch would keep the button dead until the app restarts.
    const GoalSettingProvider::LaunchGameState state = m_c.provider->launchState();
    return state == GoalSettingProvider::LaunchGameState::ready || state == GoalSettingProvider::LaunchGameState::error;
}

// The state is tested again here because QML can call this whatever the button shows. Failures of
// the provider's launch are handled inside launchRoutine; the catch below takes what is thrown
// while starting the routine or telling the tour. The tour hears of the press once the routine has
// been started, without waiting for the game.
void GoalsScreenController::launch()
{
    if (!launchEnabled())
        return;
    try {
        runDetached(launchRoutine(QPointer<GoalsScreenController>(this), m_c.provider, sessionLog()),
            QStringLiteral("goals page launch"));
        if (m_c.tourActionTaken)
            m_c.tourActionTaken(kLaunchTourStop);
        else if (m_c.tour)
            m_c.tour->notifyAnchorActionTaken(kLaunchTourStop);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        qCWarning(lcGoalsScreen).noquote() << QStringLiteral("Error launching game: ") + error;
        // C++ exceptions carry no stack; the report's own trace is the one.
        const QString stack;
        if (m_c.reportError)
            m_c.reportError(error, stack, QStringLiteral("goals_screen"));
        else
            runDetached(SentryService::instance().recordError(error, stack, QStringLiteral("goals_screen")),
                QStringLiteral("launch error report"));
        sessionLog()(QStringLiteral("Error launching game: ") + error, QStringLiteral("goals_screen"));
    }
}

// Neither result refers to this controller: the installed function is returned as a copy and the
// fallback captures nothing. That lets launchRoutine keep logging after the page is gone.
GoalsScreenController::SessionLog GoalsScreenController::sessionLog() const
{
    if (m_c.sessionLog)
        return m_c.sessionLog;
    return [](const QString &message, const QString &tag) {
        runDetached(QuorvalisLogger::instance().log(message, tag), QStringLiteral("session log"));
    };
}

// Static, with its arguments taken by value, so the coroutine owns all it needs across the wait.
// `self` may turn null during that wait and is tested before the notice is shown; the failure is
// reported either way.
QCoro::Task<> GoalsScreenController::launchRoutine(
    QPointer<GoalsScreenController> self, QPointer<GoalSettingProvider> provider, SessionLog sessionLog)
{
    qCInfo(lcGoalsScreen).noquote() << "[UI] Launch button pressed";
    if (!provider)
        co_return;
    try {
        QCoro::Task<> launching = provider->launch();
        co_await launching;
        qCInfo(lcGoalsScreen).noquote() << "[UI] Launch completed successfully";
    } catch (...) {
        const LaunchFailureNotice notice = reportLaunchFailure(std::current_exception(), sessionLog);
        if (self)
            self->showMessage(notice.text, notice.time);
    }
}

// Rethrows to sort the error by type, so `error` must hold an exception: rethrowing a null pointer
// is undefined. The Steam text stays for 4000 ms, other failures for 5000 ms.
GoalsScreenController::LaunchFailureNotice GoalsScreenController::launchFailureNotice(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SteamNotRunningException &) {
        return { kSteamNotRunningText, kSteamMessageTime };
    } catch (...) {
        return { QStringLiteral("Failed to launch: ") + exceptionText(std::current_exception()), kFailureMessageTime };
    }
}

GoalsScreenController::LaunchFailureNotice GoalsScreenController::reportLaunchFailure(
    const std::exception_ptr &error, const SessionLog &sessionLog)
{
    try {
        std::rethrow_exception(error);
    } catch (const SteamNotRunningException &) {
        qCInfo(lcGoalsScreen).noquote() << "[UI] Steam not running";
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        qCWarning(lcGoalsScreen).noquote() << QStringLiteral("[UI] Launch failed: ") + text;
        // An empty log function is accepted and skipped; calling it would throw
        // std::bad_function_call.
        if (sessionLog)
            sessionLog(QStringLiteral("UI launch error: ") + text + u'\n', QStringLiteral("ERROR"));
    }
    return launchFailureNotice(error);
}

void GoalsScreenController::showMessage(const QString &text, std::chrono::milliseconds time)
{
    SnackBarEntry entry;
    entry.text = text;
    entry.leavesAfter = time;
    (m_c.snackBar ? *m_c.snackBar : SnackBarQueue::instance()).show(std::move(entry));
    m_message = text;
    Q_EMIT messageChanged();
    // Replacing the pointer destroys the timer of an earlier message. Otherwise a failure shown 3
    // seconds after another 5-second one would lose its text after 2 seconds, when the first timer
    // fired.
    m_messageTimer = (m_c.clock ? *m_c.clock : Clock::system()).singleShot(time);
    connect(m_messageTimer.get(), &ClockTimer::timeout, this, [this] {
        m_message.clear();
        Q_EMIT messageChanged();
    });
}

} // namespace quorvalis
