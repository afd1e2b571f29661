#pragma once

// One signed GET of the coach release manifest, and the verified fetch with
// one cache-busting retry. The signature is checked before the body is
// parsed: an unsigned or mis-signed body is never decoded as JSON.

#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

enum class CoachManifestRejection { signatureHeaderMissing, signatureMismatch };

QString rejectionMessage(CoachManifestRejection rejection);
QString rejectionReason(CoachManifestRejection rejection);
ReportLevel rejectionLevel(CoachManifestRejection rejection);
QStringList rejectionFingerprint(CoachManifestRejection rejection);

struct VerifiedCoachManifest
{
    QString body;
    CoachManifest manifest;
    QString signature;
};

struct CoachManifestFetchOutcome
{
    std::optional<VerifiedCoachManifest> fetched;
    std::optional<CoachManifestRejection> rejection;
    ReportTags tags;
};

using ManifestRequestHeaders = QList<QPair<QByteArray, QByteArray>>;

// A whole response as the fetch saw it.
struct ManifestHttpResponse
{
    int status = 0;
    ManifestRequestHeaders headers;
    QByteArray body;

    // Names compared in lower case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// One GET that follows redirects and reads the whole body (capped at
// `maxBodyBytes`) within `limit`; when the limit passes the reply is aborted.
struct WholeResponseOutcome
{
    std::optional<ManifestHttpResponse> response;
    QString error; // when there is no response and no time-out
    bool timedOut = false;
};
QCoro::Task<WholeResponseOutcome> getWholeResponse(QNetworkAccessManager &network, QUrl uri,
    ManifestRequestHeaders headers, std::chrono::milliseconds limit, Clock &clock, qint64 maxBodyBytes = 1 << 20);

// The coach side's `_verifyHmac`: the message is the UTF-8 of the body text.
bool verifyCoachManifestHmac(const QByteArray &key, const QString &bodyText, const QString &signature);

std::optional<CoachManifestRejection> classifySignatureRejection(const std::optional<QString> &header, bool verified);

// The body as text by the Content-Type charset rule: a named, known charset;
// UTF-8 for application/json without one; Latin-1 otherwise. None when the
// bytes are malformed in that charset.
std::optional<QString> decodeManifestBodyText(const QByteArray &body, const std::optional<QByteArray> &contentType);

// Everything after the response arrived: status, signature, then JSON.
CoachManifestFetchOutcome evaluateManifestResponse(
    const ManifestHttpResponse &response, const QByteArray &key, const QUrl &uri);

// `uri` with its query kept and "cb" set to `epochMs`.
QUrl cacheBustedUri(const QUrl &uri, qint64 epochMs);

class CoachManifestFetcher
{
public:
    static constexpr std::chrono::seconds kResponseLimit { 15 };
    // A manifest is a few kilobytes; a larger body is refused unread.
    static constexpr qint64 kMaxBodyBytes = 1 << 20;

    CoachManifestFetcher(QNetworkAccessManager &network, Clock &clock, QByteArray signingKey = manifestSigningKey(),
        DeliveryReporter *reporter = nullptr);

    QCoro::Task<CoachManifestFetchOutcome> fetchManifestOnce(QUrl uri, ManifestRequestHeaders extraHeaders = {});
    QCoro::Task<std::optional<VerifiedCoachManifest>> fetchVerifiedManifest(QString url);

    void setResponseLimit(std::chrono::milliseconds limit) { m_responseLimit = limit; }

private:
    QNetworkAccessManager &m_network;
    Clock &m_clock;
    QByteArray m_signingKey;
    DeliveryReporter *m_reporter;
    std::chrono::milliseconds m_responseLimit = kResponseLimit;
};

// A duration as "0:00:15.000000" (hours, minutes, seconds, microseconds).
QString formatLimit(std::chrono::milliseconds limit);

} // namespace quorvalis
