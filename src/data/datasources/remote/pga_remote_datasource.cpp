/*
 * Fetches one match's analysis, and sorts whatever comes back into a document, null or a thrown
 * AppException. Both ids are checked before anything is sent. A 200 body is decoded on a worker,
 * and only if that fails is it parsed again to name what it holds instead. A 404 or 410 is not a
 * plain failure: its body may be a document for an analysis that failed, and is read for one.
 * Client errors other than those two are reported and turned into exceptions by one helper.
 */
#include "data/datasources/remote/pga_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/models/model_format_error.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/pga_logging.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <cctype>

namespace quorvalis {

namespace {

// Encodes an id as one path segment. The ids that reach it have passed pathId, so they are digits
// and come out unchanged; the encoding matters only if that check is ever loosened.
QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Quotation marks make an empty or space-padded id visible in the log.
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// What a 200 body that made no document holds, told apart on the worker.
struct BodyShape
{
    // blank is an empty body or the JSON null, notObject is valid JSON of another type, and
    // undecodable is everything else.
    enum class Kind { blank, notObject, undecodable };
    // The default lets shapeOf return {} wherever it cannot tell more.
    Kind kind = Kind::undecodable;
    // Set for notObject only.
    QString typeName;
};

// Names the type for the "Expected JSON object, got ..." message. Null and objects never get here
// from shapeOf, which answers for both earlier.
QString jsonTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::array:
        return QStringLiteral("list");
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::boolean:
        return QStringLiteral("boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("integer");
    case Json::value_t::number_float:
        return QStringLiteral("real");
    default:
        return QStringLiteral("object");
    }
}

// Looks at the first non-blank byte before parsing, so the second parse is spent only on bodies
// that may be another JSON type. For example, "[1,2]" gives notObject with "list", "  " gives
// blank, and "{broken" gives undecodable.
BodyShape shapeOf(const QByteArray &bytes)
{
    // The cast is needed because std::isspace is undefined for negative values, which bytes above
    // 127 are where char is signed.
    const auto first = std::find_if(
        bytes.cbegin(), bytes.cend(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
    if (first == bytes.cend())
        return { BodyShape::Kind::blank, {} };
    // An object that did not decode is broken, not of another shape.
    if (*first == '{')
        return {};
    const std::optional<Json> value = parseLargeJson(bytes);
    if (!value)
        return {};
    // A JSON null carries as little as no body at all, so both end as EMPTY_RESPONSE.
    if (value->is_null())
        return { BodyShape::Kind::blank, {} };
    return { BodyShape::Kind::notObject, jsonTypeName(*value) };
}

// A 404 or 410 body: a document only when its "status" is exactly "failed".
struct GoneBody
{
    // True with a null document means that the body claimed to be one but did not parse; error
    // then says why.
    bool failed = false;
    QStringList keys;
    std::shared_ptr<const PGADetailsModel> document;
    QString error;
};

// Runs on a worker. A body that is no JSON, or has another status, comes back with failed unset,
// which the caller treats as no analysis rather than as an error.
GoneBody readGoneBody(const QByteArray &bytes)
{
    GoneBody body;
    const std::optional<Json> json = readPgaJson(bytes);
    if (!json || jsonAt(*json, "status") != Json("failed"))
        return body;
    body.failed = true;
    // Collected before the parse, so that the log line can list them when it throws.
    for (const auto &[key, value] : json->items())
        body.keys << toQString(key);
    try {
        body.document = std::make_shared<const PGADetailsModel>(parsePGADetailsForCompute(*json));
    } catch (const ModelFormatError &error) {
        body.error = error.message();
    }
    return body;
}

// Reports the failure first, then throws by kind: time-outs, then no connection, then a server
// error whose code is the HTTP status as text, such as "500", or none when there was no status.
[[noreturn]] void throwForClientError(const HttpClientError &error, const QString &endpoint)
{
    reportNetworkFailure(error, QString(), endpoint, PGARemoteDataSourceImpl::kSource);
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        throw TimeoutException(QStringLiteral("Connection timed out while fetching match analysis"));
    case HttpErrorKind::connectionError:
        throw NetworkException(QStringLiteral("Unable to reach the server. Please check your connection."),
            QStringLiteral("NO_CONNECTION"));
    default:
        break;
    }
    const std::optional<int> status = error.statusCode();
    throw ServerException(
        error.message().isEmpty() ? QStringLiteral("Failed to fetch post-game analysis") : error.message(),
        status ? std::optional(QString::number(*status)) : std::nullopt);
}

} // namespace

PGARemoteDataSourceImpl::PGARemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client)
    : m_client(std::move(client))
{ }

PGARemoteDataSourceImpl::~PGARemoteDataSourceImpl() = default;

std::optional<QString> PGARemoteDataSourceImpl::endpointPath(const QString &matchId, const QString &steamId)
{
    const std::optional<QString> match = LessonsRemoteDataSourceImpl::pathId(matchId, true);
    const std::optional<QString> steam = LessonsRemoteDataSourceImpl::pathId(steamId, false);
    if (!match || !steam)
        return std::nullopt;
    return QStringLiteral("/player/") + segment(*steam) + QStringLiteral("/pga/") + segment(*match);
}

