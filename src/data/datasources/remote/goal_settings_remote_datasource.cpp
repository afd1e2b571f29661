/*
 * Fetches hero meta, areas to focus and match benchmarks as coroutines. Meta and benchmark ask the
 * static shared data first; when that throws, notifyFallback tells of the switch and a backend
 * client is asked instead. Areas go straight to the backend, with one retry. Meta and areas share
 * the helpers that check a body and turn failures into exceptions, while a benchmark failure is
 * only logged and answered with none. Each fetch takes shared_from_this, so the object has to be
 * owned by a shared_ptr, as forToken arranges.
 */
#include "data/datasources/remote/goal_settings_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/static_data/static_data_exception.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "data/datasources/remote/player_request_errors.h"
#include "data/models/model_format_error.h"

#include <QLoggingCategory>
#include <QUrl>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcGoalSettingsRemote, "quorvalis.goalsettings.remote")

namespace {

const QString kMetaPath = QStringLiteral("/dota2-meta");
const QString kGoalSettingPath = QStringLiteral("/goal-setting");

// The first cast that fits wins, so a class derived from another one tested here has to come
// before its base. The name becomes the "error" entry of the breadcrumb in notifyFallback.
QString errorTypeName(const std::exception &error)
{
    if (dynamic_cast<const StaticDataException *>(&error))
        return QStringLiteral("StaticDataException");
    if (dynamic_cast<const HttpClientError *>(&error))
        return QStringLiteral("HttpClientError");
    if (dynamic_cast<const AppException *>(&error))
        return QStringLiteral("AppException");
    if (dynamic_cast<const std::invalid_argument *>(&error))
        return QStringLiteral("ArgumentError");
    return QStringLiteral("Exception");
}

// The two exception types with a toString are asked for it; for the others what() is read as
// UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *staticData = dynamic_cast<const StaticDataException *>(&error))
        return staticData->toString();
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString();
    return QString::fromUtf8(error.what());
}

// One failed request of the meta fallback or the areas to focus, reported
// and turned into the exception the repository sorts by.
[[noreturn]] void throwMapped(const HttpClientError &error, const QString &endpoint)
{
    // The report has to come first: throwPlayerRequestError leaves by exception, so nothing placed
    // after it would run.
    reportNetworkFailure(error, QString(), endpoint, GoalSettingsRemoteDatasourceImpl::kSource);
    throwPlayerRequestError(error, QStringLiteral("Request timeout while fetching goal settings (%1)").arg(endpoint),
        QStringLiteral("Failed to fetch goal settings (%1)").arg(endpoint));
}

[[noreturn]] void throwUnexpected(const std::exception &error, const QString &reason)
{
    // The text is logged under the name of the operation and also travels in the exception, so the
    // log entry and the error the caller sees can be matched.
    const QString text = errorText(error);
    ErrorLogger::logError(text, reason);
    throw ServerException(QStringLiteral("Unexpected error: ") + text, QStringLiteral("UNKNOWN"));
}

// The body as a JSON object: an empty body and a non-object are the
// server's faults, told apart for the areas request.
Json objectBody(const HttpResponse &response, const QString &notObjectMessage)
{
    if (response.body.trimmed().isEmpty())
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    std::optional<Json> json = response.bodyAsJson();
    // A body that is not blank but gives no JSON value, or the literal null, ends with the same
    // code as a blank one. An empty object {} passes and is left to the model's fromJson.
    if (!json || json->is_null())
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    if (!json->is_object()) {
        // An empty message marks the meta request, which gets a format error. The areas request
        // passes a text, so a body such as [] ends there as INVALID_RESPONSE.
        if (notObjectMessage.isEmpty())
            throw StaticDataFormatError(QStringLiteral("meta is not an object"));
        throw ServerException(notObjectMessage, QStringLiteral("INVALID_RESPONSE"));
    }
    return std::move(*json);
}

