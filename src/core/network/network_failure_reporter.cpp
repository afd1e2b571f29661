/*
 * Sorts a failed request into a kind and passes it to the process-wide sink as an error, a
 * breadcrumb or a warning. reportNetworkFailure() drives this: it classifies the error and strips
 * ids from the endpoint, then sends contract errors straight to error(). Other kinds leave a
 * breadcrumb, and the set behind warned() decides whether a warning follows. The sink pointer and
 * that set have no lock, so calls must not overlap across threads.
 */
#include "core/network/network_failure_reporter.h"

#include "core/network/normalize_route.h"

#include <QRegularExpression>
#include <QSet>

namespace quorvalis {

namespace {

constexpr qsizetype kMaxServerMessage = 150;

// Not owned: nothing here deletes the sink, so it must outlive its registration or be replaced by
// null first.
NetworkFailureSink *g_sink = nullptr;

// Holds keys of the form "route|category", and is created on first use.
QSet<QString> &warned()
{
    static QSet<QString> set;
    return set;
}

QString warningMessage(const QString &category)
{
    if (category == u"timeout")
        return QStringLiteral("Network request timed out");
    if (category == u"connection")
        return QStringLiteral("Network connection failed");
    if (category == u"server-error")
        return QStringLiteral("Server returned an error");
    if (category == u"auth-rejected")
        return QStringLiteral("Request rejected by the server");
    // Only "rate-limited" gets this far, because contract errors and "not-found" return before a
    // warning is built.
    return QStringLiteral("Request rate limited");
}

// Takes the first non-null value of message, error and detail; a value that is not a string is
// dumped as JSON, so {"message":null,"error":{"code":7}} gives {"code":7}. A body that is not JSON
// is used as plain text, while an object without these keys, an array or a number gives nothing.
std::optional<QString> serverMessage(const HttpClientError &error)
{
    if (!error.response())
        return std::nullopt;
    std::optional<QString> found;
    const auto body = error.response()->bodyAsJson();
    if (body && body->is_object()) {
        for (const char *key : { "message", "error", "detail" }) {
            const Json &value = jsonAt(*body, key);
            if (value.is_null())
                continue;
            found = value.is_string() ? toQString(value.get<std::string>()) : toQString(value.dump());
            break;
        }
    } else if (!body || body->is_string()) {
        const QString text = body ? toQString(body->get<std::string>()) : error.response()->text();
        if (!text.isEmpty())
            found = text;
    }
    if (!found)
        return std::nullopt;
    const QString scrubbed = scrubServerText(*found);
    // Text that is empty after scrubbing counts as no message, so no blank tag is sent.
    return scrubbed.isEmpty() ? std::nullopt : std::optional(scrubbed);
}

} // namespace

void setNetworkFailureSink(NetworkFailureSink *sink)
{
    g_sink = sink;
}

NetworkFailureSink *networkFailureSink()
{
    return g_sink;
}

QString scrubServerText(const QString &text)
{
    static const QRegularExpression longHex(QStringLiteral("\\b[0-9a-fA-F-]{20,}\\b"));
    static const QRegularExpression digits(QStringLiteral("\\d{4,}"));
    QString out = text;
    // Long identifiers go first: replacing digits first would break a UUID into pieces too short
    // for this pattern. "Player 12345, game 3" becomes "Player <id>, game 3", as runs under four
    // digits stay.
    out.replace(longHex, QStringLiteral("<id>"));
    out.replace(digits, QStringLiteral("<id>"));
    out = out.trimmed();
    // Cutting comes last so that an identifier is not halved at the limit and missed by the
    // patterns. With the dots the result can reach 153 characters.
    if (out.size() > kMaxServerMessage)
        out = out.left(kMaxServerMessage) + QStringLiteral("...");
    return out;
}

NetworkFailureKind classifyNetworkFailure(const HttpClientError &error)
{
    // Tested before the kind, so a reply that could not be decoded is a contract error even when
    // its status is 503.
    if (error.hasUnderlying(HttpUnderlyingError::Type::format))
        return NetworkFailureKind::contractError;
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        return NetworkFailureKind::timeout;
    case HttpErrorKind::badCertificate:
        return NetworkFailureKind::contractError;
    case HttpErrorKind::connectionError:
        return NetworkFailureKind::connection;
    case HttpErrorKind::unknown:
        // An unknown failure counts as a connection problem only with a socket or protocol error
        // beneath it.
        return error.hasUnderlying(HttpUnderlyingError::Type::socket)
                || error.hasUnderlying(HttpUnderlyingError::Type::protocol)
            ? NetworkFailureKind::connection
            : NetworkFailureKind::contractError;
    case HttpErrorKind::cancelled:
        return NetworkFailureKind::contractError;
    case HttpErrorKind::badResponse:
        break;
    }
    // Only badResponse arrives here. A 503 becomes server5xx and a 403 authRejected, while
    // statuses not listed, such as 400 or 422, end as contract errors.
    const auto status = error.statusCode();
    if (!status)
        return NetworkFailureKind::contractError;
    if (*status >= 500 && *status <= 599)
        return NetworkFailureKind::server5xx;
    if (*status == 401 || *status == 403)
        return NetworkFailureKind::authRejected;
    if (*status == 404 || *status == 410 || *status == 429)
        return NetworkFailureKind::clientRejected;
    return NetworkFailureKind::contractError;
}

