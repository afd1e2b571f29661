#pragma once

// What the coached-session provider asks of the goal-setting data: hero meta
// per role and rank, areas to focus per role, the summary of a session just
// played and the benchmark of one ended match. Repositories never throw;
// an empty result means that the data is not available.

#include "core/errors/failure.h"
#include "core/network/static_data/shared_data_models.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/match_end_model.h"
#include "data/models/session_analytics_model.h"

#include <QList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

struct GoalSettingsResult
{
    std::optional<MetaDataModel> data;
};

struct SessionAnalyticsResult
{
    std::optional<SessionAnalyticsModel> data;
    std::shared_ptr<const Failure> failure;
};

struct BenchmarkResult
{
    std::optional<BenchmarGCSModel> data;
};

// Asked between the attempts of a long call (the session summary's poll);
// false stops the call, which then answers as failed. The caller drops what
// it no longer wants: a poll for a session or sign-in that has changed.
using StillWanted = std::function<bool()>;

class GoalSettingsRepository
{
public:
    virtual ~GoalSettingsRepository() = default;

    // `rank` is the player's numeric rank code, none when unknown; `role` a
    // position "1".."5" or a role key.
    virtual QCoro::Task<GoalSettingsResult> fetchMetaData(bool forceRefresh, std::optional<qint64> rank, QString role)
        = 0;
    virtual QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString steamId) = 0;
    // `benchmarks[i]` belongs to `matches[i]`; 1 to 20 matches.
    virtual QCoro::Task<SessionAnalyticsResult> analyzeSession(
        QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches, StillWanted stillWanted = {})
        = 0;
    virtual QCoro::Task<BenchmarkResult> fetchBenchmarkDataV2(
        qint64 durationSeconds, qint64 heroId, QString rankName, QString role)
        = 0;
};

// Builds the repository for one session token; the provider calls it on
// every new non-empty token. Shared, so that a call in flight keeps its
// repository after a newer sign-in replaced it.
using GoalSettingsRepositoryFactory = std::function<std::shared_ptr<GoalSettingsRepository>(const QString &token)>;

} // namespace quorvalis