// One path segment: outside text (a role the coach sent) must not reach
// another endpoint of the host through "/", "?" or "..".
QString pathSegment(const QString &text)
{
    // Percent-encoding leaves dots alone, so these two names are written out by hand: ".." becomes
    // "%2E%2E". Other text goes through toPercentEncoding, where "a/b" becomes "a%2Fb" and stays
    // one segment.
    if (text == u"." || text == u"..")
        return QString(text).replace(u'.', QStringLiteral("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString benchmarkFailureLine(const HttpClientError &error)
{
    if (const std::optional<int> status = error.statusCode())
        return QStringLiteral("Benchmark v2 failed: %1").arg(*status);
    return QStringLiteral("Error fetching benchmark v2: ") + error.message();
}

} // namespace

GoalSettingsRemoteDatasourceImpl::GoalSettingsRemoteDatasourceImpl(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
    // A null clock is replaced so that fetchAreasToFocus and pollForResult can use it unchecked.
    // The HTTP clients get no default here: a fetch dereferences its own, so it must be set before
    // that fetch is used.
    if (!m_deps.clock)
        m_deps.clock = &Clock::system();
}

std::shared_ptr<GoalSettingsRemoteDatasourceImpl> GoalSettingsRemoteDatasourceImpl::forToken(const QString &token)
{
    Dependencies dependencies;
    dependencies.gameMetaApi = BackendHttpClient::goalSettingsApi(token);
    dependencies.goalSettingApi = BackendHttpClient::goalSettingServiceApi(token);
    dependencies.sessionSummaryApi = BackendHttpClient::llmApi(token);
    dependencies.benchmarkApi = BackendHttpClient::benchmarkApiV2(token);
    // make_shared matters: shared_from_this throws std::bad_weak_ptr on an object that no
    // shared_ptr owns.
    return std::make_shared<GoalSettingsRemoteDatasourceImpl>(std::move(dependencies));
}

StaticSharedData &GoalSettingsRemoteDatasourceImpl::sharedData() const
{
    // An injected source is a plain pointer that is not owned here, so it has to outlive this
    // object.
    return m_deps.sharedData ? *m_deps.sharedData : StaticSharedData::instance();
}

void GoalSettingsRemoteDatasourceImpl::notifyFallback(const QString &what, const std::exception &error) const
{
    try {
        if (m_deps.fallbackNotice) {
            m_deps.fallbackNotice(what, error);
            return;
        }
        qCDebug(lcGoalSettingsRemote).noquote()
            << QStringLiteral("[static-data] %1 fell back to the function: %2").arg(what, errorText(error));
        SentryService::instance().breadcrumb(QStringLiteral("Static data fallback: ") + what,
            QStringLiteral("static-data"),
            { { QStringLiteral("what"), what }, { QStringLiteral("error"), errorTypeName(error) } });
    } catch (...) {
        // The notice is only a hint; the fallback goes on without it.
    }
}

qint64 GoalSettingsRemoteDatasourceImpl::effectiveRank(std::optional<qint64> rank)
{
    // No rank, -5 and 9 all give 30, while 10 stays 10.
    const qint64 value = rank.value_or(0);
    return value < 10 ? 30 : value;
}

QString GoalSettingsRemoteDatasourceImpl::benchmarkPath(qint64 heroId, const QString &rankName, const QString &role)
{
    // Lower-casing and underscores come before encoding, so a blank never turns into "%20": "Hard
    // Support" becomes "hard_support".
    const auto clean = [](const QString &text) { return pathSegment(text.toLower().replace(u' ', u'_')); };
    // Rank and role go in together in one arg call. Encoded text can hold "%2", as in "a%2Fb", and
    // a chained arg would take that for a place marker and put the role inside the rank.
    return QStringLiteral("/%1/%2/%3").arg(heroId).arg(clean(rankName), clean(role));
}

QCoro::Task<MetaDataModel> GoalSettingsRemoteDatasourceImpl::fetchMetaData(std::optional<qint64> rank, QString role)
{
    // Keeps the object alive while the coroutine is suspended, even if the caller drops its last
    // reference. The parameters are taken by value for the same reason.
    auto self = shared_from_this();
    const qint64 effective = effectiveRank(rank);
    std::optional<MetaDataModel> shared;
    try {
        // The shared data takes an int, so a larger rank would be cut by the cast. Throwing inside
        // the try leads to the fallback, which sends the full 64-bit number as text.
        if (effective > std::numeric_limits<int>::max())
            throw StaticDataException(QStringLiteral("meta query rejected"));
        shared = co_await sharedData().meta(static_cast<int>(effective), role);
    } catch (const std::exception &error) {
        notifyFallback(QStringLiteral("meta"), error);
    }
    if (shared)
        co_return std::move(*shared);

    // The raised rank is sent, not the raw one, so both sources are asked the same question: no
    // rank goes out as player_rank=30.
    const HttpQuery query { { QStringLiteral("selected_role"), role },
        { QStringLiteral("no_coach"), QStringLiteral("false") },
        { QStringLiteral("player_rank"), QString::number(effective) } };
    HttpResponse response;
    try {
        response = co_await m_deps.gameMetaApi->get(kMetaPath, query);
    } catch (const HttpClientError &error) {
        throwMapped(error, kMetaPath);
    } catch (const AppException &) {
        // An AppException already has the form callers expect and keeps its type and code; the
        // handler below would turn it into UNKNOWN.
        throw;
    } catch (const std::exception &error) {
        throwUnexpected(error, QStringLiteral("GoalSettingsRemoteDatasource.fetchMetaData"));
    }
    // Decoding has its own try because a bad body is no network failure: it goes through neither
    // reportNetworkFailure nor the timeout text.
    try {
        co_return MetaDataModel::fromJson(objectBody(response, QString()));
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &error) {
        throwUnexpected(error, QStringLiteral("GoalSettingsRemoteDatasource.fetchMetaData"));
    }
}

QCoro::Task<AreasToFocusResponse> GoalSettingsRemoteDatasourceImpl::fetchAreasToFocus(
    QStringList roles, QString steamId)
{
    auto self = shared_from_this();
    if (roles.isEmpty())
        throw ValidationException(QStringLiteral("At least one role is required"), QStringLiteral("INVALID_ROLES"));
    HttpQuery query { { QStringLiteral("steam_id"), steamId } };
    // The key is repeated once per role, in list order: "carry" and "mid" give
    // roles=carry&roles=mid.
    for (const QString &role : roles)
        query.append({ QStringLiteral("roles"), role });

    std::optional<HttpResponse> response;
    // The error is copied out of its handler because co_await is not allowed inside a catch block,
    // and the retry has to wait.
    std::optional<HttpClientError> failure;
    try {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Clears the failure of the first attempt, so that a good second answer is not
            // reported as failed after the loop.
            failure.reset();
            try {
                response = co_await m_deps.goalSettingApi->post(kGoalSettingPath, QString(), query);
            } catch (const HttpClientError &error) {
                failure = error;
            }
            if (!failure)
                break;
            // Only 401 and 503 earn the second attempt. A failure without a status, such as a lost
            // connection, differs from both and ends the loop, so the status is known to be set in
            // the log line below.
            const std::optional<int> status = failure->statusCode();
            if (attempt == 2 || (status != 401 && status != 503))
                break;
            qCDebug(lcGoalSettingsRemote).noquote()
                << QStringLiteral("[AreasToFocus] %1 from goal-setting — retrying once in %2ms")
                       .arg(*status)
                       .arg(m_deps.areasRetryDelay.count());
            co_await m_deps.clock->sleep(m_deps.areasRetryDelay);
        }
    } catch (const std::exception &error) {
        throwUnexpected(error, QStringLiteral("GoalSettingsRemoteDatasource.fetchAreasToFocus"));
    }
    // Past this check the response is set: the loop ends without a failure only after post has
    // returned an answer.
    if (failure)
        throwMapped(*failure, kGoalSettingPath);
    try {
        co_return AreasToFocusResponse::fromJson(
            objectBody(*response, QStringLiteral("Invalid response format for areas to focus")));
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &error) {
        throwUnexpected(error, QStringLiteral("GoalSettingsRemoteDatasource.fetchAreasToFocus"));
    }
}

QCoro::Task<std::optional<BenchmarGCSModel>> GoalSettingsRemoteDatasourceImpl::fetchBenchmarkDataV2(
    qint64 durationSeconds, qint64 heroId, QString rankName, QString role)
{
    auto self = shared_from_this();
    // Carries the failure out of the handler, where the backend could not be awaited, and keeps it
    // apart from an empty answer.
    bool sharedFailed = false;
    std::optional<BenchmarGCSModel> shared;
    try {
        shared = co_await sharedData().benchmark(durationSeconds, heroId, rankName, role);
    } catch (const std::exception &error) {
        sharedFailed = true;
        notifyFallback(QStringLiteral("benchmark"), error);
    }
    // No published file is an answer, not a failure: no fallback.
    if (!sharedFailed)
        co_return shared;

    const QString path = benchmarkPath(heroId, rankName, role);
    qCDebug(lcGoalSettingsRemote).noquote()
        << QStringLiteral("Fetching benchmark v2: %1?duration_seconds=%2").arg(path).arg(durationSeconds);
    try {
        const HttpQuery query { { QStringLiteral("duration_seconds"), QString::number(durationSeconds) } };
        const HttpResponse response = co_await m_deps.benchmarkApi->get(path, query);
        // Only 200 counts as an answer; another success status such as 204 also gives none.
        if (response.statusCode != 200) {
            qCDebug(lcGoalSettingsRemote).noquote()
                << QStringLiteral("Benchmark v2 failed: %1").arg(response.statusCode);
            co_return std::nullopt;
        }
        const std::optional<Json> json = response.bodyAsJson();
        // Thrown only to reach the handler below, which logs it; the caller gets none, not this
        // exception.
        if (!json || !json->is_object())
            throw StaticDataFormatError(QStringLiteral("benchmark answer is not an object"));
        BenchmarGCSModel model = BenchmarGCSModel::fromJson(*json);
        qCDebug(lcGoalSettingsRemote).noquote() << QStringLiteral("Benchmark v2 fetched for hero %1").arg(heroId);
        co_return model;
    } catch (const HttpClientError &error) {
        qCDebug(lcGoalSettingsRemote).noquote() << benchmarkFailureLine(error);
    } catch (const std::exception &error) {
        qCDebug(lcGoalSettingsRemote).noquote() << QStringLiteral("Error fetching benchmark v2: ") + errorText(error);
    }
    co_return std::nullopt;
}

} // namespace quorvalis
