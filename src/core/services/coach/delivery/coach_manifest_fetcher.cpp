/*
 * Fetches the manifest over HTTP, verifies its HMAC signature and returns it parsed. Control runs
 * from fetchVerifiedManifest through fetchManifestOnce and getWholeResponse to readFinalReply,
 * which follows redirects and reads each reply under a size cap. evaluateManifestResponse turns
 * the final answer into an outcome that holds a manifest, a rejection or neither. Only a signature
 * rejection leads to a second request and, if that brings no manifest either, to a report; other
 * failures give none. FetchState links the waiting caller with the running fetch so that a timeout
 * can stop it.
 */
#include "core/services/coach/delivery/coach_manifest_fetcher.h"

#include "core/network/http_response_path.h"
#include "core/network/update_transport.h"
#include "core/utils/sha256.h"
#include "core/utils/with_timeout.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUrlQuery>
#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcCoachFetch, "quorvalis.coach.manifestfetch")

namespace quorvalis {

namespace {

QString headerText(const std::optional<QByteArray> &value)
{
    return value ? QString::fromLatin1(*value) : QString();
}

// The answer of one request, gathered with a cap on the body.
QCoro::Task<std::optional<ManifestHttpResponse>> readWholeReply(
    QNetworkReply *reply, qint64 maxBodyBytes, QString *error)
{
    // Becomes null when the reply is destroyed during the wait, for instance together with its
    // network manager; the raw pointer must not be used before that check.
    QPointer<QNetworkReply> guard(reply);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBodyBytes, &tooLarge] {
        // Nothing is read from the reply until it has finished, so the bytes available are the
        // whole body received so far. Aborting emits the finished signal, which ends the wait
        // below.
        if (reply->bytesAvailable() > maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The signal pointer is a local: qCoro keeps a reference to it across the suspension.
    auto finishedSignal = &QNetworkReply::finished;
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // not end.
    if (!reply->isFinished())
        co_await qCoro(reply, finishedSignal);
    if (!guard)
        co_return std::nullopt;
    // Tested before the status, because an aborted reply can already carry a valid one such as
    // 200.
    if (tooLarge) {
        *error = QStringLiteral("response body exceeds %1 bytes").arg(maxBodyBytes);
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, as after a failed connection. A 404 does have a
    // status and is passed on as a response for the caller to judge.
    if (!status.isValid()) {
        *error = reply->errorString();
        co_return std::nullopt;
    }
    if (const auto problem = contentLengthProblem(*reply)) {
        *error = *problem;
        co_return std::nullopt;
    }
    ManifestHttpResponse response;
    response.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({ pair.first, pair.second });
    response.body = reply->readAll();
    // Covers a body that the readyRead handler did not stop, for example when the reply had
    // finished before the handler was connected.
    if (response.body.size() > maxBodyBytes) {
        *error = QStringLiteral("response body exceeds %1 bytes").arg(maxBodyBytes);
        co_return std::nullopt;
    }
    co_return response;
}

// What the timed-out caller and the still running fetch share.
struct FetchState
{
    QString error;
    // The reply of the current hop, replaced at each redirect, so that a timeout aborts the
    // request actually running. It turns null once that reply is deleted.
    QPointer<QNetworkReply> active;
    // Set by the caller on timeout; readFinalReply looks at it after each wait.
    bool cancelled = false;
};

// Follows redirects by the rules every client shares and gives the final
// answer; none (with the reason in `state`) on a failure.
QCoro::Task<std::optional<ManifestHttpResponse>> readFinalReply(QNetworkAccessManager &network, QUrl uri,
    HttpHeaders headers, std::shared_ptr<FetchState> state, qint64 maxBodyBytes)
{
    RedirectChain chain(uri, "GET", std::move(headers), { uri.host().toLower() });
    // One pass for each hop. The body cap applies to redirect answers as well as to the final one.
    for (;;) {
        QNetworkReply *reply = network.get(wireRequest(chain.url(), chain.headers()));
        state->active = reply;
        auto whole = readWholeReply(reply, maxBodyBytes, &state->error);
        std::optional<ManifestHttpResponse> response = co_await whole;
        // Deleted only after the wait: QCoro resumes on a queued call, which
        // a reply deleted on its own finished signal would never deliver.
        reply->deleteLater();
        // Without the cancelled test, a fetch whose caller has given up could go on to request the
        // next redirect target.
        if (!response || state->cancelled)
            co_return std::nullopt;
        if (!chain.follow(response->status, response->header("Location")))
            co_return response;
    }
}

} // namespace

QString rejectionMessage(CoachManifestRejection rejection)
{
    return rejection == CoachManifestRejection::signatureHeaderMissing
        ? QStringLiteral("Coach manifest signature header missing")
        : QStringLiteral("Coach manifest signature mismatch");
}

// This short form serves as breadcrumb reason, report tag and fingerprint part, so changing a text
// here changes all of them.
QString rejectionReason(CoachManifestRejection rejection)
{
    return rejection == CoachManifestRejection::signatureHeaderMissing ? QStringLiteral("signature_header_missing")
                                                                       : QStringLiteral("signature_mismatch");
}

ReportLevel rejectionLevel(CoachManifestRejection rejection)
{
    return rejection == CoachManifestRejection::signatureHeaderMissing ? ReportLevel::error : ReportLevel::warning;
}

// Built from the reason alone, without URL or header values, so that reports of the same kind of
// rejection share one fingerprint.
QStringList rejectionFingerprint(CoachManifestRejection rejection)
{
    return { QStringLiteral("coach_manifest"), rejectionReason(rejection) };
}

// Names match in any case, and the first match wins when a header is repeated.
std::optional<QByteArray> ManifestHttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Hashes the decoded text encoded again as UTF-8. For a valid UTF-8 body these are the bytes as
// sent; in a Latin-1 body the byte E9 is hashed as C3 A9. The cache stores this same text, so its
// later check works on the same input.
bool verifyCoachManifestHmac(const QByteArray &key, const QString &bodyText, const QString &signature)
{
    return verifyHmacSha256Hex(key, bodyText.toUtf8(), signature);
}

std::optional<CoachManifestRejection> classifySignatureRejection(const std::optional<QString> &header, bool verified)
{
    // Tested before `verified`, so a header of blanks is reported as missing and not as a
    // mismatch.
    if (!header || header->trimmed().isEmpty())
        return CoachManifestRejection::signatureHeaderMissing;
    if (verified)
        return std::nullopt;
    return CoachManifestRejection::signatureMismatch;
}

// Chooses the charset from the content type: a named charset first, UTF-8 for application/json
// without one, otherwise Latin-1. None means that the bytes are malformed in the chosen charset.
std::optional<QString> decodeManifestBodyText(const QByteArray &body, const std::optional<QByteArray> &contentType)
{
    QByteArray mediaType;
    std::optional<QByteArray> charset;
    if (contentType) {
        // The value application/json; charset="utf-8" gives the media type application/json and,
        // with the quotes removed, the charset utf-8. If the parameter is repeated, the last one
        // counts.
        const QList<QByteArray> parts = contentType->split(';');
        mediaType = parts.value(0).trimmed().toLower();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed();
            const qsizetype equals = parameter.indexOf('=');
            if (equals > 0 && parameter.left(equals).trimmed().toLower() == "charset") {
                QByteArray value = parameter.mid(equals + 1).trimmed();
                if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                    value = value.mid(1, value.size() - 2);
                charset = value;
            }
        }
    }
    std::optional<QStringConverter::Encoding> encoding;
    if (charset)
        encoding = QStringConverter::encodingForName(charset->constData());
    else if (mediaType == "application/json")
        encoding = QStringConverter::Utf8;
    // A charset name Qt does not know also ends here, even for application/json. Latin-1 maps each
    // byte to one character, so this path cannot fail.
    if (!encoding || *encoding == QStringConverter::Latin1)
        return QString::fromLatin1(body);
    // A byte-order mark stays part of the text: the signed bytes are the body as sent.
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    // The stateless flag makes a character cut off at the end of the body an error too, instead of
    // leaving it pending for a next call.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Judges a complete response without any network access. An empty outcome means an ordinary
// failure, which is not retried; only a signature problem sets `rejection`.
CoachManifestFetchOutcome evaluateManifestResponse(
    const ManifestHttpResponse &response, const QByteArray &key, const QUrl &uri)
{
    CoachManifestFetchOutcome outcome;
    if (response.status != 200) {
        qCDebug(lcCoachFetch).noquote() << QStringLiteral("[CoachUpdater] manifest fetch returned HTTP %1 from %2")
                                               .arg(response.status)
                                               .arg(uri.toString());
        return outcome;
    }
    if (response.body.size() > CoachManifestFetcher::kMaxBodyBytes) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch error: response body exceeds"
                                        << CoachManifestFetcher::kMaxBodyBytes << "bytes";
        return outcome;
    }
    const auto text = decodeManifestBodyText(response.body, response.header("content-type"));
    if (!text) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch error: body is malformed in its charset";
        return outcome;
    }
    // An empty body stops before the signature check and therefore does not count as a rejection.
    if (text->isEmpty())
        return outcome;