// Awaits the reply and the workers inside the try, but only records failures there: C++ forbids
// co_await in a catch handler, and a 404 or 410 still has a body to be read on a worker. The
// recorded values are sorted out after the try.
QCoro::Task<std::shared_ptr<const PGADetailsModel>> PGARemoteDataSourceImpl::fetchMatchAnalysis(
    QString matchId, QString steamId)
{
    // Checked apart from the Steam id so that the log can tell which one was refused.
    const std::optional<QString> match = LessonsRemoteDataSourceImpl::pathId(matchId, true);
    if (!match) {
        ErrorLogger::logError(QStringLiteral("Aborted PGA fetch: invalid matchId=") + quoted(matchId),
            QStringLiteral("invalid_matchId_pre_check"));
        qCDebug(lcPga).noquote() << QStringLiteral("[PGA] Skipping fetch — invalid matchId ") + quoted(matchId);
        co_return {};
    }
    // The match id has already passed, so none here means a bad Steam id.
    const std::optional<QString> path = endpointPath(*match, steamId);
    if (!path) {
        // The session's own id; it is not written anywhere.
        qCDebug(lcPga).noquote() << QStringLiteral("[PGA] Skipping fetch — invalid steamId for match ") + *match;
        co_return {};
    }
    // The call may outlive this source (a new session rebuilds it).
    const std::shared_ptr<BackendHttpClient> client = m_client;
    qCDebug(lcPga).noquote() << QStringLiteral("[PGA] Fetching PGA for match ") + *match;

    std::optional<HttpResponse> response;
    std::optional<PGADecodeResult> decoded;
    std::optional<HttpClientError> clientError;
    std::optional<QString> unexpected;
    try {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::plainText;
        response = co_await client->get(*path, {}, options);
        if (response->statusCode == 200) {
            if (response->body.isEmpty())
                throw ServerException(QStringLiteral("Empty analysis data received"), QStringLiteral("EMPTY_RESPONSE"));
            // Futures are started apart from their co_await: this compiler
            // destroys the temporaries of a co_await expression twice.
            QFuture<PGADecodeResult> decoding = decodePGADetailsInBackground(response->body);
            decoded = co_await decoding;
            // A failure without a format error carries its reason in typeError and skips the shape
            // check below.
            if (!decoded->ok() && !decoded->formatError)
                throw ModelFormatError(decoded->typeError);
            if (!decoded->ok()) {
                // The lambda holds its own copy of the body, so the worker does not depend on this
                // coroutine's frame.
                QFuture<BodyShape> shaping = QtConcurrent::run([body = response->body] { return shapeOf(body); });
                const BodyShape shape = co_await shaping;
                if (shape.kind == BodyShape::Kind::blank)
                    throw ServerException(
                        QStringLiteral("Empty analysis data received"), QStringLiteral("EMPTY_RESPONSE"));
                if (shape.kind == BodyShape::Kind::notObject)
                    throw ServerException(QStringLiteral("Expected JSON object, got ") + shape.typeName,
                        QStringLiteral("BAD_RESPONSE_SHAPE"));
                // Bytes that are no JSON within the caps fail as the client
                // fails a body it cannot decode.
                throw HttpClientError(HttpErrorKind::connectionError, response->request, decoded->formatError->message,
                    std::nullopt, decoded->formatError);
            }
        }
    } catch (const AppException &) {
        // Keeps the codes of the exceptions thrown above, such as EMPTY_RESPONSE, instead of
        // letting a later handler record them.
        throw;
    } catch (const HttpClientError &error) {
        clientError = error;
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }

    if (decoded && decoded->ok() && !clientError && !unexpected) {
        qCDebug(lcPga).noquote() << QStringLiteral("[PGA] PGA data received for match ") + *match;
        co_return decoded->document;
    }
    // Any other success status: still being analysed.
    if (response && !clientError && !unexpected)
        co_return {};

    if (clientError) {
        // An error without a status differs from both numbers and so throws here, which makes
        // reading *status below valid.
        const std::optional<int> status = clientError->statusCode();
        if (status != 404 && status != 410)
            throwForClientError(*clientError, *path);
        qCDebug(lcPga).noquote()
            << QStringLiteral("[PGA] PGA unavailable for match %1 (status %2)").arg(*match).arg(*status);
        const std::optional<HttpResponse> &gone = clientError->response();
        // A body cut at the error-body cap is no document.
        if (!gone || gone->bodyTruncated || gone->body.isEmpty())
            co_return {};
        QFuture<GoneBody> reading = QtConcurrent::run([bytes = gone->body] { return readGoneBody(bytes); });
        const GoneBody body = co_await reading;
        if (!body.failed)
            co_return {};
        // The body said "failed" but did not parse: worth a log entry with its keys, yet still
        // answered as no analysis.
        if (!body.document) {
            ErrorLogger::logError(body.error,
                QStringLiteral("PGARemoteDataSource.parse410Body — match_id=") + *match
                    + QStringLiteral(", body_keys=[") + body.keys.join(QStringLiteral(", ")) + u']');
            co_return {};
        }
        co_return body.document;
    }

    // Only an unexpected error is left here: without a response or a client error, the try can
    // have ended in no other way.
    ErrorLogger::logError(*unexpected, QStringLiteral("PGARemoteDataSource.fetchMatchAnalysis"));
    throw ServerException(QStringLiteral("Unexpected error occurred: ") + *unexpected, QStringLiteral("UNKNOWN"));
}

} // namespace quorvalis
