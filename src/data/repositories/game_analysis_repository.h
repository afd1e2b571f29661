#pragma once

// The signed-in player's match history: the first page from the backend or
// its stored copy, and further pages from the backend only. Never throws.

#include "core/errors/failure.h"
#include "data/models/game_analysis/game_analysis_models.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quorvalis {

struct GameAnalysisResult
{
    // Exactly one of `data` and `failure` is set.
    std::shared_ptr<const GameAnalysisResponseModel> data;
    std::shared_ptr<const Failure> failure;
    // `data` is the stored first page, not a fresh answer.
    bool fromCache = false;
};

class GameAnalysisRepository
{
public:
    virtual ~GameAnalysisRepository() = default;
    // The first page; the stored one when the backend cannot give it.
    virtual QCoro::Task<GameAnalysisResult> getGameAnalysis(QString steamId) = 0;
    // The first page from the backend only (stored when it comes).
    virtual QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString steamId) = 0;
    // A further page from the backend only, never stored.
    virtual QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString steamId, qint64 limit, qint64 offset) = 0;
};

} // namespace quorvalis
