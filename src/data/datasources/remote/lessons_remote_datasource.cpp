/*
 * Asks the backend for the lane lesson of a match, or for one to be made, and turns answers and
 * HTTP failures into result values the caller can show. Both ids pass pathId before a path is
 * built, so nothing is sent for a bad id. A failed request may still carry an answer: its body is
 * decoded for a 410 on the availability call and for any status on the request call. The client
 * may be null, which both calls check first.
 */
#include "data/datasources/remote/lessons_remote_datasource.h"

#include "core/network/backend_http_client.h"
#include "core/services/telemetry/sentry_service.h"

#include <QUrl>

namespace quorvalis {

namespace {

// Longer than any 64-bit id: nothing a real account or match has.
constexpr qsizetype kMaxIdDigits = 20;

QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// "/player/<steam id>/pga/<match id>" + `tail`, or none for a bad id.
std::optional<QString> matchPath(const QString &matchId, const QString &steamId, QLatin1String tail)
{
    // A match id of zero is refused, a steam id of zero is let through. The path is built from the
    // trimmed ids: " 123 " and "456" with the tail "/lessons/request" give
    // "/player/456/pga/123/lessons/request".
    const std::optional<QString> match = LessonsRemoteDataSourceImpl::pathId(matchId, true);
    const std::optional<QString> steam = LessonsRemoteDataSourceImpl::pathId(steamId, false);
    if (!match || !steam)
        return std::nullopt;
    return QStringLiteral("/player/") + segment(*steam) + QStringLiteral("/pga/") + segment(*match) + tail;
}

// The values are given by position, so they depend on the field order of LessonRequestResult. The
// availability stays requestable, which leaves the user free to try again.
LessonRequestResult requestFailure(const char *message)
{
    return { false, LessonAvailability::requestable, QString::fromUtf8(message), std::nullopt, std::nullopt };
}

// The dash has to be stored as UTF-8, because requestFailure reads the text with fromUtf8.
const char *const kSomethingWentWrong = "Something went wrong \u2014 please try again.";

// An answer whose counts are not numbers is as unreadable as no answer.
LessonRequestResult requestAnswer(const HttpResponse &response)
{
    try {
        // A body that is not JSON is passed on as null together with the status, so the decoder
        // can still judge by the status alone.
        return decodeLessonRequest(response.statusCode, response.bodyAsJson().value_or(Json()));
    } catch (const std::exception &) {
        return requestFailure(kSomethingWentWrong);
    }
}

} // namespace

LessonsRemoteDataSourceImpl::LessonsRemoteDataSourceImpl(
    std::shared_ptr<BackendHttpClient> client, Breadcrumb breadcrumb)
    : m_client(std::move(client)), m_breadcrumb(std::move(breadcrumb))
{
    // Filled in once here, so getLaneLessons can call it without a check.
    if (!m_breadcrumb)
        m_breadcrumb = [](const QString &message) { SentryService::instance().log(message); };
}

LessonsRemoteDataSourceImpl::~LessonsRemoteDataSourceImpl() = default;

std::optional<QString> LessonsRemoteDataSourceImpl::pathId(const QString &text, bool positive)
{
    const QString id = text.trimmed();
    if (id.isEmpty() || id.size() > kMaxIdDigits)
        return std::nullopt;
    bool nonZero = false;
    for (const QChar c : id) {
        // Compared with the ASCII digits because QChar::isDigit also accepts those of other
        // scripts. A sign is refused as well, so "-5" gives none.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        nonZero = nonZero || c != u'0';
    }
    // With `positive` set, "0" and "000" are refused. Leading zeros are otherwise kept, so "007"
    // comes back unchanged.
    if (positive && !nonZero)
        return std::nullopt;
    return id;
}

std::optional<QString> LessonsRemoteDataSourceImpl::availabilityPath(const QString &matchId, const QString &steamId)
{
    return matchPath(matchId, steamId, QLatin1String("/visualizations/lane_lessons"));
}

std::optional<QString> LessonsRemoteDataSourceImpl::requestPath(const QString &matchId, const QString &steamId)
{
    return matchPath(matchId, steamId, QLatin1String("/lessons/request"));
}

QCoro::Task<LessonFetchResult> LessonsRemoteDataSourceImpl::getLaneLessons(QString matchId, QString steamId)
{
    const std::optional<QString> path = availabilityPath(matchId, steamId);
    if (!path || !m_client)
        co_return LessonFetchResult {};
    // Trimmed like the id in the path, so a breadcrumb names the match that was really asked for.
    const QString match = matchId.trimmed();

    // Failures are kept and handled after the try, so that an error body which cannot be decoded
    // can join the ending for unexpected errors. That ending uses m_breadcrumb after the await, so
    // this object must outlive the task.
    std::optional<HttpClientError> httpError;
    QString otherError;
    try {
        // The transport itself: a lesson that is slow to describe is not
        // cut off at the client's safety limit.
        const HttpResponse response = co_await m_client->client().get(*path);
        const std::optional<Json> body = response.bodyAsJson();
        if (!body || !body->is_object())
            co_return LessonFetchResult {};
        // Only a complete lesson counts as ready. One that is missing or incomplete falls through
        // to decodeLessonAvailability, which works from the same body.
        if (std::optional<LessonReviewModel> lesson = LessonReviewModel::fromAvailability(*body);
            lesson && lesson->isComplete()) {
            LessonFetchResult ready;
            ready.availability = LessonAvailability::ready;
            ready.lesson = std::move(lesson);
            co_return ready;
        }
        co_return decodeLessonAvailability(*body, LessonAvailability::none);
    } catch (const HttpClientError &error) {
        httpError = error;
    } catch (const std::exception &error) {
        otherError = QString::fromUtf8(error.what());
    }

    if (httpError) {
        const std::optional<int> status = httpError->statusCode();
        try {
            // A 410 can explain itself in its body, so that is decoded with expired in the place
            // where a normal answer passes none. Without a readable body the decoder gets JSON
            // null.
            if (status == 410) {
                const std::optional<Json> body
                    = httpError->response() ? httpError->response()->bodyAsJson() : std::optional<Json>();
                co_return decodeLessonAvailability(body.value_or(Json()), LessonAvailability::expired);
            }
            // No lesson for this match is an ordinary answer: the default result, and no
            // breadcrumb.
            if (status == 404)
                co_return LessonFetchResult {};
            m_breadcrumb(QStringLiteral("lessons: availability fetch failed for ") + match + QStringLiteral(" (code ")
                + (status ? QString::number(*status) : QStringLiteral("null")) + QStringLiteral("): ")
                + httpError->message());
            co_return LessonFetchResult { .availability = LessonAvailability::unreachable };
        } catch (const std::exception &error) {
            // An error body that lies about its counts is as unreadable as a
            // bad document, not a reason to leave the caller waiting.
            otherError = QString::fromUtf8(error.what());
        }
    }
    m_breadcrumb(
        QStringLiteral("lessons: unexpected availability error for ") + match + QStringLiteral(": ") + otherError);
    co_return LessonFetchResult { .availability = LessonAvailability::unreachable };
}

QCoro::Task<LessonRequestResult> LessonsRemoteDataSourceImpl::requestLaneLesson(QString matchId, QString steamId)
{
    // The steam id is checked by itself first, although requestPath checks it again. That way a
    // path that still fails can only be due to the match id, and each case gets its own message.
    if (!pathId(steamId, false) || !m_client)
        co_return LessonRequestResult { .message = QStringLiteral("Not signed in.") };
    const std::optional<QString> path = requestPath(matchId, steamId);
    if (!path)
        co_return LessonRequestResult { .message = QStringLiteral("This match is not eligible for a lane lesson.") };

    std::optional<HttpClientError> httpError;
    try {
        HttpRequestOptions options;
        options.extra.insert(QStringLiteral("no_retry_on_429"), true);
        const HttpResponse response = co_await m_client->client().post(*path, std::nullopt, {}, options);
        co_return requestAnswer(response);
    } catch (const HttpClientError &error) {
        httpError = error;
    } catch (...) { }
    // A good answer has already returned inside the try, so an empty httpError here means that
    // something other than an HTTP error was thrown.
    if (!httpError)
        co_return requestFailure(kSomethingWentWrong);
    if (!httpError->response())
        co_return requestFailure("Could not reach the server \u2014 check your connection and try again.");
    // A refusal from the server is decoded like a normal answer, so its status and body decide
    // what the user is told.
    co_return requestAnswer(*httpError->response());
}

} // namespace quorvalis
