#pragma once

// The signed-in player's match history: the first page, further pages of 20
// appended on request within a window of the 200 most recent matches, and a
// quiet refresh of the first page. Matches whose replay was never recorded
// never reach a view. Everything held belongs to one Steam id: a different
// account starts from nothing, and each load, a good refresh and a new
// account drop whatever was still on its way, so the load started last is
// the one that shows.

#include "core/errors/failure.h"
#include "data/models/game_analysis/game_analysis_models.h"
#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_match_list_model.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

class ErrorReporter;
class GameAnalysisRepository;

class GameAnalysisProvider : public AuthScopedProvider
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(GameAnalysisMatchListModel *matches READ matchesModel CONSTANT)
    Q_PROPERTY(GameAnalysisMatchListModel *recentMatches READ recentMatchesModel CONSTANT)

public:
    enum class State { initial, loading, loaded, error };
    Q_ENUM(State)

    using RepositoryFactory = std::function<std::shared_ptr<GameAnalysisRepository>(const QString &token)>;

    struct Dependencies
    {
        // Built for every new session token; unset: nothing ever loads.
        RepositoryFactory repository;
        // Where failures are reported; SentryService::instance() when null.
        ErrorReporter *reporter = nullptr;
    };

    static constexpr qint64 kPageSize = 20;
    static constexpr size_t kMaxMatches = 200;

    GameAnalysisProvider(Dependencies dependencies, QObject *parent);
    // Without a repository until the app's sources are handed over.
    explicit GameAnalysisProvider(QObject *parent = nullptr);
    ~GameAnalysisProvider() override;

    // The same pair changes nothing. A new token makes a new repository; a
    // new Steam id also forgets the previous player's history and notifies.
    void updateAuth(const QString &token, const QString &steamId);

    // The first page, from the stored copy when the backend cannot give it.
    QCoro::Task<> loadGameAnalysis(QString steamId);
    // The first page again, without a loading state; a failure changes
    // nothing. Skipped while a load runs.
    QCoro::Task<> silentRefresh();
    // The next page after every match received since the first page.
    QCoro::Task<> loadMoreMatches();
    // False while the first page of this Steam id is held.
    bool needsRefresh(const QString &steamId) const;
    // Answers that arrive afterwards change nothing and notify nobody.
    void dispose();

    State state() const { return m_state; }
    // "GameAnalysisState." and the member's name.
    static QString stateText(State state);
    std::shared_ptr<const GameAnalysisResponseModel> gameAnalysis() const { return m_gameAnalysis; }
    // The first page and every further page since, at most 200 entries.
    const std::vector<GameAnalysisMatchModel> &allMatches() const { return m_allMatches; }
    const std::optional<GameAnalysisPaginationModel> &pagination() const { return m_pagination; }
    bool hasMore() const { return m_pagination && m_pagination->hasMore; }
    std::shared_ptr<const Failure> failure() const { return m_failure; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &currentSteamId() const { return m_currentSteamId; }

    // The accumulated list, else the first page's matches; none before a
    // first page. Without unrecorded replays.
    const std::optional<std::vector<GameAnalysisMatchModel>> &matches() const { return m_matches.matches(); }
    // The first page's matches in the server's order, without unrecorded
    // replays; none before a first page.
    const std::optional<std::vector<GameAnalysisMatchModel>> &recentMatches() const
    {
        return m_recentMatches.matches();
    }
    GameAnalysisMatchListModel *matchesModel() { return &m_matches; }
    GameAnalysisMatchListModel *recentMatchesModel() { return &m_recentMatches; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    // Whatever is on its way for the list held now is dropped when it comes.
    void startGeneration();
    void forgetPlayer();
    void takeFirstPage(std::shared_ptr<const GameAnalysisResponseModel> page);
    void report(const QString &error, const QString &reason);
    ErrorReporter &reporter() const;

    RepositoryFactory m_factory;
    ErrorReporter *m_reporter = nullptr;
    std::shared_ptr<GameAnalysisRepository> m_repository;

    State m_state = State::initial;
    std::shared_ptr<const GameAnalysisResponseModel> m_gameAnalysis;
    std::vector<GameAnalysisMatchModel> m_allMatches;
    std::optional<GameAnalysisPaginationModel> m_pagination;
    std::shared_ptr<const Failure> m_failure;
    bool m_isLoadingMore = false;
    std::optional<QString> m_currentSteamId;
    // Matches received since the first page was taken: the next page's
    // offset, which goes on counting after the window drops its front.
    qint64 m_received = 0;
    quint64 m_generation = 0;
    bool m_disposed = false;

    GameAnalysisMatchListModel m_matches;
    GameAnalysisMatchListModel m_recentMatches;
};

using GameAnalysisState = GameAnalysisProvider::State;

} // namespace quorvalis
