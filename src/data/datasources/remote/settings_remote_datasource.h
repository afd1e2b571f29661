#pragma once

// Sends the diagnostics bundle the player hands support: a metadata record
// and up to three logs (the coach supervisor's, the coach's main log and its
// raw game-state log), each its last 5 MiB, redacted and gzipped, as one
// multipart POST to the main API host.

#include "core/utils/clock.h"
#include "data/models/diagnostics_upload_response.h"

#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

class SettingsRemoteDatasource
{
public:
    virtual ~SettingsRemoteDatasource() = default;
    // Throws an AppException subclass.
    virtual QCoro::Task<DiagnosticsUploadResponse> uploadDiagnostics(const QString &token) = 0;
};

class SettingsRemoteDatasourceImpl final : public SettingsRemoteDatasource
{
public:
    static constexpr std::chrono::seconds kReplyLimit { 30 };
    static constexpr std::chrono::seconds kRetryDelay { 3 };
    // A receipt is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024;
    static inline const QString kFailedText
        = QStringLiteral("Could not send the report. Please try again, or contact support if it keeps failing.");

    struct Dependencies
    {
        // The upload URL; AppConfig::diagnosticsUploadUrl() when empty.
        QUrl uploadUrl;
        // "quorvalis_backend.log" in the application-support folder.
        QString supervisorLog;
        // "quorvalis_backend" in the application-support folder, searched for
        // the coach's own logs.
        QString coachFolder;
        Clock *clock = &Clock::system();
        QNetworkAccessManager *manager = nullptr;
        std::function<QString()> appVersion;
        std::function<QStringList()> knownSecrets;
        // ErrorLogger::logError when unset.
        std::function<void(const QString &error, const QString &reason)> reportError;
    };

    explicit SettingsRemoteDatasourceImpl(Dependencies dependencies);

    QCoro::Task<DiagnosticsUploadResponse> uploadDiagnostics(const QString &token) override;

    // The coach's main log and game-state log under `folder`, by a recursive
    // search in listing order; none when the folder is missing.
    static std::optional<QString> findCoachMainLog(const QString &folder);
    static std::optional<QString> findGsiLogFile(const QString &folder);

private:
    struct Built;
    QCoro::Task<Built> buildRequest(const QString &token);
    QCoro::Task<DiagnosticsUploadResponse> send(const QString &token);
    void report(const QString &error, const QString &reason) const;

    Dependencies m_deps;
};

} // namespace quorvalis
