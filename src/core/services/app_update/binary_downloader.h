#pragma once

// Brings one installer named by the signed release manifest into a download
// folder: reuses a verified copy, resumes a partial under its own rules,
// checks size and SHA-256, and only then gives the file its final name.
// Every outcome is a DownloadResult; nothing is thrown.

#include "core/services/app_update/app_release_manifest.h"
#include "core/utils/clock.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

enum class DownloadFailure { network, io, sizeMismatch, shaMismatch };

// The visible value name ("network", "io", "sizeMismatch", "shaMismatch").
QString downloadFailureName(DownloadFailure failure);

struct DownloadResult
{
    std::optional<QString> file; // the verified installer; set exactly on success
    std::optional<DownloadFailure> failure;
    std::optional<QString> message;
};

struct BinaryDownloadLimits
{
    std::chrono::milliseconds body = std::chrono::seconds(1800);
    std::chrono::milliseconds stall = std::chrono::seconds(60);
    std::chrono::milliseconds response = std::chrono::seconds(30);
    std::chrono::milliseconds refusedDrain = std::chrono::seconds(5);
};

// "quorvalis-<version>-<first 12 of sha256>-<cleaned last path segment>".
QString artifactFileName(const AppVersion &version, const AppPlatformArtifact &artifact);

// Exists, has the artifact's size (when given) and its SHA-256. Never fails.
QCoro::Task<bool> verifyArtifactFile(QString file, AppPlatformArtifact artifact);

class BinaryDownloader
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    BinaryDownloader(QNetworkAccessManager &network, Clock &clock = Clock::system(), BinaryDownloadLimits limits = {});

    QCoro::Task<DownloadResult> download(AppPlatformArtifact artifact, QString folder, Progress onProgress,
        std::function<void()> onVerifying, AppVersion version);

private:
    QCoro::Task<DownloadResult> finish(QString partPath, QString finalPath, QString etagPath,
        AppPlatformArtifact artifact, std::function<void()> onVerifying);

    QNetworkAccessManager &m_network;
    Clock &m_clock;
    BinaryDownloadLimits m_limits;
};

} // namespace quorvalis