    const auto rawHeader = response.header("x-coach-manifest-signature");
    const std::optional<QString> header = rawHeader ? std::optional(QString::fromLatin1(*rawHeader)) : std::nullopt;
    // Works on the text and not on the raw body, because the text is what the outcome carries and
    // what the cache verifies again.
    const bool verified = header && verifyCoachManifestHmac(key, *text, *header);
    if (const auto rejection = classifySignatureRejection(header, verified)) {
        qCDebug(lcCoachFetch).noquote() << QStringLiteral(
            "[CoachUpdater] manifest HMAC verification FAILED (%1, key=configured) — rejecting fetch")
                                               .arg(rejectionReason(*rejection));
        const auto etag = response.header("etag");
        const auto age = response.header("age");
        const auto contentLength = response.header("content-length");
        // Header values are the server's text: bounded and filtered before they reach a report.
        outcome.rejection = rejection;
        // The hash prefix is 12 hexadecimal digits, or 6 bytes, of the raw body, enough to tell
        // whether two reports saw the same content. Without a Content-Length header the received
        // size takes its place.
        outcome.tags = {
            { QStringLiteral("http_status"), QString::number(response.status) },
            { QStringLiteral("etag"), etag ? reportableServerText(headerText(etag)) : QStringLiteral("none") },
            { QStringLiteral("age"), age ? reportableServerText(headerText(age)) : QStringLiteral("none") },
            { QStringLiteral("content_length"),
                contentLength ? reportableServerText(headerText(contentLength))
                              : QString::number(response.body.size()) },
            { QStringLiteral("body_sha256_prefix"), QString::fromLatin1(Sha256::hash(response.body).toHex().left(12)) },
            { QStringLiteral("header_present"),
                header && !header->trimmed().isEmpty() ? QStringLiteral("true") : QStringLiteral("false") },
        };
        return outcome;
    }

