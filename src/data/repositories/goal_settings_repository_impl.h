#pragma once

// The goal-setting repository over its remote source, its "cache_box"
// source and the connectivity check. A fetch that succeeded is answered
// even when storing it failed: the store error is reported on its own, and
// the player sees the fresh data rather than an older copy or a failure.

#include "core/network/network_info.h"
#include "data/datasources/local/goal_settings_local_data_source.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"
#include "data/repositories/goal_settings_repository.h"

#include <memory>

namespace quorvalis {

class GoalSettingsRepositoryImpl final : public GoalSettingsRepository,
                                         public std::enable_shared_from_this<GoalSettingsRepositoryImpl>
{
public:
    GoalSettingsRepositoryImpl(std::shared_ptr<GoalSettingsRemoteDatasource> remote,
        std::shared_ptr<GoalSettingsLocalDataSource> local, NetworkInfo networkInfo = NetworkInfo());

    // What the application builds for a session token: the four backend
    // clients, the process-wide static shared data and store.
    static std::shared_ptr<GoalSettingsRepository> forToken(const QString &token);

    QCoro::Task<GoalSettingsResult> fetchMetaData(bool forceRefresh, std::optional<qint64> rank, QString role) override;
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString steamId) override;
    QCoro::Task<SessionAnalyticsResult> analyzeSession(QList<std::optional<BenchmarGCSModel>> benchmarks,
        QList<MatchEndModel> matches, StillWanted stillWanted = {}) override;
    QCoro::Task<BenchmarkResult> fetchBenchmarkDataV2(
        qint64 durationSeconds, qint64 heroId, QString rankName, QString role) override;

private:
    std::shared_ptr<GoalSettingsRemoteDatasource> m_remote;
    std::shared_ptr<GoalSettingsLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
};

} // namespace quorvalis
