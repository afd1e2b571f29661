#pragma once

// One GET of the app release manifest. The signature is checked over the
// body bytes as delivered, before anything decodes them; every failure comes
// back as a value.

#include "core/services/app_update/app_release_manifest.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/utils/clock.h"

#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

// The order matters: the first two are transient, the last two failures.
enum class AppManifestFetchError { network, http, signature, parse };

QString manifestSignatureVerdictName(ManifestSignatureVerdict verdict);

struct AppManifestFetchResult
{
    std::optional<AppReleaseManifest> manifest;
    std::optional<AppManifestFetchError> error;
    std::optional<QString> detail;
    std::optional<ManifestSignatureVerdict> verdict;
};

class AppManifestFetcher
{
public:
    static constexpr std::chrono::seconds kTimeout { 15 };

    using Get = std::function<QCoro::Task<WholeResponseOutcome>(QUrl uri, std::chrono::milliseconds limit)>;

    // A plain GET with no extra headers on `network`.
    static Get plainGet(QNetworkAccessManager &network, Clock &clock = Clock::system());

    AppManifestFetcher(Get get, Clock &clock = Clock::system(), QByteArray hmacKey = manifestSigningKey(),
        std::chrono::milliseconds timeout = kTimeout);

    // Fails only when parsing throws something other than a format error.
    QCoro::Task<AppManifestFetchResult> fetch(QUrl uri) const;

private:
    Get m_get;
    Clock &m_clock;
    QByteArray m_key;
    std::chrono::milliseconds m_timeout;
};

} // namespace quorvalis
