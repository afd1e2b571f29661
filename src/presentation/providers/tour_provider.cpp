/*
 * Runs the guided tour as a small state machine: an active flag, a stop index, a mode and a
 * mini-tour flag, with the progress marks kept in storage. A tour starts as a first run, a replay,
 * a resumed pause or the short session-end tour, moves by next, back or a jump, and ends by
 * skipping, completing or pausing. Events read the stop and mode at the moment of the call, so
 * each method sets these before it logs. The ending methods clear the active flag before their
 * first storage write, which makes repeated calls harmless while the writes run.
 */
#include "presentation/providers/tour_provider.h"

#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "presentation/widgets/tour/tour_copy.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcTour, "quorvalis.tour")

QString tourModeWireName(TourMode mode)
{
    // These names are written to storage and sent with events, so changing one makes a mode stored
    // earlier unreadable.
    switch (mode) {
    case TourMode::firstRun:
        return QStringLiteral("first_run");
    case TourMode::replay:
        return QStringLiteral("replay");
    case TourMode::sessionEnd:
        return QStringLiteral("session_end");
    }
    Q_UNREACHABLE();
}

std::optional<TourMode> tourModeFromWireName(const QString &name)
{
    // Searches through tourModeWireName(), so the two directions cannot disagree. A new mode must
    // be added to this list as well, or its stored name will not be recognised.
    for (TourMode mode : { TourMode::firstRun, TourMode::replay, TourMode::sessionEnd }) {
        if (tourModeWireName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

TourProvider::TourProvider(StorageService *storage, AnalyticsService *analytics, QObject *parent)
    : QObject(parent), m_storage(storage), m_analytics(analytics)
{ }

StorageService &TourProvider::storage() const
{
    // An injected service wins; otherwise the application's shared one is looked up on each call.
    return m_storage ? *m_storage : StorageService::instance();
}

AnalyticsService &TourProvider::analytics() const
{
    return m_analytics ? *m_analytics : AnalyticsService::instance();
}

bool TourProvider::hasSeenTour() const
{
    return storage().isWelcomeTourCompleted();
}

bool TourProvider::hasSeenSessionEndStops() const
{
    return storage().isWelcomeTourSessionEndSeen();
}

bool TourProvider::isPausedAtSessionEnd() const
{
    return storage().isWelcomeTourPausedAtSessionEnd();
}

// The member changes at once while the write runs detached, so an event logged right after this
// call carries the new mode.
void TourProvider::setMode(TourMode mode)
{
    m_mode = mode;
    runDetached(storage().setWelcomeTourMode(tourModeWireName(mode)), QStringLiteral("TourProvider.setMode"));
}

void TourProvider::logEvent(const QString &name)
{
    runDetached(
        analytics().logEvent(name,
            { { QStringLiteral("stop_index"), m_stopIndex }, { QStringLiteral("tour_mode"), tourModeWireName(m_mode) },
                { QStringLiteral("total_stops"), kTotalStops } }),
        QStringLiteral("TourProvider.logEvent ") + name);
}

bool TourProvider::copyMissing() const
{
    if (TourCopy::isLoaded())
        return false;
    // Without its texts no stop can be drawn; the tour stays off.
    qCWarning(lcTour).noquote() << "[TOUR] the tour copy is not loaded; the tour stays off";
    return true;
}

bool TourProvider::maybeStart()
{
    // Returns true only when this call started the tour. The stored mark is read last, after the
    // active flag and the tour copy have been checked.
    if (m_isActive) {
        qCDebug(lcTour).noquote() << "[TOUR] should show tour: no (already active)";
        return false;
    }
    if (copyMissing())
        return false;
    if (hasSeenTour()) {
        qCDebug(lcTour).noquote() << "[TOUR] should show tour: false (already seen)";
        return false;
    }
    m_isActive = true;
    m_stopIndex = kFirstStop;
    setMode(TourMode::firstRun);
    qCDebug(lcTour).noquote() << "[TOUR] should show tour: true (first launch)";
    logEvent(QStringLiteral("tour_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
    return true;
}

void TourProvider::next()
{
    if (!m_isActive)
        return;
    // The task runs up to its first suspension inside this call, so the active flag is cleared
    // before next() returns and another click does nothing.
    if (m_stopIndex >= kLastStop) {
        runDetached(complete(), QStringLiteral("TourProvider.complete"));
        return;
    }
    ++m_stopIndex;
    qCDebug(lcTour).noquote() << "[TOUR] advanced to stop" << m_stopIndex;
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

void TourProvider::back()
{
    if (!m_isActive || m_stopIndex <= kFirstStop)
        return;
    // The mini-tour begins at the session summary, so going back stops there instead of entering
    // stops that it never showed.
    if (m_isSessionEndMiniTour && m_stopIndex <= kSessionSummaryStop)
        return;
    --m_stopIndex;
    qCDebug(lcTour).noquote() << "[TOUR] went back to stop" << m_stopIndex;
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::skip()
{
    if (!m_isActive)
        co_return;
    logEvent(QStringLiteral("tour_skipped"));
    // Copied because the flag is cleared just below, and the choice of mark to write comes after a
    // wait.
    const bool wasMiniTour = m_isSessionEndMiniTour;
    m_isActive = false;
    m_isSessionEndMiniTour = false;
    qCDebug(lcTour).noquote() << "[TOUR] skipped at stop" << m_stopIndex;
    // Drops the pause mark, or a later session end could resume a tour that the player has
    // skipped.
    co_await storage().setWelcomeTourPausedAtSessionEnd(false);
    // Skipping the mini-tour marks only the session-end stops as seen; the welcome tour's own mark
    // stays as it was.
    if (wasMiniTour)
        co_await storage().setWelcomeTourSessionEndSeen(true);
    else
        co_await storage().setWelcomeTourCompleted(true);
    // Sent after the writes have finished, so listeners that ask for the stored marks are not told
    // too early.
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::complete()
{
    if (!m_isActive)
        co_return;
    logEvent(QStringLiteral("tour_completed"));
    m_isActive = false;
    qCDebug(lcTour).noquote() << "[TOUR] completed at stop" << m_stopIndex;
    co_await storage().setWelcomeTourPausedAtSessionEnd(false);
    // Written even when the mark is set already, as no earlier value is checked; the session-end
    // mark is left alone.
    co_await storage().setWelcomeTourCompleted(true);
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::replay()
{
    if (copyMissing())
        co_return;
    // All three marks are cleared before the tour turns active, so a failed write raises before
    // any tour state has changed. There is no check for a running tour: a replay restarts it at
    // the first stop and ends a mini-tour.
    co_await storage().setWelcomeTourCompleted(false);
    co_await storage().setWelcomeTourPausedAtSessionEnd(false);
    co_await storage().setWelcomeTourSessionEndSeen(false);
    m_isActive = true;
    m_isSessionEndMiniTour = false;
    setMode(TourMode::replay);
    m_stopIndex = kFirstStop;
    qCDebug(lcTour).noquote() << "[TOUR] replay triggered";
    logEvent(QStringLiteral("tour_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::pauseUntilSessionEnd()
{
    if (!m_isActive)
        co_return;
    logEvent(QStringLiteral("tour_paused"));
    // The tour is hidden, not finished: only the pause mark is written, and the completed mark is
    // not touched.
    m_isActive = false;
    qCDebug(lcTour).noquote().nospace() << "[TOUR] paused at stop " << m_stopIndex << " until session end";
    co_await storage().setWelcomeTourPausedAtSessionEnd(true);
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::resumeFromSessionEnd()
{
    // Needs an inactive tour, a stored pause and the loaded copy. A missing copy leaves the pause
    // mark in place, so a later call can still resume.
    if (m_isActive || !isPausedAtSessionEnd() || copyMissing())
        co_return;
    // Set before the write below, so a second call during that wait is turned away.
    m_isActive = true;
    // Resuming goes to the session summary whatever stop the tour was paused at. A stored mode
    // name that is not recognised leaves the current mode unchanged.
    m_stopIndex = kSessionSummaryStop;
    // The stored mode is gone after a window close; the current one stays then.
    if (const auto stored = storage().welcomeTourMode())
        m_mode = tourModeFromWireName(*stored).value_or(m_mode);
    qCDebug(lcTour).noquote() << "[TOUR] resuming from session end at stop 15";
    co_await storage().setWelcomeTourPausedAtSessionEnd(false);
    logEvent(QStringLiteral("tour_resumed"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

void TourProvider::startSessionEndMiniTour()
{
    if (m_isActive || copyMissing())
        return;
    m_isActive = true;
    m_isSessionEndMiniTour = true;
    // Assigned directly instead of through setMode(), so the stored mode is not overwritten and a
    // paused tour can still read its own mode when it resumes.
    m_mode = TourMode::sessionEnd;
    m_stopIndex = kSessionSummaryStop;
    qCDebug(lcTour).noquote() << "[TOUR] mini-tour started at stop" << m_stopIndex;
    logEvent(QStringLiteral("tour_session_end_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::completeMiniTour()
{
    // Refuses a full tour, which complete() ends. This one marks only the session-end stops as
    // seen, so the welcome tour's completion is unaffected.
    if (!m_isActive || !m_isSessionEndMiniTour)
        co_return;
    logEvent(QStringLiteral("tour_completed"));
    m_isActive = false;
    m_isSessionEndMiniTour = false;
    qCDebug(lcTour).noquote() << "[TOUR] mini-tour completed at stop" << m_stopIndex;
    co_await storage().setWelcomeTourSessionEndSeen(true);
    Q_EMIT changed();
}

QCoro::Task<> TourProvider::markSessionEndStopsSeen()
{
    // Independent of any running tour: it skips the write when the mark is set, and neither logs
    // an event nor notifies.
    if (hasSeenSessionEndStops())
        co_return;
    co_await storage().setWelcomeTourSessionEndSeen(true);
}

void TourProvider::jumpToGameAnalysis()
{
    if (!m_isActive)
        return;
    // Moves there from any stop, forwards or backwards, and logs a view for the target only, not
    // for the stops passed over.
    m_stopIndex = kGameAnalysisStop;
    qCDebug(lcTour).noquote() << "[TOUR] jumped to Game Analysis at stop" << m_stopIndex;
    logEvent(QStringLiteral("tour_stop_viewed"));
    Q_EMIT changed();
}

void TourProvider::notifyAnchorActionTaken(int stop)
{
    // The reported stop must be the current one. If an ordinary stop n is reported twice, the
    // first report moves on to n + 1 and the second no longer matches, so no stop is skipped.
    if (!m_isActive || stop != m_stopIndex)
        return;
    qCDebug(lcTour).noquote() << "[TOUR] anchor-action taken at stop" << stop;
    // Launching the game pauses the tour instead of advancing it; resumeFromSessionEnd() picks it
    // up again. A repeated report finds the tour inactive and is ignored.
    if (stop == kLaunchGameStop)
        runDetached(pauseUntilSessionEnd(), QStringLiteral("TourProvider.pauseUntilSessionEnd"));
    else
        next();
}

} // namespace quorvalis
