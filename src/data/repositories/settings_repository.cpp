/*
 * Turns one diagnostics upload into a result value: the connectivity check comes first, then the
 * remote call, and each exception type caught is mapped to its own Failure. An unexpected
 * exception is only noted inside the catch, then reported and converted once the try block is
 * over.
 */
#include "data/repositories/settings_repository.h"

#include "core/errors/app_exception.h"
#include "core/services/telemetry/error_logger.h"

namespace quorvalis {

SettingsRepositoryImpl::SettingsRepositoryImpl(std::unique_ptr<SettingsRemoteDatasource> remote,
    NetworkInfo networkInfo, std::function<void(const QString &, const QString &)> reportError)
    : m_remote(std::move(remote)), m_networkInfo(std::move(networkInfo)), m_reportError(std::move(reportError))
{ }

QCoro::Task<DiagnosticsUploadResult> SettingsRepositoryImpl::uploadDiagnostics(const QString &token)
{
    DiagnosticsUploadResult result;
    const bool connected = co_await m_networkInfo.isConnected();
    if (!connected) {
        // Offline, the data source is not called at all, so the token is never sent.
        result.failure = std::make_shared<NetworkFailure>(QStringLiteral("No internet connection"));
        co_return result;
    }
    // Awaited as plain statements: GCC 12 mis-builds a co_await inside an
    // initialiser list.
    std::optional<QString> unexpected;
    try {
        DiagnosticsUploadResponse response = co_await m_remote->uploadDiagnostics(token);
        result.response = std::move(response);
    } catch (const UnauthorizedException &e) {
        // A rejected token keeps its own failure type, so callers can tell it from other server
        // errors; message and code are carried over.
        result.failure = std::make_shared<UnauthorizedFailure>(e.message(), e.code());
    } catch (const AppException &e) {
        result.failure = std::make_shared<ServerFailure>(e.message(), e.code());
    } catch (const std::exception &e) {
        unexpected = QString::fromUtf8(e.what());
    }
    if (unexpected) {
        // An injected reporter replaces ErrorLogger; the two are not both called.
        if (m_reportError)
            m_reportError(*unexpected, QStringLiteral("SettingsRepository.uploadDiagnostics"));
        else
            ErrorLogger::logError(*unexpected, QStringLiteral("SettingsRepository.uploadDiagnostics"));
        result.failure = std::make_shared<UnknownFailure>(*unexpected, QStringLiteral("UNKNOWN"));
    }
    co_return result;
}

} // namespace quorvalis
