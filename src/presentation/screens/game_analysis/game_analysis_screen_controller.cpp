/*
 * Loads the match history after the QML component completes, then keeps it fresh through a
 * focus-gated periodic task. The default constructor copies the installed collaborators, so
 * installCollaborators() has to run before QML creates the tab; a later install does not reach a
 * controller that already exists.
 */
#include "presentation/screens/game_analysis/game_analysis_screen_controller.h"

#include "core/services/window_focus/focus_gated_periodic.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/game_analysis_provider.h"

#include <QTimer>

namespace quorvalis {

namespace {

GameAnalysisScreenController::Collaborators &installed()
{
    static GameAnalysisScreenController::Collaborators collaborators;
    return collaborators;
}

} // namespace

GameAnalysisScreenController::GameAnalysisScreenController(QObject *parent)
    : GameAnalysisScreenController(installed(), parent)
{ }

GameAnalysisScreenController::GameAnalysisScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{ }

GameAnalysisScreenController::~GameAnalysisScreenController() = default;

void GameAnalysisScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void GameAnalysisScreenController::componentComplete()
{
    // Runs on a later pass of the event loop. With this as the context object, the call is dropped
    // if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        load();
        startRefreshTimer();
    });
}

void GameAnalysisScreenController::load()
{
    GameAnalysisProvider *provider = m_collaborators.provider;
    if (!provider)
        return;
    const QString steamId = provider->steamId();
    if (provider->needsRefresh(steamId))
        runDetached(provider->loadGameAnalysis(steamId), QStringLiteral("match history load"));
    else
        runDetached(provider->silentRefresh(), QStringLiteral("match history refresh"));
}

void GameAnalysisScreenController::startRefreshTimer()
{
    // Both are dereferenced below, so neither may be null; focus is handed on as a pointer and is
    // not checked.
    if (!m_collaborators.lifecycle || !m_collaborators.clock)
        return;
    // Destroys the old periodic before the new one is built; assignment alone would build the new
    // one first.
    m_refresh.reset();
    m_refresh = std::make_unique<FocusGatedPeriodic>(
        QStringLiteral("game_analysis_refresh"), kRefreshPeriod,
        [this] {
            // Read again at each tick, because the QPointer turns null once the provider is
            // destroyed.
            if (GameAnalysisProvider *provider = m_collaborators.provider)
                runDetached(provider->silentRefresh(), QStringLiteral("match history refresh"));
        },
        *m_collaborators.lifecycle, m_collaborators.focus, *m_collaborators.clock);
    m_refresh->start();
}

} // namespace quorvalis
