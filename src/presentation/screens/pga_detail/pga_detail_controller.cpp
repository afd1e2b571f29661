/*
 * Drives the post-game page of one match: it takes the match id from the route, starts the load,
 * and derives the visible panel, tab, status texts and neighbours from its collaborators. Most of
 * these values are computed on demand rather than cached, and one changed signal tells QML to read
 * them again. setLocation and componentComplete both go through a queued load, so several changes
 * in one event-loop pass give a single request. If the account id is missing when the page opens,
 * two temporary connections retry the load once it arrives. Collaborators have to be installed
 * before QML creates the controller.
 */
#include "presentation/screens/pga_detail/pga_detail_controller.h"

#include "core/errors/failure.h"
#include "core/navigation/app_routes.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"

#include <QLoggingCategory>
#include <QTimer>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcPgaScreen, "quorvalis.pga.screen")

// The tour's post-game stops: three on the debrief, then the scorecard chip.
constexpr int kFirstDebriefStop = 20;
constexpr int kLastDebriefStop = 22;
constexpr int kScorecardStop = 23;

PgaDetailController::Collaborators &installed()
{
    // Created on first use and shared by the process; the default constructor copies from it.
    static PgaDetailController::Collaborators collaborators;
    return collaborators;
}

} // namespace

PgaDetailController::PgaDetailController(QObject *parent) : PgaDetailController(installed(), parent)
{ }

// The m_clock initializer reads the member m_collaborators, not the moved-from argument. That
// works because m_collaborators is declared before m_clock in the class, so keep that order.
PgaDetailController::PgaDetailController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_clock(m_collaborators.clock ? m_collaborators.clock : &Clock::system())
{
    // The provider, the history and the visits each feed values that properties compute on demand,
    // so their signals are forwarded as this object's own changed. Any of them may be null, and
    // the values it feeds then fall back to a default.
    if (PGADetailProvider *provider = m_collaborators.provider)
        connect(provider, &PGADetailProvider::changed, this, &PgaDetailController::changed);
    if (GameAnalysisProvider *history = m_collaborators.history)
        connect(history, &GameAnalysisProvider::changed, this, &PgaDetailController::changed);
    if (PgaScorecardVisits *visits = m_collaborators.visits)
        connect(visits, &PgaScorecardVisits::changed, this, &PgaDetailController::changed);
}

PgaDetailController::~PgaDetailController()
{
    disconnect(m_authWait);
    disconnect(m_changeWait);
    // Pairs the close event with the open event from componentComplete, which is also where
    // m_openedAt is set. An object destroyed before completion logs neither.
    if (m_complete) {
        const qint64 duration = m_openedAt.msecsTo(m_clock->now());
        logEvent(QStringLiteral("tab_pga_close"), { { QStringLiteral("duration_ms"), duration } });
    }
}

void PgaDetailController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// Stops at the first entry with this id. For a history of A, B, C, asking for B gives A and C,
// while asking for A gives no previous and B as next. A history that is not loaded gives neither.
PgaMatchNeighbours PgaDetailController::neighbours(
    const std::optional<std::vector<GameAnalysisMatchModel>> &matches, const QString &matchId)
{
    if (!matches)
        return {};
    const std::vector<GameAnalysisMatchModel> &list = *matches;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].matchId != matchId)
            continue;
        PgaMatchNeighbours found;
        if (i > 0)
            found.previous = list[i - 1].matchId;
        if (i + 1 < list.size())
            found.next = list[i + 1].matchId;
        return found;
    }
    return {};
}

// Both ends of the debrief range count: stops 20, 21 and 22 give the debrief, 23 the scorecard,
// and 19 or 24 nothing.
std::optional<QString> PgaDetailController::tabForTourStop(int stopIndex)
{
    if (stopIndex >= kFirstDebriefStop && stopIndex <= kLastDebriefStop)
        return kDebrief;
    if (stopIndex == kScorecardStop)
        return kScorecard;
    return std::nullopt;
}

QStringList PgaDetailController::sectionNamesFor(const QString &tab)
{
    if (tab == kScorecard)
        return { QStringLiteral("scorecard_overview"), QStringLiteral("scorecard_general_stats"),
            QStringLiteral("scorecard_role_specific"), QStringLiteral("scorecard_phase_wise") };
    // Any tab other than the scorecard gets the debrief's sections.
    return { QStringLiteral("debrief_hero"), QStringLiteral("debrief_laning"), QStringLiteral("debrief_midgame"),
        QStringLiteral("debrief_lategame") };
}

void PgaDetailController::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    const std::optional<RouteMatch> route = AppRoutes::match(location);
    // A location that matches no route, or has no such parameter, gives an empty id, for which
    // load does nothing.
    const QString matchId = route ? route->params.value(QStringLiteral("matchId")).toString() : QString();
    const bool newMatch = matchId != m_matchId;
    m_matchId = matchId;
    // Assigned directly rather than through setTab, so location, id and tab change together under
    // the one signal below.
    if (newMatch)
        m_tab = kDebrief;
    Q_EMIT changed();
    // Before completion no load is queued here, because componentComplete queues the first one
    // itself.
    if (newMatch && m_complete)
        loadAfterThisFrame(true);
}