    // Parsing starts only after the signature has passed, so unverified text does not reach the
    // JSON parser.
    const auto json = parseJson(text->toUtf8());
    if (!json) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch error: body is not valid JSON";
        return outcome;
    }
    if (!json->is_object())
        return outcome;
    QString error;
    auto manifest = CoachManifest::fromJson(*json, &error);
    if (!manifest) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch error:" << error;
        return outcome;
    }
    // The header is present here, since `verified` requires it. The signature is kept trimmed and
    // in lower case, in contrast to the body, which stays exactly as decoded.
    outcome.fetched = VerifiedCoachManifest { *text, std::move(*manifest), header->trimmed().toLower() };
    return outcome;
}

// Replaces an existing cb value instead of adding a second one: ?a=1&cb=5 with the time 1700
// becomes ?a=1&cb=1700. Other query items are kept.
QUrl cacheBustedUri(const QUrl &uri, qint64 epochMs)
{
    QUrl busted = uri;
    QUrlQuery query(uri);
    query.removeAllQueryItems(QStringLiteral("cb"));
    query.addQueryItem(QStringLiteral("cb"), QString::number(epochMs));
    busted.setQuery(query);
    return busted;
}

// Prints hours, minutes, seconds and six fraction digits: 90500 ms gives 0:01:30.500000. The
// milliseconds are multiplied by 1000 to fill the six digits.
QString formatLimit(std::chrono::milliseconds limit)
{
    const qint64 ms = limit.count();
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

CoachManifestFetcher::CoachManifestFetcher(
    QNetworkAccessManager &network, Clock &clock, QByteArray signingKey, DeliveryReporter *reporter)
    : m_network(network), m_clock(clock), m_signingKey(std::move(signingKey)), m_reporter(reporter)
{ }

QCoro::Task<WholeResponseOutcome> getWholeResponse(QNetworkAccessManager &network, QUrl uri,
    ManifestRequestHeaders extraHeaders, std::chrono::milliseconds limit, Clock &clock, qint64 maxBodyBytes)
{
    // Signatures cover the bytes as served; no transparent decompression
    // (wireRequest asks for identity encoding).
    HttpHeaders headers;
    for (const auto &[name, value] : extraHeaders)
        headers.set(name, value);
    auto state = std::make_shared<FetchState>();
    // The limit covers the whole redirect chain and not each hop separately.
    auto bounded = withTimeout(readFinalReply(network, uri, headers, state, maxBodyBytes), limit, clock);
    const auto finished = co_await bounded;
    WholeResponseOutcome outcome;
    // Two levels of optional: the outer one is empty on a timeout, the inner one when the fetch
    // ended without a response.
    if (!finished) {
        // Must be set before the abort, which finishes the reply and wakes the fetch; the fetch
        // then has to find the flag already set.
        state->cancelled = true;
        if (state->active)
            state->active->abort();
        outcome.timedOut = true;
    } else if (!*finished) {
        outcome.error = state->error;
    } else {
        outcome.response = std::move(**finished);
    }
    co_return outcome;
}

QCoro::Task<CoachManifestFetchOutcome> CoachManifestFetcher::fetchManifestOnce(
    QUrl uri, ManifestRequestHeaders extraHeaders)
{
    // Comes before any request is sent. The cache-busted retry passes through this function too
    // and meets the same check.
    if (!isUpdateTransportAllowed(uri)) {
        qCWarning(lcCoachFetch).noquote()
            << "[CoachUpdater] " + updateTransportRefusal(QStringLiteral("RELEASE_HOST_URL"), uri);
        co_return CoachManifestFetchOutcome {};
    }
    auto getting = getWholeResponse(m_network, uri, std::move(extraHeaders), m_responseLimit, m_clock, kMaxBodyBytes);
    const WholeResponseOutcome got = co_await getting;
    if (got.timedOut) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch timed out after"
                                        << formatLimit(m_responseLimit);
        co_return CoachManifestFetchOutcome {};
    }
    if (!got.response) {
        qCDebug(lcCoachFetch).noquote() << "[CoachUpdater] manifest fetch error:" << got.error;
        co_return CoachManifestFetchOutcome {};
    }
    co_return evaluateManifestResponse(*got.response, m_signingKey, uri);
}

