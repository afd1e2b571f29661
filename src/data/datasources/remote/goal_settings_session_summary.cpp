// The session summary: the session's matches are submitted once, then the
// task is polled every few seconds until it completes, fails, disappears
// (410) or the ten minutes are over. Nothing here throws: every way out
// that is not a summary answers none, logged with its reason.

#include "core/errors/app_exception.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"
#include "data/models/model_format_error.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>

namespace quorvalis {

// A category apart from the one for the other fetches, so the polling output can be switched on or
// off by itself.
Q_LOGGING_CATEGORY(lcSessionSummary, "quorvalis.goalsettings.session")

namespace {

const QString kRule = QStringLiteral("════════════════════════════════════════");
// A task id goes into the poll path; one far longer than any id the
// service makes is not one.
constexpr qsizetype kMaxTaskIdLength = 256;

// Lists the names without their values, enough to show the shape of an unexpected answer in the
// error log. An object with the one key "detail" gives "[detail]", an empty one "[]".
QString keyList(const Json &object)
{
    QStringList keys;
    for (const auto &item : object.items())
        keys.append(toQString(item.key()));
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

QString typeName(const Json &value)
{
    return QString::fromLatin1(value.type_name());
}

// A match without a benchmark gives an empty object, not null, so session_benchmarks is present in
// each entry. The participation keys differ from those in session_data (kill_participation here,
// kill_participant there), so one object cannot stand in for the other.
Json benchmarkBody(const std::optional<BenchmarGCSModel> &benchmark)
{
    Json body = Json::object();
    if (!benchmark)
        return body;
    body["xpm"] = benchmark->xpPerMin;
    body["net_worth"] = benchmark->netWorth;
    body["last_hits"] = benchmark->lastHits;
    body["denies"] = benchmark->denies;
    body["kills"] = benchmark->kills;
    body["deaths"] = benchmark->deaths;
    body["assists"] = benchmark->assists;
    body["kill_participation"] = benchmark->killParticipation;
    body["death_participation"] = benchmark->deathParticipation;
    return body;
}

// With a status the text reads like "HTTP 500: message"; without one, when no answer came, it is
// the message alone.
QString failureText(const std::exception &error)
{
    if (const auto *http = dynamic_cast<const HttpClientError *>(&error)) {
        if (const std::optional<int> status = http->statusCode())
            return QStringLiteral("HTTP %1: %2").arg(*status).arg(http->message());
        return http->message();
    }
    return QString::fromUtf8(error.what());
}

// The task id as a path segment, or none when it cannot be one.
std::optional<QString> taskPathSegment(const QString &taskId)
{
    // The dot names are refused because percent-encoding would leave them as they are and they
    // would change the path. The length is counted before encoding: 256 characters pass, 257 do
    // not.
    if (taskId.isEmpty() || taskId.size() > kMaxTaskIdLength || taskId == u"." || taskId == u"..")
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(taskId));
}

} // namespace

Json GoalSettingsRemoteDatasourceImpl::sessionRequestBody(
    const QList<std::optional<BenchmarGCSModel>> &benchmarks, const QList<MatchEndModel> &matches)
{
    Json body = Json::array();
    // The two lists are paired by index, so benchmarks[i] must belong to matches[i]. The order of
    // the matches is kept as given; putting them in play order is up to the caller.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const MatchEndModel &match = matches[i];
        const qint64 takedowns = match.kills + match.assists;
        Json data = Json::object();
        data["hero_id"] = match.heroId;
        data["result"] = toStdString(match.result);
        data["duration_seconds"] = match.durationSeconds;
        data["role"] = toStdString(match.role);
        data["xpm"] = match.xpm;
        data["net_worth"] = match.netWorth;
        data["last_hits"] = match.lastHits;
        data["denies"] = match.denies;
        data["kills"] = match.kills;
        data["deaths"] = match.deaths;
        data["assists"] = match.assists;
        // Without deaths the takedowns stand as they are, which avoids a division by zero: 7 kills
        // and 8 assists give 15.0. With 4 deaths the same match gives 3.75; without the casts,
        // integer division would make it 3.
        data["kda"] = match.deaths == 0 ? static_cast<double>(takedowns)
                                        : static_cast<double>(takedowns) / static_cast<double>(match.deaths);
        data["kill_participant"] = match.killParticipation;
        data["death_participant"] = match.deathParticipation;
        Json entry = Json::object();
        entry["match_id"] = toStdString(match.matchId);
        entry["session_data"] = std::move(data);
        // A benchmark list that is too short is filled up with empty objects, and surplus
        // benchmarks are ignored.
        entry["session_benchmarks"] = benchmarkBody(i < benchmarks.size() ? benchmarks[i] : std::nullopt);
        body.push_back(std::move(entry));
    }
    return body;
}

