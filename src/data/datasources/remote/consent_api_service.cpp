/*
 * Sends consent-record requests, one mapping post and a legal-versions read to a single host as
 * JSON. Every call except the legal-versions read first awaits requireApiKey(), so a missing key
 * throws before anything is sent. The requests share one HttpClient that is built on first use,
 * while the key travels with each request. Callers can reach the service through instance(), which
 * prefers an object registered with setInstance() over a shared one.
 */
#include "data/datasources/remote/consent_api_service.h"

#include "core/errors/app_exception.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/sign_in_host_client.h"

#include <QLoggingCategory>
#include <QUrlQuery>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcConsentApi, "quorvalis.consent.api")

namespace {
ConsentApiService *g_instance = nullptr;

QByteArray bodyOf(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// The key is a per-request header because the client is built once, while the key may change
// between calls.
HttpRequestOptions withApiKey(const QString &key)
{
    HttpRequestOptions options;
    options.headers.set("X-API-Key", key.toUtf8());
    return options;
}
} // namespace

ConsentApiService::ConsentApiService(QUrl baseUrl, std::shared_ptr<AuthLocalDataSource> local, Clock &clock)
    : m_baseUrl(std::move(baseUrl)), m_local(std::move(local)), m_clock(clock)
{ }

ConsentApiService::~ConsentApiService()
{
    // Only the registered object clears the pointer; without this, instance() would return a
    // reference to a destroyed service.
    if (g_instance == this)
        g_instance = nullptr;
}

ConsentApiService &ConsentApiService::instance()
{
    if (g_instance)
        return *g_instance;
    // Built only when a call finds no registered service, then kept until the program exits.
    static ConsentApiService shared(
        signInHostBaseUrl(), std::make_shared<AuthLocalDataSource>(systemSecureCredentialStore()));
    return shared;
}

void ConsentApiService::setInstance(ConsentApiService *service)
{
    // The pointer is not owned, so the service must outlive its registration. Null brings back the
    // shared one.
    g_instance = service;
}

HttpClient &ConsentApiService::client()
{
    if (!m_client)
        m_client = makeSignInHostClient(m_baseUrl,
            { { "Content-Type", "application/json" }, { "Accept", "application/json" } }, SignInHostTimeouts {},
            m_clock);
    return *m_client;
}

QCoro::Task<QString> ConsentApiService::requireApiKey()
{
    // An unset token and an empty one both become an empty string here, so either leads to the
    // store. A key found there is not copied to m_token, and the next call reads the store again.
    QString key = m_token.value_or(QString());
    if (key.isEmpty() && m_local)
        key = (co_await m_local->getApiKey()).value_or(QString());
    if (key.isEmpty())
        throw AppException(QStringLiteral("[ConsentApiService] No API key available"));
    co_return key;
}

QCoro::Task<std::vector<Json>> ConsentApiService::getConsentRecords()
{
    const QString key = co_await requireApiKey();
    HttpQuery query;
    query.append({ QStringLiteral("limit"), QStringLiteral("5") });
    const HttpResponse response = co_await client().get(QStringLiteral("/consent/records"), query, withApiKey(key));
    std::vector<Json> records;
    const Json body = response.bodyAsJson().value_or(Json());
    const Json &list = jsonAt(body, "records");
    // Without an array the result is empty, not an error. Entries that are not objects are
    // dropped: [{"a":1}, 7, null] gives one record.
    if (list.is_array()) {
        for (const Json &entry : list) {
            if (entry.is_object())
                records.push_back(entry);
        }
    }
    co_return records;
}

QCoro::Task<QString> ConsentApiService::createConsentRecord(Json record)
{
    const QString key = co_await requireApiKey();
    const HttpResponse response
        = co_await client().post(QStringLiteral("/consent/records"), bodyOf(record), {}, withApiKey(key));
    // A successful reply that yields no string here gives an empty id instead of an exception, so
    // callers must expect one.
    const QString docId = asString(jsonAt(response.bodyAsJson().value_or(Json()), "doc_id")).value_or(QString());
    qCInfo(lcConsentApi).noquote() << QStringLiteral("[ConsentApiService] Consent record created doc_id=") + docId;
    co_return docId;
}

QCoro::Task<> ConsentApiService::updateConsentRecord(QString docId, Json changes)
{
    const QString key = co_await requireApiKey();
    // The id is the server's, yet it travels as one path segment whatever it holds.
    const QString path = QStringLiteral("/consent/records/") + QString::fromLatin1(QUrl::toPercentEncoding(docId));
    auto request = client().newRequest("PATCH", path, {}, bodyOf(changes), withApiKey(key));
    co_await client().fetch(std::move(request));
}

QCoro::Task<> ConsentApiService::savePosthogMapping(QString distinctId)
{
    const QString key = co_await requireApiKey();
    const Json body = { { "distinct_id", distinctId.toStdString() } };
    co_await client().post(QStringLiteral("/posthog-mapping"), bodyOf(body), {}, withApiKey(key));
}

QCoro::Task<Json> ConsentApiService::getLegalVersions()
{
    const HttpResponse response = co_await client().get(QStringLiteral("/consent/legal-versions"));
    const std::optional<Json> body = response.bodyAsJson();
    // Any body that is not an object, such as an array or unreadable text, becomes {}.
    co_return body && body->is_object() ? *body : Json::object();
}

} // namespace quorvalis