// Makes at most two requests. The result is none for every failure, and only signature rejections
// are reported.
QCoro::Task<std::optional<VerifiedCoachManifest>> CoachManifestFetcher::fetchVerifiedManifest(QString url)
{
    const QUrl uri(url);
    auto firstTry = fetchManifestOnce(uri);
    CoachManifestFetchOutcome first = co_await firstTry;
    // Covers success as well as failures such as a timeout or HTTP 500, where `fetched` is empty.
    // Asking again is reserved for a body whose signature was refused.
    if (!first.rejection)
        co_return std::move(first.fetched);

    if (m_reporter) {
        QVariantMap data { { QStringLiteral("reason"), rejectionReason(*first.rejection) } };
        for (const auto &[tag, value] : first.tags)
            data.insert(tag, value);
        // Only a breadcrumb at this point, since the retry may still succeed; the report itself is
        // sent after the second failure.
        m_reporter->addBreadcrumb(QStringLiteral("manifest signature rejected; retrying cache-busted"),
            QStringLiteral("coach_updater"), ReportLevel::info, data);
    }
    // The changed query makes this a different URL for caches that key on it, and the no-cache
    // header asks the others to check with the origin, so a stale pairing of body and signature is
    // less likely to come back.
    const QUrl retryUri = cacheBustedUri(uri, m_clock.nowMsSinceEpoch());
    ManifestRequestHeaders noCache;
    noCache.append({ QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache") });
    auto secondTry = fetchManifestOnce(retryUri, noCache);
    CoachManifestFetchOutcome retry = co_await secondTry;
    if (retry.fetched)
        co_return std::move(retry.fetched);

    // The retry may fail for another reason, such as a timeout, and then has no rejection; the
    // first one is reported instead. It is known to be set here, so the access below always finds
    // a value.
    const CoachManifestFetchOutcome &chosen = retry.rejection ? retry : first;
    const CoachManifestRejection rejection = *chosen.rejection;
    qCDebug(lcCoachFetch).noquote() << QStringLiteral("[CoachUpdater] %1 after a cache-busted retry — rejecting fetch")
                                           .arg(rejectionMessage(rejection));
    if (m_reporter) {
        ReportTags tags { { QStringLiteral("coach_updater"), rejectionReason(rejection) } };
        // The tags come from the chosen response, so status, etag and hash describe the same
        // answer as the reported reason.
        tags.append(chosen.tags);
        tags.append({ QStringLiteral("retried"), QStringLiteral("true") });
        m_reporter->captureMessage(
            rejectionMessage(rejection), rejectionLevel(rejection), rejectionFingerprint(rejection), tags, {});
    }
    co_return std::nullopt;
}

} // namespace quorvalis
