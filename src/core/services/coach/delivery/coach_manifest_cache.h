#pragma once

// The last verified coach manifest, kept exactly as received (body text and
// signature) in a signed envelope, so that a run whose fetch fails still has
// a signed manifest. Loading re-verifies the signature and refuses entries
// that are unsigned, from another application version, older than 24 hours
// or in the older storage layout.

#include "core/services/coach/delivery/coach_key_value_store.h"
#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

struct CoachCacheEnvelope
{
    QString app;
    QDateTime at;
    QString body;
    std::optional<QString> sig;
};

class CoachManifestCache
{
public:
    static constexpr auto kEnvelopeKey = "cached_manifest_envelope";
    static constexpr std::chrono::seconds kMaxAge { 86'400 };

    CoachManifestCache(CoachKeyValueStore &box, Clock &clock, QByteArray signingKey, QString appVersion,
        DeliveryReporter *reporter = nullptr);

    static QString encodeCacheEnvelope(const QString &appVersion, const QDateTime &writtenAt, const QString &body,
        const std::optional<QString> &signature);
    static std::optional<CoachCacheEnvelope> decodeCacheEnvelope(const QVariant &stored);
    static std::optional<QString> cacheDiscardReason(
        const QString &currentApp, bool legacyPresent, bool signatureRequired, const std::optional<QVariant> &stored);

    // After every verified fetch. A manifest that would move this platform's
    // release backwards without permission, or that offers no installable
    // release, does not replace a usable stored one: a replayed old document
    // cannot evict the current one, nor does a body whose signature does not
    // verify. Never fails.
    QCoro::Task<> persistCachedManifest(std::optional<QString> body, std::optional<QString> signature);
    // The stored manifest when usable; never fails.
    QCoro::Task<std::optional<CoachManifest>> loadCachedManifest();
    // Deletes the envelope and the legacy keys; errors reach the caller.
    QCoro::Task<> discardCachedManifest();

private:
    std::optional<CoachManifest> usableStoredManifest() const;
    QCoro::Task<> removeLegacyKeys();

    CoachKeyValueStore &m_box;
    Clock &m_clock;
    QByteArray m_signingKey;
    QString m_appVersion;
    DeliveryReporter *m_reporter;
};

} // namespace quorvalis