std::shared_ptr<const PGADetailsModel> PgaDetailController::document() const
{
    PGADetailProvider *provider = m_collaborators.provider;
    if (!provider)
        return nullptr;
    // The provider's current document may still be another match's (the
    // previous page's, or a card's load): only this match's counts.
    std::shared_ptr<const PGADetailsModel> held = provider->pgaDetails();
    // The route's id is trimmed for this comparison, so blanks around it do not hide a document
    // the provider holds under the plain id.
    return held && provider->currentMatchId() == m_matchId.trimmed() ? held : nullptr;
}

QString PgaDetailController::heroRole() const
{
    const std::shared_ptr<const PGADetailsModel> held = document();
    if (!held)
        return {};
    const HeroSpecificInfo &hero = held->hero_specific_info;
    return hero.actual_position.isEmpty() ? hero.position : hero.actual_position;
}

void PgaDetailController::openLesson(const QString &viewerUrl)
{
    if (m_matchId.isEmpty() || !m_collaborators.push)
        return;
    m_collaborators.push(QStringLiteral("/lesson/") + m_matchId, { { QStringLiteral("viewerUrl"), viewerUrl } });
}

// The order of the checks matters. An error is shown only when there is no document for this
// match, so a failed refresh keeps the held one on screen. A running load shows "loading" even
// over a held document, and a document with any status other than "pending" or "failed" counts as
// ready.
QString PgaDetailController::viewState() const
{
    PGADetailProvider *provider = m_collaborators.provider;
    if (!provider)
        return QStringLiteral("loading");
    const std::shared_ptr<const PGADetailsModel> document = this->document();
    const PGADetailState state = provider->state();
    if (state == PGADetailState::error && !document)
        return QStringLiteral("error");
    // Also covers a provider that is idle or holds another match's document: without this match's
    // document the page waits.
    if (state == PGADetailState::loading || !document)
        return QStringLiteral("loading");
    if (document->status == u"pending")
        return QStringLiteral("pending");
    if (document->status == u"failed")
        return QStringLiteral("failed");
    return QStringLiteral("ready");
}

QString PgaDetailController::statusTitle() const
{
    const QString state = viewState();
    if (state == u"error")
        return QStringLiteral("Unable to load data");
    if (state == u"pending")
        return QStringLiteral("Analysis still cooking");
    if (state == u"failed") {
        // Both dereferences rely on viewState, which returns "failed" only after finding a
        // provider and this match's document. The error branch of statusMessage relies on the
        // provider in the same way.
        const QString display = m_collaborators.provider->pgaDetails()->failure_display;
        return display.isEmpty() ? QStringLiteral("Analysis failed") : display;
    }
    if (state == u"loading")
        return QStringLiteral("Loading your game analysis data...");
    return {};
}

// "loading" and "ready" have no message, so the result is empty for them.
QString PgaDetailController::statusMessage() const
{
    const QString state = viewState();
    if (state == u"error") {
        const std::shared_ptr<const Failure> failure = m_collaborators.provider->failure();
        return failure && !failure->message().isEmpty() ? failure->message() : QStringLiteral("Something went wrong");
    }
    if (state == u"pending")
        return QStringLiteral("We're still parsing this match. This usually takes a couple of minutes. Check back "
                              "shortly.");
    if (state == u"failed") {
        const QString reason = m_collaborators.provider->pgaDetails()->failure_reason;
        return reason.isEmpty() ? QStringLiteral("We couldn't finish analyzing this match. Try again or pick another "
                                                 "match from your session.")
                                : reason;
    }
    return {};
}

PgaMatchNeighbours PgaDetailController::neighbours() const
{
    // Searched anew on every call, so hasPrevious, hasNext and the open methods follow the current
    // history.
    GameAnalysisProvider *history = m_collaborators.history;
    return history ? neighbours(history->matches(), m_matchId) : PgaMatchNeighbours {};
}

bool PgaDetailController::scorecardHighlight() const
{
    PgaScorecardVisits *visits = m_collaborators.visits;
    // Without a visits store no match counts as visited, so the highlight stays on whenever the
    // debrief is selected.
    return m_tab == kDebrief && !(visits && visits->contains(m_matchId));
}

// QML calls this once the initial properties are set, so the location is normally known here.
// m_complete is set first, and from then on setLocation queues its own loads.
void PgaDetailController::componentComplete()
{
    m_complete = true;
    m_openedAt = m_clock->now();
    if (m_collaborators.logScreenView)
        m_collaborators.logScreenView(QStringLiteral("pga"));
    logEvent(QStringLiteral("tab_pga_open"));
    if (TourProvider *tour = m_collaborators.tour) {
        connect(tour, &TourProvider::changed, this, &PgaDetailController::onTourChanged);
        // A tour that is already running may send no further signal, so its current stop is
        // applied once by hand.
        onTourChanged();
    }
    loadAfterThisFrame(false);
    // Opened before the session was restored: load once it is.
    if (m_collaborators.provider && m_collaborators.provider->steamId().isEmpty())
        waitForCredentials();
}

