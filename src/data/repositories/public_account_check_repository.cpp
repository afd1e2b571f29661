/*
 * Asks the backend whether a player's profile is public and turns every exception caught on the
 * way into a failure of the matching kind. Nothing is stored, so being offline ends the call
 * before any request is made.
 */
#include "data/repositories/public_account_check_repository.h"

#include "core/errors/app_exception.h"
#include "core/services/telemetry/error_logger.h"

namespace quorvalis {

PublicAccountCheckRepositoryImpl::PublicAccountCheckRepositoryImpl(
    std::unique_ptr<PublicAccountCheckRemoteDataSource> remote, NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_networkInfo(std::move(networkInfo))
{ }

QCoro::Task<PlayerPublicAccountCheckResult> PublicAccountCheckRepositoryImpl::isProfilePublic(
    QString steamId, bool refresh)
{
    PlayerPublicAccountCheckResult result;
    const bool connected = co_await m_networkInfo.isConnected();
    if (!connected) {
        result.failure = std::make_shared<NetworkFailure>(QStringLiteral("No internet connection"));
        co_return result;
    }
    // Set just for errors outside the known kinds, which are the ones reported below; the known
    // kinds reach the caller without a log entry.
    std::optional<QString> unexpected;
    try {
        // Data is assigned after the fetch has completed, so a throwing fetch leaves it unset and
        // the handlers fill in the failure instead.
        PlayerPublicAccountCheckModel model = co_await m_remote->fetchPlayerPublicAccountCheck(steamId, refresh);
        result.data = std::move(model);
    } catch (const ValidationException &e) {
        result.failure = std::make_shared<ValidationFailure>(e.message(), e.code());
    } catch (const NotFoundException &e) {
        result.failure = std::make_shared<NotFoundFailure>(e.message(), e.code());
    } catch (const UnauthorizedException &e) {
        result.failure = std::make_shared<UnauthorizedFailure>(e.message(), e.code());
    } catch (const NetworkException &e) {
        // Time-outs included.
        result.failure = std::make_shared<NetworkFailure>(e.message(), e.code());
    } catch (const ServerException &e) {
        result.failure = std::make_shared<ServerFailure>(e.message(), e.code());
    } catch (const std::exception &e) {
        unexpected = QString::fromUtf8(e.what());
    }
    if (unexpected) {
        ErrorLogger::logError(
            *unexpected, QStringLiteral("Repository Error - PublicAccountCheckRepository.isProfilePublic"));
        // The caller sees a fixed message; the original error text goes to the log.
        result.failure = std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
    }
    co_return result;
}

} // namespace quorvalis
