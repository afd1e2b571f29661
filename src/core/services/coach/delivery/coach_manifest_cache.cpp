/*
 * Stores one manifest envelope in the key-value box and hands it back after checking it again. A
 * write verifies the new body's signature, compares its release with the stored one through
 * usableStoredManifest and mayReplace, then puts the envelope and clears the legacy keys. A load
 * checks structure, age and signature in that order before it parses, and deletes the envelope
 * when structure or signature fails. Both paths share cacheDiscardReason and the envelope coder,
 * so whatever encodeCacheEnvelope writes must stay readable to decodeCacheEnvelope.
 */
#include "core/services/coach/delivery/coach_manifest_cache.h"

#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_version.h"

#include <QLoggingCategory>

#include <array>
#include <exception>

Q_LOGGING_CATEGORY(lcCoachCache, "quorvalis.coach.manifestcache")

namespace quorvalis {

namespace {

// The contents under these keys are not read here: their presence alone causes a discard, and they
// are deleted.
constexpr std::array kLegacyKeys { "cached_manifest", "cached_manifest_at", "cached_manifest_sig" };

QString envelopeKey()
{
    return QString::fromLatin1(CoachManifestCache::kEnvelopeKey);
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

std::optional<CoachManifest> manifestOfBody(const QString &body)
{
    const auto json = parseJson(body.toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    return CoachManifest::fromJson(*json);
}

// Whether `next` may replace `stored` in the cache.
bool mayReplace(const std::optional<CoachManifest> &stored, const std::optional<CoachManifest> &next)
{
    // A stored manifest protects its place only if it has an installable entry with a valid
    // version for this platform.
    if (!stored)
        return true;
    const auto storedEntry = installablePlatformEntry(*stored);
    if (!storedEntry || !storedEntry->hasValidVersion())
        return true;
    // From here on the stored release is worth keeping, so a new body that does not parse, or that
    // offers nothing installable, must not push it out.
    if (!next)
        return false;
    const auto nextEntry = installablePlatformEntry(*next);
    if (!nextEntry || !nextEntry->hasValidVersion())
        return false;
    // An equal version may replace the stored one, which renews the envelope's time and so its 24
    // hours. With 1.4.0 stored, 1.4.0 and 1.5.0 are accepted, but 1.3.0 only when its own entry
    // allows a downgrade.
    return compareCoachVersions(nextEntry->version(), storedEntry->version()) >= 0 || nextEntry->allowDowngrade();
}

} // namespace

CoachManifestCache::CoachManifestCache(
    CoachKeyValueStore &box, Clock &clock, QByteArray signingKey, QString appVersion, DeliveryReporter *reporter)
    : m_box(box)
    , m_clock(clock)
    , m_signingKey(std::move(signingKey))
    , m_appVersion(std::move(appVersion))
    , m_reporter(reporter)
{ }

QString CoachManifestCache::encodeCacheEnvelope(
    const QString &appVersion, const QDateTime &writtenAt, const QString &body, const std::optional<QString> &signature)
{
    Json envelope = Json::object();
    // The layout number. decodeCacheEnvelope accepts only 1, so a changed layout needs a new
    // number and a matching reader.
    envelope["v"] = 1;
    envelope["body"] = toStdString(body);
    // An absent signature is written as an explicit null, which decodes to an envelope without a
    // signature and is then discarded as unsigned.
    envelope["sig"] = signature ? Json(toStdString(*signature)) : Json();
    envelope["at"] = toStdString(writtenAt.toLocalTime().toString(Qt::ISODateWithMs));
    envelope["app"] = toStdString(appVersion);
    return QString::fromUtf8(toCompactJson(envelope));
}

std::optional<CoachCacheEnvelope> CoachManifestCache::decodeCacheEnvelope(const QVariant &stored)
{
    // The box can also hold maps, and converting one to text would not give an envelope.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto json = parseJson(stored.toString().toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    const Json &v = jsonAt(*json, "v");
    if (!v.is_number_integer() || v.get<qint64>() != 1)
        return std::nullopt;
    const auto body = asString(jsonAt(*json, "body"));
    const auto at = asString(jsonAt(*json, "at"));
    const auto app = asString(jsonAt(*json, "app"));
    const Json &sig = jsonAt(*json, "sig");
    // The signature may be null, but a value of another type makes the envelope unreadable, just
    // like a missing body, time or app version.
    if (!body || !at || !app || !(sig.is_null() || sig.is_string()))
        return std::nullopt;
    QDateTime when = QDateTime::fromString(*at, Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    CoachCacheEnvelope envelope { *app, when, *body, std::nullopt };
    if (sig.is_string())
        envelope.sig = toQString(sig.get<std::string>());
    return envelope;
}

std::optional<QString> CoachManifestCache::cacheDiscardReason(
    const QString &currentApp, bool legacyPresent, bool signatureRequired, const std::optional<QVariant> &stored)
{
    // An envelope decides alone: legacy keys beside it do not matter. The first failing check
    // names the reason, so an unsigned envelope from another app version is reported as unsigned.
    if (stored) {
        const auto envelope = decodeCacheEnvelope(*stored);
        if (!envelope)
            return QStringLiteral("envelope_unreadable");
        if (signatureRequired && !envelope->sig)
            return QStringLiteral("unsigned");
        if (envelope->app != currentApp)
            return QStringLiteral("other_app");
        return std::nullopt;
    }
    if (legacyPresent)
        return QStringLiteral("legacy_layout");
    return std::nullopt;
}

// Reads the stored manifest for comparison only and deletes nothing. Age is not checked, so an
// envelope too old for loadCachedManifest still keeps an older release from taking its place. An
// error counts as nothing stored, which lets the new manifest in.
std::optional<CoachManifest> CoachManifestCache::usableStoredManifest() const
{
    try {
        const auto stored = m_box.get(envelopeKey());
        if (!stored || cacheDiscardReason(m_appVersion, false, true, stored))
            return std::nullopt;
        const auto envelope = decodeCacheEnvelope(*stored);
        if (!envelope || !verifyCoachManifestHmac(m_signingKey, envelope->body, envelope->sig.value_or(QString())))
            return std::nullopt;
        return manifestOfBody(envelope->body);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<> CoachManifestCache::persistCachedManifest(std::optional<QString> body, std::optional<QString> signature)
{
    if (!body)
        co_return;
    try {
        // An envelope that would fail its check on the next load must not
        // take the place of one that passes.
        if (!verifyCoachManifestHmac(m_signingKey, *body, signature.value_or(QString()))) {
            qCDebug(lcCoachCache).noquote() << "[CoachUpdater] manifest not cached: its signature does not verify";
            co_return;
        }
        if (!mayReplace(usableStoredManifest(), manifestOfBody(*body))) {
            qCDebug(lcCoachCache).noquote()
                << "[CoachUpdater] manifest not cached: it offers no newer installable release than the cached one";
            co_return;
        }
        // Envelope and key are locals because put takes references, which must stay valid while
        // this coroutine is suspended.
        const QString envelope = encodeCacheEnvelope(m_appVersion, m_clock.now(), *body, signature);
        const QString key = envelopeKey();
        co_await m_box.put(key, envelope);
        // Comes after the put, so a failed write throws past it and leaves the legacy keys alone.
        co_await removeLegacyKeys();
    } catch (const std::exception &e) {
        qCDebug(lcCoachCache).noquote() << "[CoachUpdater] manifest cache write failed (non-fatal):" << errorText(e);
    }
}

QCoro::Task<std::optional<CoachManifest>> CoachManifestCache::loadCachedManifest()
{
    try {
        const auto stored = m_box.get(envelopeKey());
        bool legacyPresent = false;
        for (const char *key : kLegacyKeys)
            legacyPresent = legacyPresent || m_box.contains(QString::fromLatin1(key));
        // An empty box is the normal first run: there is nothing to delete or report.
        if (!stored && !legacyPresent)
            co_return std::nullopt;

        if (const auto reason = cacheDiscardReason(m_appVersion, legacyPresent, true, stored)) {
            qCDebug(lcCoachCache).noquote()
                << QStringLiteral("[CoachUpdater] discarding cached manifest (%1)").arg(*reason);
            if (m_reporter)
                m_reporter->addBreadcrumb(QStringLiteral("cached manifest discarded"), QStringLiteral("coach_updater"),
                    ReportLevel::info, { { QStringLiteral("reason"), *reason } });
            co_await discardCachedManifest();
            co_return std::nullopt;
        }
        const auto envelope = stored ? decodeCacheEnvelope(*stored) : std::nullopt;
        if (!envelope)
            co_return std::nullopt;
        // Checked before the signature, so an expired envelope is neither reported nor deleted; it
        // stays until a new one replaces it. An age of 86400 seconds still passes, 86401 does not.
        if (envelope->at.secsTo(m_clock.now()) > kMaxAge.count())
            co_return std::nullopt;
        // The check runs on the stored body text, the same text that was verified before it was
        // written, so a mismatch means that the body, the signature or the key has changed since.
        if (!verifyCoachManifestHmac(m_signingKey, envelope->body, envelope->sig.value_or(QString()))) {
            qCDebug(lcCoachCache).noquote() << "[CoachUpdater] cached manifest signature mismatch — discarding cache";
            if (m_reporter)
                m_reporter->captureMessage(QStringLiteral("Coach cached manifest signature mismatch"),
                    ReportLevel::warning,
                    { QStringLiteral("coach_manifest"), QStringLiteral("cache_signature_mismatch") },
                    { { QStringLiteral("coach_updater"), QStringLiteral("cache_signature_mismatch") } }, {});
            co_await discardCachedManifest();
            co_return std::nullopt;
        }
        const auto json = parseJson(envelope->body.toUtf8());
        // Caught below, so it ends as a log line and no manifest; the envelope stays in the box.
        if (!json)
            throw std::runtime_error("cached manifest body is not valid JSON");
        if (!json->is_object())
            co_return std::nullopt;
        QString error;
        auto manifest = CoachManifest::fromJson(*json, &error);
        if (!manifest)
            throw std::runtime_error(error.toStdString());
        // Only for the log line: a manifest without an entry for this platform is still returned.
        const auto &entry = manifest->currentPlatformEntry();
        qCDebug(lcCoachCache).noquote() << QStringLiteral(
            "[CoachUpdater] loaded cached manifest from %1 (available=%2)")
                                               .arg(envelope->at.toString(Qt::ISODateWithMs),
                                                   entry ? entry->version() : QStringLiteral("null"));
        co_return manifest;
    } catch (const std::exception &e) {
        qCDebug(lcCoachCache).noquote() << "[CoachUpdater] cached manifest load failed (non-fatal):" << errorText(e);
    }
    co_return std::nullopt;
}

// The envelope goes first; if that removal throws, the legacy keys stay. loadCachedManifest
// catches such an error itself and still gives none.
QCoro::Task<> CoachManifestCache::discardCachedManifest()
{
    const QString key = envelopeKey();
    co_await m_box.remove(key);
    co_await removeLegacyKeys();
}

QCoro::Task<> CoachManifestCache::removeLegacyKeys()
{
    for (const char *legacy : kLegacyKeys) {
        const QString key = QString::fromLatin1(legacy);
        co_await m_box.remove(key);
    }
}

} // namespace quorvalis
