#pragma once

// Pages of the player's match history from the statistics backend, as raw
// reply bytes decoded on a worker. Every failure is thrown as an
// AppException.

#include "data/models/game_analysis/game_analysis_models.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quorvalis {

class BackendHttpClient;

class GameAnalysisRemoteDataSource
{
public:
    virtual ~GameAnalysisRemoteDataSource() = default;
    // The page at `offset`; the page size is always kPageSize, whatever
    // `limit` says. Throws AppException subclasses.
    virtual QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> fetchGameAnalysis(
        QString steamId, qint64 limit, qint64 offset)
        = 0;
};

class GameAnalysisRemoteDataSourceImpl final : public GameAnalysisRemoteDataSource
{
public:
    static constexpr qint64 kPageSize = 20;
    // The name network-failure reports carry.
    static inline const QString kSource = QStringLiteral("Game Analysis");

    // `client` is the statistics backend's, made for the session token.
    explicit GameAnalysisRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client);
    ~GameAnalysisRemoteDataSourceImpl() override;

    // A Steam id that is not decimal digits sends nothing and fails as the
    // backend fails it (ValidationException): it goes into the path, where
    // a "/", "?" or ".." would ask for something else.
    QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> fetchGameAnalysis(
        QString steamId, qint64 limit, qint64 offset) override;

    // "/player/<steam id>/history", or none for a bad id.
    static std::optional<QString> endpointPath(const QString &steamId);

private:
    std::shared_ptr<BackendHttpClient> m_client;
};

} // namespace quorvalis
