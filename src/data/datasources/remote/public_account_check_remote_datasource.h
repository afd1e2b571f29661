#pragma once

// The backend's public-profile check: GET "/public-check-dev" on the
// public-check API client, its answer read leniently and its failures
// mapped to the data layer's exceptions.

#include "core/network/http_types.h"
#include "data/models/player_public_account_check_model.h"

#include <qcorotask.h>

#include <memory>

namespace quorvalis {

class BackendHttpClient;

class PublicAccountCheckRemoteDataSource
{
public:
    virtual ~PublicAccountCheckRemoteDataSource() = default;
    // Throws an AppException subclass.
    virtual QCoro::Task<PlayerPublicAccountCheckModel> fetchPlayerPublicAccountCheck(QString steamId, bool refresh) = 0;
};

class PublicAccountCheckRemoteDataSourceImpl final : public PublicAccountCheckRemoteDataSource
{
public:
    static inline const QString kEndpoint = QStringLiteral("/public-check-dev");

    // `client`: BackendHttpClient::publicCheckApi for the session token.
    explicit PublicAccountCheckRemoteDataSourceImpl(std::unique_ptr<BackendHttpClient> client);
    ~PublicAccountCheckRemoteDataSourceImpl() override;

    QCoro::Task<PlayerPublicAccountCheckModel> fetchPlayerPublicAccountCheck(QString steamId, bool refresh) override;

private:
    static HttpQuery queryFor(const QString &steamId, bool refresh);
    void logRequest(const HttpQuery &query) const;
    QCoro::Task<PlayerPublicAccountCheckModel> fetch(QString steamId, bool refresh);

    std::unique_ptr<BackendHttpClient> m_client;
};

} // namespace quorvalis
