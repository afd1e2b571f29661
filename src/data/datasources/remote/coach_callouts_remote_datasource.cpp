/*
 * Reads and edits the callout rules on the main API and combines them with a catalog from the
 * address that coachBase gives. Requests to the API pass through send, where fetchWithin bounds
 * the whole exchange; expectOk and create check the status, and throwForCalloutsReply turns a
 * refusal into an exception. getRules needs the API's reply, but takes the catalog from the local
 * host, memory or disk, in that order. A good local fetch refreshes both of those fallbacks. The
 * editing methods build a path and a body and leave the rest to these helpers.
 */
#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include "core/config/app_config.h"
#include "core/errors/app_exception.h"
#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/utils/with_timeout.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcCoachCallouts, "quorvalis.callouts")

namespace {

const QString kTag = QStringLiteral("[CoachCallouts] ");

// The whole call, headers and body, within `limit`; the work goes on after
// an expired limit, so it keeps its own client alive.
QCoro::Task<HttpResponse> fetchOn(std::shared_ptr<HttpClient> client, HttpRequestPtr request)
{
    co_return co_await client->fetch(request);
}

QCoro::Task<HttpResponse> fetchWithin(
    Clock &clock, QNetworkAccessManager *manager, HttpRequestPtr request, std::chrono::milliseconds limit, QString what)
{
    auto client = std::make_shared<HttpClient>(HttpClientOptions {}, clock, manager);
    // Each phase may use the whole limit, and withTimeout bounds their sum: with a limit of 10 s,
    // a 6 s connect and a 6 s receive each pass alone but expire together.
    request->connectTimeout = limit;
    request->sendTimeout = limit;
    request->receiveTimeout = limit;
    std::optional<HttpResponse> reply = co_await withTimeout(fetchOn(client, request), limit, clock);
    // An empty result means that the limit ran out. The message counts whole seconds, so 1500 ms
    // reads as "1s".
    if (!reply)
        throw CalloutsTimeoutError(
            what.toStdString() + " timed out after " + std::to_string(limit.count() / 1000) + "s");
    co_return std::move(*reply);
}

// Accepts every status, so whoever sends the request must check statusCode. Error bodies get the
// same size limit as good ones, because throwForCalloutsReply reads the server's message from
// them.
HttpRequestPtr plainRequest(QByteArray method, QUrl url, qint64 maxBytes)
{
    auto request = std::make_shared<HttpRequest>();
    request->method = std::move(method);
    request->path = url.toString(QUrl::FullyEncoded);
    request->responseType = HttpResponseType::plainText;
    request->validateStatus = [](int) { return true; };
    request->maxBodyBytes = maxBytes;
    request->maxErrorBodyBytes = maxBytes;
    return request;
}

// Decides whether a catalog part holds anything worth showing. Null, [] and {} do not count. An
// object with lists counts once one of them is filled: {"a":[],"b":[1]} does, {"a":[],"n":5} does
// not. An object without lists, such as {"n":5}, counts because it is not empty, and so does a
// plain value.
bool countsAsPresent(const Json *value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_array())
        return !value->empty();
    if (value->is_object()) {
        if (value->empty())
            return false;
        bool anyList = false;
        for (const auto &[key, member] : value->items()) {
            if (member.is_array()) {
                anyList = true;
                if (!member.empty())
                    return true;
            }
        }
        return !anyList;
    }
    return true;
}

Json rolesJson(const QStringList &roles)
{
    Json list = Json::array();
    for (const QString &role : roles)
        list.push_back(toStdString(role));
    return list;
}

// Holds the fields both prompt kinds share; chime and quiet_gate are added by the callers, because
// one kind may leave them out.
Json promptBody(const QString &text, Json trigger, const QStringList &roles)
{
    Json body = Json::object();
    body["text"] = toStdString(text);
    body["trigger"] = std::move(trigger);
    body["roles"] = rolesJson(roles);
    return body;
}

// Builds a partial update, in which a field that is not set leaves its key out. The tests ask
// whether an optional is set, not what it holds, so enabled = false is sent as false and an empty
// role list as []. With no changes the body is {}.
template<typename Trigger>
Json changesBody(const PromptChanges<Trigger> &changes)
{
    Json body = Json::object();
    if (changes.text)
        body["text"] = toStdString(*changes.text);
    if (changes.trigger)
        body["trigger"] = changes.trigger->toJson();
    if (changes.roles)
        body["roles"] = rolesJson(*changes.roles);
    if (changes.enabled)
        body["enabled"] = *changes.enabled;
    if (changes.chime)
        body["chime"] = *changes.chime;
    if (changes.quietGate)
        body["quiet_gate"] = *changes.quietGate;
    return body;
}

} // namespace

