#pragma once

// The public-profile check as a result record: the connectivity check
// first, every failure turned into a Failure. No local copy of the answer
// is kept here; the stored unlocked verdict belongs to the profile provider.

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"

#include <memory>
#include <optional>

namespace quorvalis {

// Exactly one of `data` and `failure` is set.
struct PlayerPublicAccountCheckResult
{
    std::optional<PlayerPublicAccountCheckModel> data;
    std::shared_ptr<const Failure> failure;
    // Only for a verdict rebuilt from the store.
    bool fromCache = false;
};

class PublicAccountCheckRepository
{
public:
    virtual ~PublicAccountCheckRepository() = default;
    // Never throws.
    virtual QCoro::Task<PlayerPublicAccountCheckResult> isProfilePublic(QString steamId, bool refresh) = 0;
};

class PublicAccountCheckRepositoryImpl final : public PublicAccountCheckRepository
{
public:
    PublicAccountCheckRepositoryImpl(
        std::unique_ptr<PublicAccountCheckRemoteDataSource> remote, NetworkInfo networkInfo);

    QCoro::Task<PlayerPublicAccountCheckResult> isProfilePublic(QString steamId, bool refresh) override;

private:
    std::unique_ptr<PublicAccountCheckRemoteDataSource> m_remote;
    NetworkInfo m_networkInfo;
};

} // namespace quorvalis
