/*
 * Connects the page's route to its data loading. A location change stores the match id it carries,
 * and both a new id and the finished page queue one load through the event loop. That load asks
 * the analysis provider for the match under the current steamId, then asks the lessons provider
 * for the same match. If the page opens without a steamId, two temporary connections to the
 * provider wait for one and repeat the load.
 */
#include "presentation/screens/pga_detail/pga_detail_screen_controller.h"

#include "core/navigation/app_routes.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/pga_detail_provider.h"

#include <QLoggingCategory>
#include <QTimer>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcPgaScreen, "quorvalis.pga.screen")

PgaDetailScreenController::Collaborators &installed()
{
    static PgaDetailScreenController::Collaborators collaborators;
    return collaborators;
}

} // namespace

// Copies the installed collaborators at construction, so a later installCollaborators reaches only
// controllers made after it.
PgaDetailScreenController::PgaDetailScreenController(QObject *parent) : PgaDetailScreenController(installed(), parent)
{ }

PgaDetailScreenController::PgaDetailScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{ }

PgaDetailScreenController::~PgaDetailScreenController()
{
    // Disconnecting a handle that was never connected, or is already disconnected, only returns
    // false, so no check is needed.
    disconnect(m_authWait);
    disconnect(m_changeWait);
}

void PgaDetailScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void PgaDetailScreenController::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    const std::optional<RouteMatch> route = AppRoutes::match(location);
    // A location that matches no route gives an empty id, which load() ignores.
    const QString matchId = route ? route->params.value(QStringLiteral("matchId")).toString() : QString();
    const bool newMatch = matchId != m_matchId;
    m_matchId = matchId;
    Q_EMIT changed();
    // Before componentComplete the id is only stored; the load queued there picks it up.
    if (newMatch && m_complete)
        loadAfterThisFrame();
}

void PgaDetailScreenController::componentComplete()
{
    m_complete = true;
    loadAfterThisFrame();
    // Opened before the session was restored: load once it is.
    if (m_collaborators.provider && m_collaborators.provider->steamId().isEmpty())
        waitForCredentials();
}

void PgaDetailScreenController::load()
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

void PgaDetailScreenController::loadAfterThisFrame()
{
    // A page that sets its id and then another in one pass loads once, for
    // the last.
    if (m_loadQueued)
        return;
    // The flag is cleared just before load() runs, so a change made during the load can queue
    // another.
    m_loadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_loadQueued = false;
        load();
    });
}

void PgaDetailScreenController::waitForCredentials()
{
    PGADetailProvider *provider = m_collaborators.provider;
    // The account arrives by updateAuth, which does not notify the page's
    // listeners; either signal may be the first to see it.
    m_authWait = connect(provider, &AuthScopedProvider::authUpdated, this, [this] { retryWhenAuthArrives(); });
    // Both handles are kept because whichever signal first finds a steamId must drop the two
    // connections, or later notifications would load again.
    m_changeWait = connect(provider, &PGADetailProvider::changed, this, [this] { retryWhenAuthArrives(); });
}

void PgaDetailScreenController::retryWhenAuthArrives()
{
    if (!m_collaborators.provider || m_collaborators.provider->steamId().isEmpty())
        return;
    disconnect(m_authWait);
    disconnect(m_changeWait);
    load();
}

} // namespace quorvalis