QCoro::Task<std::optional<SessionAnalyticsModel>> GoalSettingsRemoteDatasourceImpl::analyzeSession(
    QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches, StillWanted stillWanted)
{
    // Held through the submit and the whole poll, which can last minutes, so the clients and the
    // clock outlive a caller that lets go of the object.
    auto self = shared_from_this();
    if (matches.isEmpty()) {
        qCDebug(lcSessionSummary).noquote() << "[Analytics] No matches to analyze";
        co_return std::nullopt;
    }
    // A session that is too long is refused whole, not shortened: 20 matches are sent, 21 give
    // none without a request.
    if (matches.size() > kMaxSessionMatches) {
        qCDebug(lcSessionSummary).noquote() << "[Analytics]  Too many matches (max 20)";
        co_return std::nullopt;
    }
    QString taskId;
    try {
        const Json body = sessionRequestBody(benchmarks, matches);
        qCDebug(lcSessionSummary).noquote() << kRule;
        qCDebug(lcSessionSummary).noquote()
            << QStringLiteral("[Analytics] Submitting %1 match(es) for analysis...").arg(matches.size());
        qCDebug(lcSessionSummary).noquote() << "[Analytics] Full request payload:";
        // qCDebug evaluates what is streamed into it only when the category is enabled, so the
        // pretty-printing costs nothing otherwise.
        qCDebug(lcSessionSummary).noquote() << QString::fromUtf8(toPrettyJson(body));
        qCDebug(lcSessionSummary).noquote() << kRule;

        const HttpResponse response = co_await m_deps.sessionSummaryApi->post(QStringLiteral("/session-summary"), body);
        // The service accepts the task with 202. Even a 200 counts as a failed submit, since only
        // a 202 answer is searched for a task id.
        if (response.statusCode != 202) {
            qCDebug(lcSessionSummary).noquote()
                << QStringLiteral("[Analytics] Submit failed: %1").arg(response.statusCode);
            co_return std::nullopt;
        }
        const Json json = response.bodyAsJson().value_or(Json());
        const Json &id = jsonAt(json, "task_id");
        // A null id becomes an empty text, which taskPathSegment refuses, so it takes the same way
        // out as an id that is too long or a dot name. Nothing is polled without a usable id.
        taskId = id.is_null() ? QString() : jsonValueText(id);
        if (!taskPathSegment(taskId)) {
            ErrorLogger::logError(QStringLiteral("task_id missing or wrong type in 202 response"),
                QStringLiteral("analyzeSession.submit body_type=") + typeName(json));
            co_return std::nullopt;
        }
    } catch (const std::exception &error) {
        ErrorLogger::logError(failureText(error), QStringLiteral("GoalSettingsRemoteDatasource.analyzeSession"));
        co_return std::nullopt;
    }
    qCDebug(lcSessionSummary).noquote() << QStringLiteral("[Analytics] Task submitted: ") + taskId;
    // The plain id is passed on, not the encoded one: pollForResult encodes it for the path and
    // logs it as it is.
    co_return co_await pollForResult(taskId, std::move(stillWanted));
}