// Returns quietly without a match or an account id, so callers need no checks of their own. The
// load is not awaited; its outcome reaches the page through the provider's changed signal.
void PgaDetailController::load()
{
    PGADetailProvider *provider = m_collaborators.provider;
    if (!provider || m_matchId.isEmpty())
        return;
    const QString steamId = provider->steamId();
    if (steamId.isEmpty()) {
        qCDebug(lcPgaScreen).noquote() << "[PGA] _loadPgaDetailScreen skipped: steamId is empty, waiting for auth";
        return;
    }
    runDetached(provider->loadPGADetails(m_matchId, steamId), QStringLiteral("analysis load"));
    if (m_collaborators.lessons)
        m_collaborators.lessons->ensureLoaded(m_matchId);
}

void PgaDetailController::selectTab(int index)
{
    const QString tab = index != 0 ? kScorecard : kDebrief;
    if (tab == m_tab)
        return;
    setTab(tab);
    // Logged here rather than in setTab, so the event stands for a chip press that really changed
    // the tab.
    logEvent(QStringLiteral("tab_phanalysis_pga"), { { QStringLiteral("section_viewed"), tab } });
}

void PgaDetailController::openPrevious()
{
    openMatch(neighbours().previous);
}

void PgaDetailController::openNext()
{
    openMatch(neighbours().next);
}

// An absent neighbour, as at either end of the history, makes this a no-op. No state changes here;
// the new id takes effect when the route comes back through setLocation.
void PgaDetailController::openMatch(const std::optional<QString> &matchId)
{
    if (!matchId || matchId->isEmpty() || !m_collaborators.go)
        return;
    m_collaborators.go(QStringLiteral("/postgame-game-analysis/") + *matchId);
}

void PgaDetailController::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Marked before changed is emitted, so a binding that reads scorecardHighlight again already
    // finds the visit recorded.
    if (m_tab == kScorecard && m_collaborators.visits)
        m_collaborators.visits->markShown(m_matchId);
    Q_EMIT changed();
}

void PgaDetailController::loadAfterThisFrame(bool scrollToTop)
{
    // A scroll request is kept even when a load is already queued: a call with false followed by
    // one with true gives one timer that scrolls and then loads once.
    m_scrollQueued = m_scrollQueued || scrollToTop;
    // A page that sets its id and then another in one pass loads once, for
    // the last.
    if (m_loadQueued)
        return;
    m_loadQueued = true;
    // Passing this as context cancels the callback if the controller is destroyed first. The delay
    // of zero runs it after control returns to the event loop.
    QTimer::singleShot(0, this, [this] {
        // Both flags are cleared before the signal is emitted, so a handler that changes the
        // location can queue a fresh load.
        m_loadQueued = false;
        if (std::exchange(m_scrollQueued, false))
            Q_EMIT scrollToTopRequested();
        load();
    });
}

void PgaDetailController::waitForCredentials()
{
    // The caller has checked that the provider exists; connecting to a null one would leave
    // nothing to wait on.
    PGADetailProvider *provider = m_collaborators.provider;
    // The account arrives by updateAuth, which does not notify the page's
    // listeners; either signal may be the first to see it.
    m_authWait = connect(provider, &AuthScopedProvider::authUpdated, this, [this] { retryWhenAuthArrives(); });
    m_changeWait = connect(provider, &PGADetailProvider::changed, this, [this] { retryWhenAuthArrives(); });
}

void PgaDetailController::retryWhenAuthArrives()
{
    // Either signal can fire for other reasons while the account id is still empty, so the wait
    // goes on until it is there.
    if (!m_collaborators.provider || m_collaborators.provider->steamId().isEmpty())
        return;
    // Both connections go before the load, because the load may make the provider emit changed and
    // would otherwise start this again.
    disconnect(m_authWait);
    disconnect(m_changeWait);
    load();
}

void PgaDetailController::onTourChanged()
{
    // Stops that belong to other pages give no tab below and leave the current one alone.
    TourProvider *tour = m_collaborators.tour;
    if (!tour || !tour->isActive())
        return;
    // The tour shows a tab by a plain switch: no analytics event.
    if (const std::optional<QString> tab = tabForTourStop(tour->stopIndex()))
        setTab(*tab);
}

void PgaDetailController::logEvent(const QString &name, const QVariantMap &parameters) const
{
    // Analytics are optional; without a sink the event is dropped and callers need no check.
    if (m_collaborators.logEvent)
        m_collaborators.logEvent(name, parameters);
}

} // namespace quorvalis