// Tells two bad replies apart: text that is not JSON throws a plain runtime_error, while valid
// JSON of another kind, such as [], throws ServerException with the code BAD_RESPONSE_SHAPE.
Json decodeCalloutsObject(const HttpResponse &reply)
{
    QString error;
    const std::optional<Json> json = parseJson(reply.body, &error);
    if (!json)
        throw std::runtime_error("FormatException: " + error.toStdString());
    if (!json->is_object())
        throw ServerException(QStringLiteral("Expected JSON object, got ") + QString::fromLatin1(json->type_name()),
            QStringLiteral("BAD_RESPONSE_SHAPE"));
    return *json;
}

// Never returns: every path ends in a throw, and the callers rely on that by going straight on to
// use the reply after their status check.
void throwForCalloutsReply(const HttpResponse &reply)
{
    qCWarning(lcCoachCallouts).noquote() << kTag + QStringLiteral("HTTP ") + QString::number(reply.statusCode)
            + QStringLiteral(": ") + reply.text();
    if (reply.statusCode == 401)
        throw UnauthorizedException(QStringLiteral("Session expired. Please sign in again."));
    if (reply.statusCode == 400) {
        // The server's own words are shown only for a 400 with a non-empty message:
        // {"message":"too long"} gives "too long" with the code VALIDATION. A 400 without one
        // falls through to the general text and HTTP_400.
        if (const std::optional<Json> json = parseJson(reply.body); json && json->is_object()) {
            const std::optional<QString> message = asString(jsonAt(*json, "message"));
            if (message && !message->isEmpty())
                throw ServerException(*message, QStringLiteral("VALIDATION"));
        }
    }
    throw ServerException(CoachCalloutsRemoteDatasourceImpl::kSaveFailedText,
        QStringLiteral("HTTP_") + QString::number(reply.statusCode));
}

CoachCalloutsRemoteDatasourceImpl::CoachCalloutsRemoteDatasourceImpl(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
    if (m_deps.baseUrl.isEmpty())
        m_deps.baseUrl = QUrl(AppConfig::mainApiBaseUrl());
    if (!m_deps.coachGet) {
        // The pointers are copied so that the stored function does not capture this object. The
        // clock is dereferenced at each call, so it must be set and must outlive the calls.
        Clock *clock = m_deps.clock;
        QNetworkAccessManager *manager = m_deps.manager;
        m_deps.coachGet = [clock, manager](QUrl url, std::chrono::milliseconds limit) {
            return fetchWithin(*clock, manager, plainRequest("GET", url, kMaxReplyBytes), limit,
                QStringLiteral("GET /callout_catalog"));
        };
    }
}

QString CoachCalloutsRemoteDatasourceImpl::cacheFilePath() const
{
    // An empty path switches the disk copy off; the reader and the writer both test for it.
    return m_deps.supportDirectory.isEmpty() ? QString() : m_deps.supportDirectory + u'/' + kCacheFileName;
}

QString CoachCalloutsRemoteDatasourceImpl::itemPath(const QString &kind, const QString &id)
{
    // The id stays one path segment, with only the colon spared from encoding: "a:b/c" becomes
    // "a:b%2Fc".
    return QStringLiteral("/callouts/rules/") + kind + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id, ":"));
}

// When no candidate counts as present, the last one is returned as it is, so the result keeps its
// kind: a null pointer followed by [] gives []. If the last pointer is null too, or the list is
// empty, the result is JSON null.
Json CoachCalloutsRemoteDatasourceImpl::firstNonEmpty(const QList<const Json *> &candidates)
{
    for (const Json *candidate : candidates) {
        if (countsAsPresent(candidate))
            return *candidate;
    }
    if (candidates.isEmpty() || !candidates.last())
        return Json();
    return *candidates.last();
}

