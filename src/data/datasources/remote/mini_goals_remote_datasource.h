#pragma once

// The player's mini goals from the statistics backend. Every failure, a
// refused id included, answers null: the profile shows the goals as
// unavailable and nothing else depends on them.

#include "data/models/mini_goals/mini_goals_models.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quorvalis {

class BackendHttpClient;

class MiniGoalsRemoteDataSource
{
public:
    virtual ~MiniGoalsRemoteDataSource() = default;
    // Null when there is no document to show. Never throws.
    virtual QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> fetchMiniGoals(QString steamId) = 0;
};

class MiniGoalsRemoteDataSourceImpl final : public MiniGoalsRemoteDataSource
{
public:
    // `client` is the statistics backend's, made for the session token.
    explicit MiniGoalsRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client);
    ~MiniGoalsRemoteDataSourceImpl() override;

    QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> fetchMiniGoals(QString steamId) override;

private:
    std::shared_ptr<BackendHttpClient> m_client;
};

} // namespace quorvalis
