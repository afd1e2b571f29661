// The release manifests, their signature check and the manifest cache's
// envelope. The first input line is "<content type>|<signature>", the rest is
// the body; a signature of "*" is replaced by the body's true one, so the
// fuzzer also reaches the JSON behind a passing check.

#include "core/services/app_update/app_release_manifest.h"
#include "core/services/coach/delivery/coach_key_value_store.h"
#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_version.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/utils/clock.h"
#include "fuzz_support.h"
#include "memory_store.h"
#include "wait_for.h"

#include <QUrl>
#include <qcorotask.h>

using namespace quorvalis;

namespace {

// One key signs the "*" bodies, checks them and goes to the cache; a different key in any of these
// places would stop true signatures from passing there.
const QByteArray kKey = QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString kAppVersion = QStringLiteral("1.4.0");

using fuzz::MemoryStore;

// Runs on the body whatever the signature verdict was, so the manifest reader is reached by
// unsigned input too.
void checkCoachManifest(const QByteArray &body)
{
    const std::optional<Json> json = parseJson(body);
    if (!json)
        return;
    const std::optional<CoachManifest> manifest = CoachManifest::fromJson(*json);
    if (!manifest)
        return;
    // Only readability is required here; the two manifests are not compared.
    const std::optional<CoachManifest> again = CoachManifest::fromJson(manifest->toJson());
    fuzz::require(again.has_value(), "a manifest reads back what it writes");
    installablePlatformEntry(*manifest);
    // Each platform's entry is optional, so the loop takes pointers to the optionals and skips the
    // empty ones.
    for (const auto *entry : { &manifest->macos(), &manifest->windows(), &manifest->linux() }) {
        if (*entry) {
            (*entry)->describeAppGate(kAppVersion);
            parseCoachVersion((*entry)->version());
        }
    }
}

void checkCache(const QByteArray &body, const std::optional<QString> &signature)
{
    const QString text = QString::fromUtf8(body);
    // The stored value as it is, then as a map of the older layout.
    CoachManifestCache::decodeCacheEnvelope(QVariant(text));
    CoachManifestCache::cacheDiscardReason(kAppVersion, false, true, QVariant(text));
    if (const std::optional<Json> json = parseJson(body); json && json->is_object()) {
        // Keys with a non-string value stay in the map with an invalid QVariant: {"a":"x","b":1}
        // gives a as "x" and b without a value.
        QVariantMap map;
        for (auto it = json->begin(); it != json->end(); ++it)
            map.insert(QString::fromStdString(it.key()),
                it->is_string() ? QVariant(toQString(it->get<std::string>())) : QVariant());
        CoachManifestCache::decodeCacheEnvelope(QVariant(map));
    }

    // A load of the raw text as the envelope, and of a fresh envelope around
    // the body.
    for (const QString &stored :
        { text, CoachManifestCache::encodeCacheEnvelope(kAppVersion, Clock::system().now(), text, signature) }) {
        // A new store and cache for each text keep the first load from affecting the second. The
        // put must finish before the load, or the cache would find nothing stored.
        MemoryStore store;
        test::waitFor(store.put(QString::fromLatin1(CoachManifestCache::kEnvelopeKey), stored));
        CoachManifestCache cache(store, Clock::system(), kKey, kAppVersion);
        test::waitFor(cache.loadCachedManifest());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::HeadAndBody input = fuzz::splitFirstLine(fuzz::bytesOf(data, size));
    // Only the first bar splits the line. "application/json|*" has it at 16, giving that type and
    // the signature "*". Without a bar the whole line is the type and there is no signature;
    // "application/json|" gives an empty signature, which is still a present one.
    const qsizetype bar = input.head.indexOf('|');
    const QByteArray contentType = bar < 0 ? input.head : input.head.left(bar);
    std::optional<QString> signature;
    if (bar >= 0) {
        const QByteArray given = input.head.mid(bar + 1);
        signature = given == "*" ? hmacSha256Hex(kKey, input.body) : QString::fromLatin1(given);
    }

    const ManifestSignatureVerdict verdict = evaluateManifestSignature(input.body, signature, kKey);
    // The rule runs one way: a signature may be present and still fail the check.
    fuzz::require(verdict != ManifestSignatureVerdict::verified || signature, "only a signed body verifies");

    ManifestHttpResponse response;
    response.status = 200;
    response.body = input.body;
    // An empty type adds no header at all, so the evaluation also meets a response that lacks one.
    if (!contentType.isEmpty())
        response.headers.append({ QByteArrayLiteral("Content-Type"), contentType });
    if (signature)
        response.headers.append({ QByteArrayLiteral("X-Coach-Manifest-Signature"), signature->toLatin1() });
    const CoachManifestFetchOutcome outcome
        = evaluateManifestResponse(response, kKey, QUrl(QStringLiteral("https://127.0.0.1/coach/manifest.json")));
    // The check is repeated on the body and signature the outcome carries, not on the input's, so
    // a mix-up of either on the way is caught as well.
    fuzz::require(!outcome.fetched || verifyCoachManifestHmac(kKey, outcome.fetched->body, outcome.fetched->signature),
        "an accepted manifest was signed");

    // Only the format exception counts as a refusal; any other exception escapes and ends the run
    // as a finding.
    try {
        const AppReleaseManifest manifest = AppReleaseManifest::parse(input.body);
        manifest.artifactFor();
    } catch (const AppManifestFormatException &) { }

    // The whole first line, bar included, doubles as version text, so a line that is just a
    // version reaches the round trip.
    if (const std::optional<CoachVersion> version = parseCoachVersion(QString::fromUtf8(input.head)))
        fuzz::require(parseCoachVersion(version->toString()).has_value(), "a version reads back from its text");
    checkCoachManifest(input.body);
    // The signature passed on is the resolved one: for "*" the fresh envelope holds the computed
    // value, not the star.
    checkCache(input.body, signature);
    return 0;
}
