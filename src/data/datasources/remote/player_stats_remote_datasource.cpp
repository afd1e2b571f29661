#include "data/datasources/remote/player_stats_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/datasources/remote/player_request_errors.h"
#include "data/models/player_stats/player_stats_reader.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcPlayerStats, "quorvalis.playerstats")

const QString kWhere = QStringLiteral("PlayerStatsRemoteDataSource.fetchPlayerStats");

QString timeoutMessage()
{
    return QStringLiteral("Request timeout while fetching player stats");
}

// What a 2xx body made, told apart on the worker.
struct ReplyBody
{
    std::shared_ptr<const PlayerStatsResponseModel> document;
    // No body, or the JSON null.
    bool empty = false;
    // Why the bytes made no document.
    QString error;
};

ReplyBody readReply(const QByteArray &bytes)
{
    ReplyBody reply;
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.isEmpty() || trimmed == "null") {
        reply.empty = true;
        return reply;
    }
    const PlayerStatsDecodeResult decoded = decodePlayerStats(bytes);
    if (decoded.ok())
        reply.document = decoded.document;
    else
        reply.error = decoded.formatError ? decoded.formatError->message : decoded.typeError;
    return reply;
}

// Whether another try may help.
bool isTransient(const HttpClientError &error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError:
        return true;
    case HttpErrorKind::badResponse: {
        const int status = error.statusCode().value_or(0);
        return status == 502 || status == 503 || status == 504;
    }
    case HttpErrorKind::unknown:
        return error.hasUnderlying(HttpUnderlyingError::Type::socket)
            || error.hasUnderlying(HttpUnderlyingError::Type::protocol);
    case HttpErrorKind::badCertificate:
    case HttpErrorKind::cancelled:
        return false;
    }
    return false;
}

[[noreturn]] void throwForTransportError(const HttpClientError &error, const QString &path)
{
    reportNetworkFailure(error, QString(), path, PlayerStatsRemoteDataSourceImpl::kSource);
    const std::optional<int> status = error.statusCode();
    if (status == 404 || status == 410)
        throw NotFoundException(
            QStringLiteral("Player stats unavailable (status %1)").arg(*status), QStringLiteral("PLAYER_NOT_FOUND"));
    throwPlayerRequestError(error, timeoutMessage(), QStringLiteral("Failed to fetch player stats"));
}

[[noreturn]] void throwUnexpected(const QString &error, const QString &path)
{
    SentryService &sentry = SentryService::instance();
    runDetached(sentry.recordError(error, QString(), QStringLiteral("Unexpected error - ") + kWhere),
        QStringLiteral("error report"), DetachedReport::logOnly);
    sentry.setCustomKey(QStringLiteral("endpoint"), path);
    ErrorLogger::logError(error, kWhere);
    throw ServerException(QStringLiteral("Unexpected error: ") + error, QStringLiteral("UNKNOWN"));
}

// One call's tries. Shared by the call and its running tries, so that tries
// given up at the overall limit still own the client they use.
struct TrySequence
{
    std::shared_ptr<BackendHttpClient> client;
    Clock *clock = nullptr;
    QString path;
    HttpQuery query;
    // One control for every try: cancelling it aborts the reply on the wire
    // and keeps any later try (a 429 retry included) from starting.
    std::shared_ptr<HttpCallControl> control = std::make_shared<HttpCallControl>();
    bool abandoned = false;
};

