#pragma once

// The player's performance profile from the statistics backend: one GET with
// its own bounded tries (the client's transient retry is switched off for
// it) under one overall limit. Reply bytes are decoded on a worker. Every
// failure is thrown as an AppException.

#include "data/models/player_stats/player_stats_models.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace quorvalis {

class BackendHttpClient;
class Clock;

class PlayerStatsRemoteDataSource
{
public:
    virtual ~PlayerStatsRemoteDataSource() = default;
    // Never null. Throws AppException subclasses.
    virtual QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> fetchPlayerStats(
        QString steamId, int matchLimit)
        = 0;
};

class PlayerStatsRemoteDataSourceImpl final : public PlayerStatsRemoteDataSource
{
public:
    // The name network-failure reports carry.
    static inline const QString kSource = QStringLiteral("Player Stats");
    // Tries after the first.
    static constexpr int kMaxRetries = 2;
    static constexpr std::chrono::milliseconds kTryTimeout { 12'000 };
    // The wait after try n (from 0) is this shifted left by n.
    static constexpr std::chrono::milliseconds kFirstRetryDelay { 500 };
    static constexpr std::chrono::milliseconds kOverallTimeout { 45'000 };

    // `client` is the statistics backend's, made for the session token; the
    // waits between tries and the overall limit run on `clock`, which must
    // outlive every call.
    PlayerStatsRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client, Clock &clock);
    ~PlayerStatsRemoteDataSourceImpl() override;

    // A Steam id that is not decimal digits sends nothing and fails as the
    // backend's 400 would: it is one path segment, and a "/", "?" or ".." in
    // it would ask for something else.
    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> fetchPlayerStats(
        QString steamId, int matchLimit) override;

private:
    std::shared_ptr<BackendHttpClient> m_client;
    Clock &m_clock;
};

} // namespace quorvalis
