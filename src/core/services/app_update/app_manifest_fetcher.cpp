/*
 * Fetches the release manifest in stages: a GET under a time limit, a status check, a signature
 * check, then parsing. The first stage that fails ends the fetch through failure() with its own
 * error code. From the signature stage on, the result also carries the verdict.
 */
#include "core/services/app_update/app_manifest_fetcher.h"

#include "core/utils/with_timeout.h"

namespace quorvalis {

namespace {

AppManifestFetchResult failure(
    AppManifestFetchError error, QString detail, std::optional<ManifestSignatureVerdict> verdict = std::nullopt)
{
    AppManifestFetchResult result;
    result.error = error;
    result.detail = std::move(detail);
    result.verdict = verdict;
    return result;
}

} // namespace

QString manifestSignatureVerdictName(ManifestSignatureVerdict verdict)
{
    switch (verdict) {
    case ManifestSignatureVerdict::verified:
        return QStringLiteral("verified");
    case ManifestSignatureVerdict::unsignedAllowed:
        return QStringLiteral("unsignedAllowed");
    case ManifestSignatureVerdict::signatureMissing:
        return QStringLiteral("signatureMissing");
    case ManifestSignatureVerdict::signatureMismatch:
        break;
    }
    // Placed after the switch so that a value outside the enum also gets a name, the refusing one.
    return QStringLiteral("signatureMismatch");
}

AppManifestFetcher::Get AppManifestFetcher::plainGet(QNetworkAccessManager &network, Clock &clock)
{
    // Both are captured by reference, so the network manager and the clock must outlive the
    // returned function.
    return [&network, &clock](QUrl uri, std::chrono::milliseconds limit) {
        return getWholeResponse(network, std::move(uri), {}, limit, clock);
    };
}

AppManifestFetcher::AppManifestFetcher(Get get, Clock &clock, QByteArray hmacKey, std::chrono::milliseconds timeout)
    : m_get(std::move(get)), m_clock(clock), m_key(std::move(hmacKey)), m_timeout(timeout)
{ }

QCoro::Task<AppManifestFetchResult> AppManifestFetcher::fetch(QUrl uri) const
{
    std::optional<WholeResponseOutcome> got;
    try {
        // The limit is applied twice: the getter receives it, and withTimeout bounds the wait even
        // if a custom getter ignores it.
        auto bounded = withTimeout(m_get(uri, m_timeout), m_timeout, m_clock);
        got = co_await bounded;
    } catch (const std::exception &error) {
        co_return failure(AppManifestFetchError::network, QString::fromStdString(error.what()));
    }
    // An empty outcome and the getter's own timeout are reported alike.
    if (!got || got->timedOut)
        co_return failure(AppManifestFetchError::network, QStringLiteral("timeout"));
    if (!got->response)
        co_return failure(AppManifestFetchError::network, got->error);
    const ManifestHttpResponse &response = *got->response;
    if (response.status != 200)
        co_return failure(AppManifestFetchError::http, QStringLiteral("HTTP %1").arg(response.status));

    const auto header = response.header("x-app-manifest-signature");
    // An absent header is passed as nullopt rather than as empty text, so the check can tell the
    // two apart.
    const ManifestSignatureVerdict verdict = evaluateManifestSignature(
        response.body, header ? std::optional(QString::fromLatin1(*header)) : std::nullopt, m_key);
    // Only these two verdicts let the body reach the parser.
    if (verdict != ManifestSignatureVerdict::verified && verdict != ManifestSignatureVerdict::unsignedAllowed)
        co_return failure(AppManifestFetchError::signature, manifestSignatureVerdictName(verdict), verdict);
    try {
        AppManifestFetchResult result;
        result.manifest = AppReleaseManifest::parse(response.body);
        result.verdict = verdict;
        co_return result;
    } catch (const AppManifestFormatException &error) {
        // The verdict stays with a parse error, so the caller can see that the signature stage had
        // accepted this body.
        co_return failure(AppManifestFetchError::parse, error.message(), verdict);
    }
}

} // namespace quorvalis