// Null once the call has given up on the sequence; nothing is reported then.
QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> runTries(std::shared_ptr<TrySequence> sequence)
{
    using Source = PlayerStatsRemoteDataSourceImpl;
    for (int attempt = 0;; ++attempt) {
        std::optional<HttpResponse> response;
        std::optional<HttpClientError> transportError;
        std::optional<QString> unexpected;
        try {
            HttpRequestOptions options;
            options.responseType = HttpResponseType::plainText;
            options.connectTimeout = Source::kTryTimeout;
            options.sendTimeout = Source::kTryTimeout;
            options.receiveTimeout = Source::kTryTimeout;
            // These tries are the only retry layer; a 429 is still waited out.
            options.extra.insert(QStringLiteral("no_transient_retry"), true);
            // The client's own get would hide the request's control; its 90 s
            // safety limit lies past the 45 s of this sequence anyway. A reply
            // past the body cap thus stays an undecodable one (a broken
            // contract, not retried) instead of passing for a lost connection.
            HttpClient &client = sequence->client->client();
            const HttpRequestPtr request
                = client.newRequest("GET", sequence->path, sequence->query, std::nullopt, options);
            request->control = sequence->control;
            // Tasks and futures are started apart from their co_await: this
            // compiler destroys the temporaries of a co_await expression twice.
            QCoro::Task<HttpResponse> sending = client.fetch(request);
            response = co_await std::move(sending);
        } catch (const AppException &) {
            if (sequence->abandoned)
                co_return {};
            throw;
        } catch (const HttpClientError &error) {
            transportError = error;
        } catch (const std::exception &error) {
            unexpected = QString::fromUtf8(error.what());
        }
        if (sequence->abandoned)
            co_return {};
        if (response) {
            QFuture<ReplyBody> reading = QtConcurrent::run([body = response->body] { return readReply(body); });
            const ReplyBody reply = co_await reading;
            if (sequence->abandoned)
                co_return {};
            if (reply.document)
                co_return reply.document;
            if (reply.empty)
                throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
            unexpected = reply.error;
        }
        if (unexpected)
            throwUnexpected(*unexpected, sequence->path);

        if (attempt >= Source::kMaxRetries || !isTransient(*transportError))
            throwForTransportError(*transportError, sequence->path);
        const std::chrono::milliseconds wait = Source::kFirstRetryDelay * (1 << attempt);
        qCDebug(lcPlayerStats).noquote() << QStringLiteral(
            "[PlayerStats] transient %1 on %2 (attempt %3/%4) — retrying in %5ms")
                                                .arg(httpErrorKindName(transportError->kind()), sequence->path)
                                                .arg(attempt + 1)
                                                .arg(Source::kMaxRetries + 1)
                                                .arg(wait.count());
        QCoro::Task<> waiting = sequence->clock->sleep(wait);
        co_await std::move(waiting);
        if (sequence->abandoned)
            co_return {};
    }
}

} // namespace

PlayerStatsRemoteDataSourceImpl::PlayerStatsRemoteDataSourceImpl(
    std::shared_ptr<BackendHttpClient> client, Clock &clock)
    : m_client(std::move(client)), m_clock(clock)
{ }

PlayerStatsRemoteDataSourceImpl::~PlayerStatsRemoteDataSourceImpl() = default;

QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> PlayerStatsRemoteDataSourceImpl::fetchPlayerStats(
    QString steamId, int matchLimit)
{
    const std::optional<QString> id = LessonsRemoteDataSourceImpl::pathId(steamId, false);
    if (!id)
        throw ValidationException(QStringLiteral("Invalid Steam ID format"), QStringLiteral("INVALID_STEAM_ID"));

    // The call may outlive this source (a new session rebuilds it): it
    // touches only what the sequence holds.
    auto sequence = std::make_shared<TrySequence>();
    sequence->client = m_client;
    sequence->clock = &m_clock;
    sequence->path = QStringLiteral("/player/") + *id;
    sequence->query = { { QStringLiteral("include_matches"), QStringLiteral("true") },
        { QStringLiteral("match_limit"), QString::number(matchLimit) } };

    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> tries = runTries(sequence);
    QCoro::Task<std::optional<std::shared_ptr<const PlayerStatsResponseModel>>> racing
        = withTimeout(std::move(tries), kOverallTimeout, *sequence->clock);
    std::optional<std::shared_ptr<const PlayerStatsResponseModel>> profile = co_await std::move(racing);
    if (!profile) {
        // The tries still running are told to stop, and the reply on the
        // wire is aborted, so no socket outlives the call.
        sequence->abandoned = true;
        sequence->control->cancel();
        qCDebug(lcPlayerStats).noquote()
            << QStringLiteral("[PlayerStats] retry sequence for %1 exceeded %2s — giving up")
                   .arg(sequence->path)
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(kOverallTimeout).count());
        throw TimeoutException(timeoutMessage());
    }
    co_return std::move(*profile);
}

} // namespace quorvalis
