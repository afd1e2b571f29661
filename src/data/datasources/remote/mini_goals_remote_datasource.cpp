#include "data/datasources/remote/mini_goals_remote_datasource.h"

#include "core/network/backend_http_client.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/models/model_format_error.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcMiniGoals, "quorvalis.minigoals")

// Keys of a non-document answer that the log line shows, each cut short.
constexpr int kListedKeys = 6;
constexpr int kListedKeyLength = 64;

// What a reply body made, told apart on the worker.
struct ReplyBody
{
    std::shared_ptr<const MiniGoalsDocument> document;
    // The JSON kind of a body that is no document ("object" included).
    QString type;
    // The first keys of an object that is no document, as a JSON list: the
    // keys are the peer's text and may hold anything.
    QString keys;
    // Why the bytes made nothing readable.
    std::optional<QString> error;
};

ReplyBody readReply(const QByteArray &bytes)
{
    ReplyBody reply;
    try {
        const Json value = readMiniGoalsJson(bytes);
        reply.type = QString::fromUtf8(value.type_name());
        if (!value.is_object())
            return reply;
        if (!MiniGoalsDocument::isDocument(value)) {
            Json keys = Json::array();
            for (const auto &member : value.items()) {
                if (keys.size() == kListedKeys)
                    break;
                keys.push_back(toStdString(toQString(member.key()).left(kListedKeyLength)));
            }
            reply.keys = QString::fromUtf8(toCompactJson(keys));
            return reply;
        }
        reply.document = std::make_shared<const MiniGoalsDocument>(MiniGoalsDocument::fromJson(value));
    } catch (const ModelFormatError &error) {
        reply.error = error.message();
    } catch (const std::exception &error) {
        reply.error = QString::fromUtf8(error.what());
    }
    return reply;
}

void report(const QString &error, const QString &reason)
{
    runDetached(SentryService::instance().recordError(error, QString(), reason), QStringLiteral("error report"),
        DetachedReport::logOnly);
}

} // namespace

MiniGoalsRemoteDataSourceImpl::MiniGoalsRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client)
    : m_client(std::move(client))
{ }

MiniGoalsRemoteDataSourceImpl::~MiniGoalsRemoteDataSourceImpl() = default;

QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> MiniGoalsRemoteDataSourceImpl::fetchMiniGoals(QString steamId)
{
    // One path segment: a "/", "?" or ".." in it would ask for something else.
    const std::optional<QString> id = LessonsRemoteDataSourceImpl::pathId(steamId, false);
    if (!id) {
        qCDebug(lcMiniGoals).noquote()
            << QStringLiteral("[MiniGoals] Skipping fetch — invalid steamId \"%1\"").arg(steamId);
        co_return {};
    }
    // The call may outlive this source (a new session rebuilds it).
    const std::shared_ptr<BackendHttpClient> client = m_client;
    const QString path = QStringLiteral("/player/") + *id + QStringLiteral("/minigoals");

    std::optional<QString> transportError;
    std::optional<QString> unexpected;
    try {
        // The client's own retries and limits; the bytes are read here, so
        // that a body which is no JSON counts as unreadable, not as lost.
        HttpRequestOptions options;
        options.responseType = HttpResponseType::plainText;
        // Tasks and futures are started apart from their co_await: this
        // compiler destroys the temporaries of a co_await expression twice.
        QCoro::Task<HttpResponse> sending = client->get(path, {}, options);
        const HttpResponse response = co_await std::move(sending);
        QFuture<ReplyBody> reading = QtConcurrent::run([body = response.body] { return readReply(body); });
        const ReplyBody reply = co_await reading;
        if (response.statusCode == 200 && reply.document)
            co_return reply.document;
        if (response.statusCode == 200 && reply.error) {
            unexpected = *reply.error;
        } else if (response.statusCode == 200 && reply.type == u"object") {
            qCDebug(lcMiniGoals).noquote()
                << QStringLiteral("[MiniGoals] 200 but not a mini-goals document (keys=%1) — treating as unavailable")
                       .arg(reply.keys);
            co_return {};
        } else {
            qCDebug(lcMiniGoals).noquote() << QStringLiteral("[MiniGoals] Unexpected response: status=%1 type=%2")
                                                  .arg(response.statusCode)
                                                  .arg(reply.error ? QStringLiteral("unreadable") : reply.type);
            co_return {};
        }
    } catch (const HttpClientError &error) {
        transportError = error.message();
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }
    if (transportError) {
        qCDebug(lcMiniGoals).noquote() << QStringLiteral("[MiniGoals] Fetch failed: ") + *transportError;
        report(*transportError, QStringLiteral("mini_goals_fetch_failed"));
    } else {
        qCDebug(lcMiniGoals).noquote() << QStringLiteral("[MiniGoals] Unexpected failure: ") + *unexpected;
        report(*unexpected, QStringLiteral("mini_goals_parse_failed"));
    }
    co_return {};
}

} // namespace quorvalis
