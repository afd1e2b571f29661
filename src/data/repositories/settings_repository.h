#pragma once

// The settings page's data path: the diagnostics upload, with the
// connectivity check first and every failure turned into a Failure.

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "data/datasources/remote/settings_remote_datasource.h"

#include <memory>
#include <optional>

namespace quorvalis {

// Exactly one of the two is set.
struct DiagnosticsUploadResult
{
    std::optional<DiagnosticsUploadResponse> response;
    std::shared_ptr<Failure> failure;
};

class SettingsRepository
{
public:
    virtual ~SettingsRepository() = default;
    // Never throws.
    virtual QCoro::Task<DiagnosticsUploadResult> uploadDiagnostics(const QString &token) = 0;
};

class SettingsRepositoryImpl final : public SettingsRepository
{
public:
    SettingsRepositoryImpl(std::unique_ptr<SettingsRemoteDatasource> remote, NetworkInfo networkInfo,
        std::function<void(const QString &error, const QString &reason)> reportError = {});

    QCoro::Task<DiagnosticsUploadResult> uploadDiagnostics(const QString &token) override;

private:
    std::unique_ptr<SettingsRemoteDatasource> m_remote;
    NetworkInfo m_networkInfo;
    std::function<void(const QString &, const QString &)> m_reportError;
};

} // namespace quorvalis
