/*
 * Backs the session-end screen with the session's matches, its summary text and the tour steps
 * tied to it. The default constructor copies the collaborators installed earlier, then subscribes
 * to the session and detail providers so that each change rebuilds the match model.
 * componentComplete opens the visit: it notes the time, logs, starts the coached-match check and
 * queues the tour flow. The destructor closes the visit, using m_openedAt and m_captured to tell
 * how far it got.
 */
#include "presentation/screens/session/session_analysis_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/session/session_match_data.h"

#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcSessionScreen, "quorvalis.session.screen")

namespace {

// A function-local static is created on first use, so it does not depend on initialisation order
// between source files; until something is installed, its members are defaults.
SessionAnalysisController::Collaborators &installed()
{
    static SessionAnalysisController::Collaborators collaborators;
    return collaborators;
}

} // namespace

// Takes its own copy, so a later installCollaborators call affects only controllers created after
// it.
SessionAnalysisController::SessionAnalysisController(QObject *parent) : SessionAnalysisController(installed(), parent)
{ }

SessionAnalysisController::SessionAnalysisController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_matchModel(new KeyedListModel(QStringLiteral("matchId"), QByteArrayLiteral("matchData"), this))
{
    if (GoalSettingProvider *session = m_collaborators.session)
        connect(session, &GoalSettingProvider::changed, this, &SessionAnalysisController::refresh);
    if (PGADetailProvider *provider = m_collaborators.provider)
        connect(provider, &PGADetailProvider::changed, this, &SessionAnalysisController::refresh);
    // The first fill is explicit because providers that already hold their data may not signal a
    // change again.
    refresh();
}

SessionAnalysisController::~SessionAnalysisController()
{
    // An invalid time means componentComplete never ran, so there is no visit to close: no event
    // is logged and the analytics stay.
    if (!m_openedAt.isValid())
        return;
    if (m_collaborators.logEvent) {
        const qint64 shownMs = m_openedAt.msecsTo(now());
        m_collaborators.logEvent(QStringLiteral("tab_sessend_close"), { { QStringLiteral("duration_ms"), shownMs } });
    }
    // Set only by the queued call in componentComplete, so a page destroyed before the event loop
    // reaches that call leaves the session's analytics alone.
    if (m_captured) {
        if (GoalSettingProvider *session = m_collaborators.session)
            session->clearSessionAnalytics();
    }
}

void SessionAnalysisController::installCollaborators(Collaborators collaborators)
{
    // Has to run before a controller is made through the default constructor, or that controller
    // starts without services.
    installed() = std::move(collaborators);
}

QDateTime SessionAnalysisController::now() const
{
    // The injected clock is optional; opening time and duration both come through here, so they
    // are measured on the same clock.
    return (m_collaborators.clock ? *m_collaborators.clock : Clock::system()).now();
}

QVariantList SessionAnalysisController::matches() const
{
    QVariantList list;
    const GoalSettingProvider *session = m_collaborators.session;
    if (!session)
        return list;
    // Records are rebuilt on every call, from the matches, their benchmarks and the detail
    // provider, whose pointer may be null here.
    const QList<MatchData> records = buildMatchDataFromMatchEndModel(
        session->sessionMatches(), session->sessionBenchmarks(), m_collaborators.provider.data());
    for (const MatchData &record : records)
        list.append(record.toVariant());
    return list;
}

void SessionAnalysisController::refresh()
{
    QList<QVariantMap> rows;
    for (const QVariant &match : matches())
        rows << match.toMap();
    // Rows are replaced before the signal goes out, so a listener that reads the model in response
    // sees the new ones.
    m_matchModel->setRows(std::move(rows));
    Q_EMIT changed();
}

bool SessionAnalysisController::isEmpty() const
{
    const GoalSettingProvider *session = m_collaborators.session;
    return !session || session->sessionMatches().isEmpty();
}

bool SessionAnalysisController::hasSummary() const
{
    const GoalSettingProvider *session = m_collaborators.session;
    return session && session->sessionAnalytics().has_value();
}

QString SessionAnalysisController::summaryText() const
{
    const GoalSettingProvider *session = m_collaborators.session;
    if (!session || !session->sessionAnalytics())
        return {};
    // An empty result can also be a summary without text; hasSummary tells that apart from having
    // no analytics.
    return session->sessionAnalytics()->result.summary;
}

void SessionAnalysisController::back()
{
    // With matches present, clearing is left to the destructor. It comes before the navigation
    // because leaving may tear the page down.
    if (isEmpty()) {
        if (GoalSettingProvider *session = m_collaborators.session)
            session->clearSessionAnalytics();
    }
    if (m_collaborators.navigate)
        m_collaborators.navigate(QStringLiteral("/game-analysis"));
}

void SessionAnalysisController::componentComplete()
{
    m_openedAt = now();
    if (m_collaborators.logScreenView)
        m_collaborators.logScreenView(QStringLiteral("sessend"));
    if (m_collaborators.logEvent)
        m_collaborators.logEvent(QStringLiteral("tab_sessend_open"), {});
    runDetached(checkFirstCoachedMatch(m_collaborators), QStringLiteral("first coached match check"));
    // The zero timer waits until control returns to the event loop, and passing this as context
    // drops the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_captured = true;
        runTourFlow();
    });
}

void SessionAnalysisController::runTourFlow()
{
    TourProvider *tour = m_collaborators.tour;
    if (!tour)
        return;
    // A paused tour takes precedence: it is resumed and the function returns, so the mini tour
    // cannot start on top of it.
    if (tour->isPausedAtSessionEnd()) {
        runDetached(tour->resumeFromSessionEnd(), QStringLiteral("tour resume at session end"));
        return;
    }
    // The mini tour needs all four: no tour running, its stops not yet seen, the main tour seen,
    // and at least one match on the page.
    if (!tour->isActive() && !tour->hasSeenSessionEndStops() && tour->hasSeenTour() && !isEmpty())
        tour->startSessionEndMiniTour();
}

// The collaborators are taken by value so that the coroutine frame owns them; a reference into the
// controller could dangle after the first suspension.
QCoro::Task<> SessionAnalysisController::checkFirstCoachedMatch(Collaborators collaborators)
{
    const QString steamId = collaborators.steamId ? collaborators.steamId() : QString();
    if (steamId.isEmpty() || !collaborators.isMilestonePending)
        co_return;
    // Runs on after the page is gone; it touches only the services.
    try {
        if (!co_await collaborators.isMilestonePending(kMilestone))
            co_return;
        // The event is logged before the milestone is marked, so it goes out even if marking then
        // fails.
        if (collaborators.logEvent)
            collaborators.logEvent(QStringLiteral("mls_coachedmatch"), {});
        if (collaborators.markMilestoneCompleted)
            co_await collaborators.markMilestoneCompleted(kMilestone);
    } catch (const std::exception &e) {
        // Failures end in the debug log, so an exception from the check does not leave the
        // detached task.
        qCDebug(lcSessionScreen).noquote()
            << QStringLiteral("[SessionAnalysis] mls_coachedmatch check/update failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcSessionScreen).noquote() << "[SessionAnalysis] mls_coachedmatch check/update failed: unknown error";
    }
}

} // namespace quorvalis