QString networkFailureCategory(NetworkFailureKind kind, std::optional<int> status)
{
    switch (kind) {
    case NetworkFailureKind::timeout:
        return QStringLiteral("timeout");
    case NetworkFailureKind::connection:
        return QStringLiteral("connection");
    case NetworkFailureKind::server5xx:
        return QStringLiteral("server-error");
    case NetworkFailureKind::authRejected:
        return QStringLiteral("auth-rejected");
    case NetworkFailureKind::clientRejected:
        // An empty status compares unequal to 429 and so gives "not-found".
        return status == 429 ? QStringLiteral("rate-limited") : QStringLiteral("not-found");
    case NetworkFailureKind::contractError:
        break;
    }
    return {};
}

NetworkFailureKind reportNetworkFailure(
    const HttpClientError &error, const QString &stackTrace, const QString &endpoint, const QString &source)
{
    const NetworkFailureKind kind = classifyNetworkFailure(error);
    const QString normalized = normalizeRoute(endpoint);
    const std::optional<int> status = error.statusCode();
    NetworkFailureSink *sink = g_sink;

    if (kind == NetworkFailureKind::contractError) {
        if (sink)
            sink->error(QString::fromUtf8(error.what()), stackTrace,
                QStringLiteral("API Error - ") + source + QStringLiteral(": ") + normalized);
        return kind;
    }
    const QString category = networkFailureCategory(kind, status);
    QMap<QString, QString> data { { QStringLiteral("endpoint"), normalized },
        { QStringLiteral("category"), category } };
    if (status)
        data.insert(QStringLiteral("status"), QString::number(*status));
    // Sent on every such failure, before the once-per-run check, so repeats still leave a trail.
    if (sink)
        sink->breadcrumb(QStringLiteral("Network failure: ") + category, QStringLiteral("network"), data);

    // A 404 or 410 stops here and leaves no key in the warned set.
    if (kind == NetworkFailureKind::clientRejected && status != 429)
        return kind;
    // The normalized route makes "/player/123" and "/player/456" share the key
    // "/player/:id|timeout". The source is not part of it, and the key is stored even when no sink
    // is set.
    const QString key = normalized + u'|' + category;
    if (warned().contains(key))
        return kind;
    warned().insert(key);

    QMap<QString, QString> tags { { QStringLiteral("network_endpoint"), normalized },
        { QStringLiteral("network_category"), category }, { QStringLiteral("network_source"), source } };
    if (kind == NetworkFailureKind::authRejected) {
        if (status)
            tags.insert(QStringLiteral("status"), QString::number(*status));
        if (const auto message = serverMessage(error))
            tags.insert(QStringLiteral("server_message"), *message);
    }
    // The fingerprint holds only the route and category, so differing status, source or server
    // message does not split the group.
    if (sink)
        sink->warning(warningMessage(category), { QStringLiteral("network"), normalized, category }, tags, {});
    return kind;
}

// Warns on every call, without the once-per-run check. The error text is scrubbed and travels as
// an extra, with "-" standing in for a missing one.
void reportBackendAnalysisFailure(const std::optional<QString> &error)
{
    if (NetworkFailureSink *sink = g_sink) {
        sink->warning(QStringLiteral("Backend analysis task failed"),
            { QStringLiteral("backend"), QStringLiteral("analytics-task"), QStringLiteral("analysis-failed") }, {},
            { { QStringLiteral("backend_error"), scrubServerText(error.value_or(QStringLiteral("-"))) } });
    }
}

void resetNetworkFailureWarnings()
{
    warned().clear();
}

} // namespace quorvalis
