/*
 * Fetches one page of match history and ends in either a decoded document or an AppException. The
 * id is checked before any request, then the reply is taken as text and decoded on a worker. A
 * body that fails to decode is examined there a second time to choose the error. The handlers in
 * the fetch mostly just record what went wrong; after them, client errors go to
 * throwForClientError() and the rest are logged and thrown with the code UNKNOWN.
 */
#include "data/datasources/remote/game_analysis_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/datasources/remote/player_request_errors.h"
#include "data/models/model_format_error.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

// What a 200 body that made no page holds, told apart on the worker.
enum class BodyShape { blank, notObject, undecodable };

// Runs only after decoding has failed, so a leading brace settles the matter without another
// parse. For example, an empty body and "null" are blank, "[1]" is notObject, and both "{" and
// "abc" are undecodable.
BodyShape shapeOf(const QByteArray &bytes)
{
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.isEmpty())
        return BodyShape::blank;
    // An object that did not decode is broken, not of another shape.
    if (trimmed.front() == '{')
        return BodyShape::undecodable;
    const std::optional<Json> value = parseJson(trimmed);
    if (!value)
        return BodyShape::undecodable;
    return value->is_null() ? BodyShape::blank : BodyShape::notObject;
}

// A body that is not one page; the source turns it into its unexpected
// error.
class NotAPage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Thrown inside the fetch's try block, this passes through the AppException handler and keeps its
// own code.
ServerException emptyResponse()
{
    return ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
}

// The failure is reported before it is sorted, so 404 and 410 are reported too. Those two statuses
// become NotFoundException, and everything else is left to throwPlayerRequestError(), which must
// not return because this function is declared noreturn.
[[noreturn]] void throwForClientError(const HttpClientError &error, const QString &endpoint)
{
    reportNetworkFailure(error, QString(), endpoint, GameAnalysisRemoteDataSourceImpl::kSource);
    const std::optional<int> status = error.statusCode();
    if (error.kind() == HttpErrorKind::badResponse && (status == 404 || status == 410))
        throw NotFoundException(
            QStringLiteral("Game analysis unavailable (status %1)").arg(*status), QStringLiteral("PLAYER_NOT_FOUND"));
    throwPlayerRequestError(error, QStringLiteral("Request timeout while fetching game analysis"),
        QStringLiteral("Failed to fetch game analysis"));
}

// Only the offset varies: an offset of 40 gives limit=20 and offset=40, the third page for a
// caller that steps by the page size.
HttpQuery pageQuery(qint64 offset)
{
    HttpQuery query;
    query.append(qMakePair(QStringLiteral("limit"), QString::number(GameAnalysisRemoteDataSourceImpl::kPageSize)));
    query.append(qMakePair(QStringLiteral("offset"), QString::number(offset)));
    return query;
}

} // namespace

GameAnalysisRemoteDataSourceImpl::GameAnalysisRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client)
    : m_client(std::move(client))
{ }

GameAnalysisRemoteDataSourceImpl::~GameAnalysisRemoteDataSourceImpl() = default;

// The id goes into the path only in the form pathId() returns. An empty result lets the fetch
// refuse the id before it sends anything.
std::optional<QString> GameAnalysisRemoteDataSourceImpl::endpointPath(const QString &steamId)
{
    const std::optional<QString> steam = LessonsRemoteDataSourceImpl::pathId(steamId, false);
    if (!steam)
        return std::nullopt;
    return QStringLiteral("/player/") + *steam + QStringLiteral("/history");
}

QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> GameAnalysisRemoteDataSourceImpl::fetchGameAnalysis(
    QString steamId, qint64 limit, qint64 offset)
{
    Q_UNUSED(limit);
    const std::optional<QString> path = endpointPath(steamId);
    if (!path)
        throw ValidationException(QStringLiteral("Invalid Steam ID format"), QStringLiteral("INVALID_STEAM_ID"));
    // The call may outlive this source (a new session rebuilds it).
    const std::shared_ptr<BackendHttpClient> client = m_client;

    // Past the try block exactly one of these two is set, because success returns and an
    // AppException is rethrown. The dereference of the second one further down relies on this.
    std::optional<HttpClientError> clientError;
    std::optional<QString> unexpected;
    try {
        HttpRequestOptions options;
        // Plain text leaves the JSON decoding to the worker started below.
        options.responseType = HttpResponseType::plainText;
        const HttpResponse response = co_await client->get(*path, pageQuery(offset), options);
        // Futures are started apart from their co_await: this compiler
        // destroys the temporaries of a co_await expression twice.
        QFuture<GameAnalysisDecodeResult> decoding = decodeGameAnalysisPageInBackground(response.body);
        const GameAnalysisDecodeResult decoded = co_await decoding;
        if (decoded.ok())
            co_return decoded.document;
        // With no format error the failure is a type error, which ends as UNKNOWN. Only format
        // errors go on to the shape check.
        if (!decoded.formatError)
            throw ModelFormatError(decoded.typeError);
        // The lambda holds its own QByteArray, which shares the bytes without a deep copy and
        // keeps them alive for the worker.
        QFuture<BodyShape> shaping = QtConcurrent::run([body = response.body] { return shapeOf(body); });
        const BodyShape shape = co_await shaping;
        if (shape == BodyShape::blank)
            throw emptyResponse();
        // This reaches the std::exception handler, so the caller sees "Unexpected error: the
        // history page is not a JSON object" with the code UNKNOWN.
        if (shape == BodyShape::notObject)
            throw NotAPage("the history page is not a JSON object");
        // Bytes that are no JSON within the caps fail as the client fails a
        // body it cannot decode.
        throw HttpClientError(HttpErrorKind::connectionError, response.request, decoded.formatError->message,
            std::nullopt, decoded.formatError);
    } catch (const AppException &) {
        // This handler stands first so that an exception that already has its final type and code
        // is not wrapped again as UNKNOWN.
        throw;
    } catch (const HttpClientError &error) {
        clientError = error;
    } catch (const ModelFormatError &error) {
        unexpected = error.message();
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }
    // This call never returns, so the code below runs only for unexpected errors.
    if (clientError)
        throwForClientError(*clientError, *path);

    SentryService::instance().setCustomKey(QStringLiteral("endpoint"), *path);
    ErrorLogger::logError(
        *unexpected, QStringLiteral("Unexpected error - GameAnalysisRemoteDataSource.fetchGameAnalysis"));
    ErrorLogger::logError(*unexpected, QStringLiteral("GameAnalysisRemoteDataSource.fetchGameAnalysis"));
    throw ServerException(QStringLiteral("Unexpected error: ") + *unexpected, QStringLiteral("UNKNOWN"));
}

} // namespace quorvalis
