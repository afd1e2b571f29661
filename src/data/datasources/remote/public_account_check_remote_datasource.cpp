/*
 * Runs the profile check as a single GET and turns the outcome into either a model or an exception
 * of the data layer. fetchPlayerPublicAccountCheck is the outer shell: it awaits fetch, which
 * builds the query, logs it, sends it and judges the body. Whatever fetch throws is sorted there
 * by type, so transport failures, replies already named as empty and unforeseen errors leave by
 * separate paths.
 */
#include "data/datasources/remote/public_account_check_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/secret_redactor.h"
#include "data/datasources/remote/player_request_errors.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPublicCheck, "quorvalis.publiccheck")

namespace {

const QString kTag = QStringLiteral("[PublicCheck] ");

// A body that is not an answer object; the caller turns it into the
// "unexpected error" of the source.
class NotAnObject : public std::runtime_error
{
public:
    explicit NotAnObject(const char *kind) : std::runtime_error(std::string("expected a JSON object, got ") + kind) { }
};

QString braced(const QStringList &entries)
{
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

[[noreturn]] void throwMapped(const HttpClientError &error)
{
    // Must come first, because the mapping call below throws and nothing after it would run.
    reportNetworkFailure(
        error, QString(), PublicAccountCheckRemoteDataSourceImpl::kEndpoint, QStringLiteral("Public Account Check"));
    throwPlayerRequestError(error, QStringLiteral("Request timeout while fetching public account check"),
        QStringLiteral("Failed to fetch public account check"));
}

} // namespace

PublicAccountCheckRemoteDataSourceImpl::PublicAccountCheckRemoteDataSourceImpl(
    std::unique_ptr<BackendHttpClient> client)
    : m_client(std::move(client))
{
    Q_ASSERT(m_client);
}

PublicAccountCheckRemoteDataSourceImpl::~PublicAccountCheckRemoteDataSourceImpl() = default;

QCoro::Task<PlayerPublicAccountCheckModel> PublicAccountCheckRemoteDataSourceImpl::fetchPlayerPublicAccountCheck(
    QString steamId, bool refresh)
{
    std::optional<QString> unexpected;
    try {
        PlayerPublicAccountCheckModel model = co_await fetch(std::move(steamId), refresh);
        co_return model;
    } catch (const HttpClientError &error) {
        // Does not return, so execution passes the handlers only from the std::exception branch.
        throwMapped(error);
    } catch (const AppException &) {
        // An EMPTY_RESPONSE raised in fetch leaves with its own code instead of turning into
        // UNKNOWN.
        throw;
    } catch (const std::exception &error) {
        // Only the text is kept; the logging and the final throw follow the handlers, where this
        // value is therefore set.
        unexpected = QString::fromUtf8(error.what());
    }
    ErrorLogger::logError(
        *unexpected, QStringLiteral("PublicAccountCheckRemoteDataSource.fetchPlayerPublicAccountCheck"));
    throw ServerException(QStringLiteral("Unexpected error: ") + *unexpected, QStringLiteral("UNKNOWN"));
}

// Plain functions, not coroutine bodies: GCC 12 miscounts the copies of
// braced records built inside a coroutine.
HttpQuery PublicAccountCheckRemoteDataSourceImpl::queryFor(const QString &steamId, bool refresh)
{
    HttpQuery query;
    query.append(qMakePair(QStringLiteral("steam_id"), steamId));
    // A false flag sends no parameter at all, not "refresh=0".
    if (refresh)
        query.append(qMakePair(QStringLiteral("refresh"), QStringLiteral("1")));
    return query;
}

void PublicAccountCheckRemoteDataSourceImpl::logRequest(const HttpQuery &query) const
{
    QStringList queryTexts;
    for (const auto &item : query)
        queryTexts << item.first + QStringLiteral(": ") + item.second;
    // The configured headers are copied into the redactor's own list type, so that what gets
    // printed below is the redacted copy and not the raw values.
    SecretRedactor::HeaderList headers;
    for (const auto &header : m_client->client().options().headers.entries())
        headers.append(qMakePair(QString::fromUtf8(header.first), QString::fromUtf8(header.second)));
    QStringList headerTexts;
    for (const auto &header : SecretRedactor::redactHeaders(headers))
        headerTexts << header.first + QStringLiteral(": ") + header.second;
    qCDebug(lcPublicCheck).noquote() << kTag + QStringLiteral("Request URL: ") + kEndpoint;
    qCDebug(lcPublicCheck).noquote() << kTag + QStringLiteral("Query Params: ") + braced(queryTexts);
    qCDebug(lcPublicCheck).noquote() << kTag + QStringLiteral("Headers: ") + braced(headerTexts);
}

QCoro::Task<PlayerPublicAccountCheckModel> PublicAccountCheckRemoteDataSourceImpl::fetch(QString steamId, bool refresh)
{
    const HttpQuery query = queryFor(steamId, refresh);
    logRequest(query);
    const HttpResponse response = co_await m_client->get(kEndpoint, query);
    // Tested before parsing, so a body of blanks or a lone line break counts as empty and not as
    // malformed JSON.
    if (response.body.trimmed().isEmpty())
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    const std::optional<Json> body = response.bodyAsJson();
    // No value here means the body did not parse, which the error text calls "text".
    if (!body)
        throw NotAnObject("text");
    // A literal null parses well but carries no answer, so it gets the same code as an empty body.
    if (body->is_null())
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    // An array, for example, ends as "Unexpected error: expected a JSON object, got array" with
    // the code UNKNOWN.
    if (!body->is_object())
        throw NotAnObject(body->type_name());
    co_return PlayerPublicAccountCheckModel::fromJson(*body);
}

} // namespace quorvalis