QCoro::Task<std::optional<SessionAnalyticsModel>> GoalSettingsRemoteDatasourceImpl::pollForResult(
    QString taskId, StillWanted stillWanted)
{
    auto self = shared_from_this();
    // Dereferenced without a check, so the id must already have passed taskPathSegment, as
    // analyzeSession makes sure before it calls this.
    const QString path = QStringLiteral("/session-summary/") + *taskPathSegment(taskId);
    // An empty callback means the result stays wanted until the end.
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    // Whole seconds, used only in log lines: 3000 ms give 3, and a pause below one second would
    // show as 0.
    const qint64 intervalSeconds = m_deps.pollInterval.count() / 1000;
    // Each attempt waits first, so the earliest poll comes one interval after the submit. With the
    // defaults 200 attempts of 3 seconds make 600 seconds of waiting, to which the time of the
    // requests is added.
    for (int attempt = 1; attempt <= m_deps.maxPollAttempts; ++attempt) {
        const QString reason = QStringLiteral("_pollForResult task_id=%1 attempt=%2").arg(taskId).arg(attempt);
        co_await m_deps.clock->sleep(m_deps.pollInterval);
        if (!wanted()) {
            qCDebug(lcSessionSummary).noquote() << "[Analytics] Poll stopped: the session or sign-in changed";
            co_return std::nullopt;
        }
        try {
            const HttpResponse response = co_await m_deps.sessionSummaryApi->get(path);
            // Asked again because the session can also change while the request is under way; the
            // check after the sleep cannot see that, and a late summary would reach the wrong
            // session.
            if (!wanted()) {
                qCDebug(lcSessionSummary).noquote() << "[Analytics] Poll stopped: the session or sign-in changed";
                co_return std::nullopt;
            }
            // An answer with another status costs one attempt and polling goes on. A request that
            // throws instead ends the polling in the handler below.
            if (response.statusCode != 200)
                continue;
            // A body that cannot be read becomes JSON null, fails the object check and is logged
            // with the type null.
            const Json json = response.bodyAsJson().value_or(Json());
            if (!json.is_object()) {
                ErrorLogger::logError(
                    QStringLiteral("Poll response.data is %1, expected Map").arg(typeName(json)), reason);
                co_return std::nullopt;
            }
            const Json &statusValue = jsonAt(json, "status");
            if (statusValue.is_null()) {
                ErrorLogger::logError(QStringLiteral("Poll response missing status field"),
                    QStringLiteral("_pollForResult task_id=%1 data_keys=%2").arg(taskId, keyList(json)));
                co_return std::nullopt;
            }
            const QString status = jsonValueText(statusValue);
            if (status == u"pending") {
                // One line for every third attempt keeps the log short: at 3 seconds each, attempt
                // 3 reports 9s and attempt 6 reports 18s.
                if (attempt % 3 == 0)
                    qCDebug(lcSessionSummary).noquote()
                        << QStringLiteral("[Analytics] Still waiting... (%1s elapsed)").arg(intervalSeconds * attempt);
                continue;
            }
            if (status == u"complete") {
                const Json &result = jsonAt(json, "result");
                if (!result.is_object()) {
                    ErrorLogger::logError(QStringLiteral("result field missing or wrong type on complete status"),
                        QStringLiteral("_pollForResult task_id=%1 result_type=%2 data_keys=%3")
                            .arg(taskId, typeName(result), keyList(json)));
                    co_return std::nullopt;
                }
                qCDebug(lcSessionSummary).noquote()
                    << QStringLiteral("[Analytics] Analysis complete after %1s!").arg(intervalSeconds * attempt);
                qCDebug(lcSessionSummary).noquote() << QString::fromUtf8(toPrettyJson(result));
                // The result is only checked and logged above; the decoder gets the whole answer,
                // so it has to be the one that looks inside "result".
                co_return SessionAnalyticsModel::fromJson(json);
            }
            // A status that is none of the three handled here leaves the try without a return and
            // is polled again like "pending", but without a progress line.
            if (status == u"error") {
                const Json &error = jsonAt(json, "error");
                reportBackendAnalysisFailure(error.is_null() ? std::nullopt : std::optional(jsonValueText(error)));
                co_return std::nullopt;
            }
        } catch (const std::exception &error) {
            // Failures to decode the summary land here too, not only those of the request. The
            // reason names the task and the attempt.
            ErrorLogger::logError(failureText(error), reason);
            co_return std::nullopt;
        }
    }
    qCDebug(lcSessionSummary).noquote() << "[Analytics] Timeout after 10 minutes";
    co_return std::nullopt;
}

} // namespace quorvalis
