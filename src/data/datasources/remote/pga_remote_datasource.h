#pragma once

// One match's post-game analysis from the statistics backend, as raw reply
// bytes decoded on a worker. A match that is not analysed yet is no error
// but no document; every other failure is thrown as an AppException.

#include "data/models/pga_detailed/pga_details_model.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quorvalis {

class BackendHttpClient;

class PGARemoteDataSource
{
public:
    virtual ~PGARemoteDataSource() = default;
    // The document, or null while the analysis is still running (or when the
    // ids cannot name a match). Throws AppException subclasses.
    virtual QCoro::Task<std::shared_ptr<const PGADetailsModel>> fetchMatchAnalysis(QString matchId, QString steamId)
        = 0;
};

class PGARemoteDataSourceImpl final : public PGARemoteDataSource
{
public:
    // The name network-failure reports carry.
    static inline const QString kSource = QStringLiteral("PGA Detail");

    // `client` is the statistics backend's, made for the session token.
    explicit PGARemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client);
    ~PGARemoteDataSourceImpl() override;

    // Ids are trimmed and must be decimal digits (a match id above 0); a bad
    // one sends nothing: the match id comes from a route, and a "/", "?" or
    // ".." in it would ask for something else.
    QCoro::Task<std::shared_ptr<const PGADetailsModel>> fetchMatchAnalysis(QString matchId, QString steamId) override;

    // "/player/<steam id>/pga/<match id>", or none for a bad id.
    static std::optional<QString> endpointPath(const QString &matchId, const QString &steamId);

private:
    std::shared_ptr<BackendHttpClient> m_client;
};

} // namespace quorvalis