QCoro::Task<HttpResponse> CoachCalloutsRemoteDatasourceImpl::send(
    QByteArray method, QString path, QString token, std::optional<Json> body)
{
    // Paths begin with a slash, so one at the end of the base is cut off to avoid a double one.
    QString base = m_deps.baseUrl.toString(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    // The path is already percent-encoded by itemPath; reading it as encoded keeps "%2F" from
    // turning into "%252F".
    const QUrl url = QUrl::fromEncoded((base + path).toLatin1(), QUrl::StrictMode);
    HttpRequestPtr request = plainRequest(method, url, kMaxReplyBytes);
    for (const auto &header : clientIdentityHeadersFor(url))
        request->headers.set(header.first, header.second);
    request->headers.set("X-API-Key", token.toUtf8());
    request->headers.set("Content-Type", "application/json");
    request->headers.set("Accept", "application/json");
    if (body)
        request->body = toCompactJson(*body);
    // The method was copied into the request, not moved, because it is needed again here to name
    // the call in a time-out message.
    co_return co_await fetchWithin(
        *m_deps.clock, m_deps.manager, request, kRequestLimit, QString::fromLatin1(method) + u' ' + path);
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::expectOk(
    QByteArray method, QString path, QString token, std::optional<Json> body)
{
    const HttpResponse reply = co_await send(std::move(method), std::move(path), std::move(token), std::move(body));
    // Success means exactly 200; a 201 or 204 is thrown as an error too.
    if (reply.statusCode != 200)
        throwForCalloutsReply(reply);
}

QCoro::Task<QString> CoachCalloutsRemoteDatasourceImpl::create(QString path, QString token, Json body)
{
    const HttpResponse reply = co_await send("POST", std::move(path), std::move(token), std::move(body));
    if (reply.statusCode != 200)
        throwForCalloutsReply(reply);
    const Json object = decodeCalloutsObject(reply);
    // A reply without a text "id" still counts as created and gives an empty string.
    co_return asString(jsonAt(object, "id")).value_or(QString());
}

QCoro::Task<CalloutRulesState> CoachCalloutsRemoteDatasourceImpl::getRules(QString token)
{
    // The API is asked first, and a failure there ends the call before any catalog is looked for.
    const HttpResponse reply = co_await send("GET", QStringLiteral("/callouts/rules"), token, std::nullopt);
    if (reply.statusCode != 200)
        throwForCalloutsReply(reply);
    const Json remote = decodeCalloutsObject(reply);

    std::optional<Json> local = co_await fetchLocalCatalog();
    // Memory comes before disk because a good fetch sets it even when the disk write fails; the
    // file covers the time before the first good fetch of this object.
    if (!local)
        local = m_memoryCatalog;
    if (!local)
        local = readDiskCache();

    // Returns a pointer into the given document, not a copy, so the document must outlive every
    // use of the result.
    const auto memberOf = [](const std::optional<Json> &document, const char *key) -> const Json * {
        if (!document || !document->is_object())
            return nullptr;
        const auto it = document->find(key);
        return it == document->end() ? nullptr : &*it;
    };
    // Needs a name: passing remote itself would build a temporary optional, and the pointers from
    // memberOf would dangle once it ended.
    const std::optional<Json> remoteDocument = remote;
    Json merged = Json::object();
    // The local catalog wins unless it is empty in the sense of countsAsPresent: a local {"x":[]}
    // gives way to a remote {"x":[1]}.
    merged["catalog"] = firstNonEmpty({ memberOf(local, "catalog"), memberOf(remoteDocument, "catalog") });
    merged["fact_catalog"]
        = firstNonEmpty({ memberOf(local, "fact_catalog"), memberOf(remoteDocument, "fact_catalog") });
    // Capabilities come from the local catalog alone and user rules from the API alone. A missing
    // part leaves its key out of the merged document.
    if (const Json *capabilities = memberOf(local, "capabilities"))
        merged["capabilities"] = *capabilities;
    if (const Json *userRules = memberOf(remoteDocument, "user_rules"))
        merged["user_rules"] = *userRules;
    co_return CalloutRulesState::fromJson(merged);
}

QCoro::Task<std::optional<Json>> CoachCalloutsRemoteDatasourceImpl::fetchLocalCatalog()
{
    // coachBase may be unset or give an empty address; both mean that there is no local host to
    // ask, and no request is made.
    const QString base = m_deps.coachBase ? m_deps.coachBase() : QString();
    if (base.isEmpty())
        co_return std::nullopt;
    std::optional<QString> failure;
    try {
        const HttpResponse reply
            = co_await m_deps.coachGet(QUrl(base + QStringLiteral("/callout_catalog")), kLocalCatalogLimit);
        if (reply.statusCode != 200)
            co_return std::nullopt;
        const std::optional<Json> json = parseJson(reply.body);
        if (!json)
            throw std::runtime_error("FormatException: the catalog is not JSON");
        // A reply can be 200 and still report trouble in its "status". Such a reply is not stored,
        // so the last good catalog stays available in memory and on disk.
        if (!json->is_object() || jsonAt(*json, "status") != "success")
            co_return std::nullopt;
        // Memory is set first, and a failed disk write only logs, so the fetched catalog is used
        // either way.
        m_memoryCatalog = *json;
        writeDiskCache(*json);
        co_return json;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Exceptions end here as a log line and an empty answer, which lets getRules go on with an
    // older catalog or the API's own.
    qCInfo(lcCoachCallouts).noquote() << kTag + QStringLiteral("local /callout_catalog unavailable: ") + *failure;
    co_return std::nullopt;
}

std::optional<Json> CoachCalloutsRemoteDatasourceImpl::readDiskCache() const
{
    const QString path = cacheFilePath();
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCoachCallouts).noquote()
            << kTag + QStringLiteral("catalog disk-cache read failed: ") + file.errorString();
        return std::nullopt;
    }
    // A catalog is tens of KiB; a file far larger was not written here.
    if (file.size() > kMaxReplyBytes) {
        qCWarning(lcCoachCallouts).noquote()
            << kTag + QStringLiteral("catalog disk-cache read failed: the file is too large");
        return std::nullopt;
    }
    std::optional<Json> json = parseJson(file.readAll());
    // A damaged file gives none without a log line; the next good fetch replaces it.
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

void CoachCalloutsRemoteDatasourceImpl::writeDiskCache(const Json &catalog) const
{
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and swaps it in on commit, so an interrupted write
    // leaves the previous catalog whole.
    QSaveFile file(path);
    // The order matters: commit runs only after a successful open and write, and without it the
    // new content is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(toCompactJson(catalog)) < 0 || !file.commit())
        qCWarning(lcCoachCallouts).noquote()
            << kTag + QStringLiteral("catalog disk-cache write failed: ") + file.errorString();
}

// The operations below are plain functions returning the request's task, so
// their arguments are copied once, by the ordinary rules: GCC 12 mishandles
// by-value parameters of a coroutine awaited from another coroutine.
QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::putBuiltinOverride(
    QString token, QString ruleId, BuiltinOverride fields)
{
    return expectOk("PUT", itemPath(QStringLiteral("builtin"), ruleId), std::move(token), fields.toJson());
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::deleteBuiltinOverride(QString token, QString ruleId)
{
    return expectOk("DELETE", itemPath(QStringLiteral("builtin"), ruleId), std::move(token), std::nullopt);
}

QCoro::Task<QString> CoachCalloutsRemoteDatasourceImpl::createConditionalPrompt(QString token, QString text,
    ConditionalTrigger trigger, QStringList roles, std::optional<bool> chime, std::optional<bool> quietGate)
{
    // An unset chime or quiet_gate is left out of the body, which differs from sending false.
    Json body = promptBody(text, trigger.toJson(), roles);
    if (chime)
        body["chime"] = *chime;
    if (quietGate)
        body["quiet_gate"] = *quietGate;
    return create(QStringLiteral("/callouts/rules/conditional"), std::move(token), std::move(body));
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::updateConditionalPrompt(
    QString token, QString id, PromptChanges<ConditionalTrigger> changes)
{
    // The changes become JSON before the task is made, so the task does not refer back to the
    // argument.
    return expectOk("PUT", itemPath(QStringLiteral("conditional"), id), std::move(token), changesBody(changes));
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::deleteConditionalPrompt(QString token, QString id)
{
    return expectOk("DELETE", itemPath(QStringLiteral("conditional"), id), std::move(token), std::nullopt);
}

QCoro::Task<QString> CoachCalloutsRemoteDatasourceImpl::createCustomPrompt(
    QString token, QString text, CalloutTrigger trigger, QStringList roles, bool chime, bool quietGate)
{
    Json body = promptBody(text, trigger.toJson(), roles);
    // Custom prompts state both flags every time, unlike conditional ones, where they are
    // optional.
    body["chime"] = chime;
    body["quiet_gate"] = quietGate;
    return create(QStringLiteral("/callouts/rules/custom"), std::move(token), std::move(body));
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::updateCustomPrompt(
    QString token, QString id, PromptChanges<CalloutTrigger> changes)
{
    return expectOk("PUT", itemPath(QStringLiteral("custom"), id), std::move(token), changesBody(changes));
}

QCoro::Task<> CoachCalloutsRemoteDatasourceImpl::deleteCustomPrompt(QString token, QString id)
{
    // Sent without a body. Deleting an id that the server answers with 404 throws as well, with
    // the code HTTP_404.
    return expectOk("DELETE", itemPath(QStringLiteral("custom"), id), std::move(token), std::nullopt);
}

} // namespace quorvalis
