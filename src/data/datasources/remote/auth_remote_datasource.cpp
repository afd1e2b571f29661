/*
 * Composes the Steam login address and posts sign-up and account deletion to the sign-in host. The
 * two posts report differently: signup folds every reply and client error into a status number,
 * while deleteMyAccount returns true or throws. A 429 on sign-up also leaves its details in
 * m_lastSignupThrottle, which the caller reads after the task ends and before the next signup call
 * clears it.
 */
#include "data/datasources/remote/auth_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "data/datasources/remote/sign_in_host_client.h"

#include <QLoggingCategory>
#include <QUrlQuery>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcAuthRemote, "quorvalis.auth.remote")

namespace {

HttpHeaders requestHeaders(const QString &token)
{
    // The token is part of the client's fixed headers, which ties a client to one caller's token.
    return { { "accept", "application/json" }, { "Content-Type", "application/json" },
        { "X-API-Key", token.toUtf8() } };
}

bool isTimeout(HttpErrorKind kind)
{
    // Separates the failures that signup answers with 504 from the others, which become 503.
    return kind == HttpErrorKind::connectTimeout || kind == HttpErrorKind::sendTimeout
        || kind == HttpErrorKind::receiveTimeout;
}

void logFailure(const HttpClientError &error)
{
    qCWarning(lcAuthRemote).noquote() << QStringLiteral("[AuthFlow] sign-in host request failed: ")
            + httpErrorKindName(error.kind()) + QStringLiteral(": ") + error.message();
}

} // namespace

SignInHostTimeouts AuthRemoteDatasourceImpl::defaultTimeouts()
{
    return { std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::seconds(10) };
}

AuthRemoteDatasourceImpl::AuthRemoteDatasourceImpl(QUrl baseUrl, Clock &clock, SignInHostTimeouts timeouts)
    : m_baseUrl(std::move(baseUrl)), m_clock(clock), m_timeouts(timeouts)
{ }

AuthRemoteDatasourceImpl::AuthRemoteDatasourceImpl() : AuthRemoteDatasourceImpl(signInHostBaseUrl())
{ }

QString AuthRemoteDatasourceImpl::getSteamLoginUrl(const std::optional<QString> &nonce) const
{
    // The trailing slash is dropped because the appended path begins with one.
    QString address = m_baseUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/auth/steam/login");
    if (!nonce || nonce->isEmpty())
        return address;
    address += address.contains(u'?') ? u'&' : u'?';
    // Encoding keeps the nonce a single parameter: "a b&c" is sent as "a%20b%26c".
    return address + QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(*nonce));
}

QCoro::Task<int> AuthRemoteDatasourceImpl::signup(QString token, QString steamId)
{
    auto client = makeSignInHostClient(m_baseUrl, requestHeaders(token), m_timeouts, m_clock);
    // Cleared before the request, so a sign-up that fails or is not throttled cannot show the
    // details of an earlier one.
    m_lastSignupThrottle.reset();
    HttpRequestOptions options;
    // Lets 429, 502 and 503 through as replies, for example, but not 500 or 504. A 429 has to
    // arrive as a reply, since its body and header are read below.
    options.validateStatus = [](int status) { return status > 0 && (status < 500 || status == 502 || status == 503); };
    // The body matters only for a 429 and is read leniently there.
    options.responseType = HttpResponseType::plainText;
    const Json body = { { "steam_id", steamId.toStdString() } };
    try {
        const HttpResponse response
            = co_await client->post(QStringLiteral("/signup"), QByteArray::fromStdString(body.dump()), {}, options);
        qCInfo(lcAuthRemote).noquote() << QStringLiteral("Signup status: ") + QString::number(response.statusCode);
        if (response.statusCode == 429) {
            const auto retryAfter = response.header("retry-after");
            // The current time is taken once the reply is in, not when the request began.
            m_lastSignupThrottle = SignupThrottle::parse(std::nullopt, response.text(),
                retryAfter ? std::optional(QString::fromLatin1(*retryAfter)) : std::nullopt, m_clock.now().toUTC());
        }
        co_return response.statusCode > 0 ? response.statusCode : 500;
    } catch (const HttpClientError &error) {
        logFailure(error);
        // The caller cannot tell this 503 from one the host sent, as both come back as the same
        // number.
        co_return isTimeout(error.kind()) ? 504 : 503;
    }
}

QCoro::Task<bool> AuthRemoteDatasourceImpl::deleteMyAccount(QString token)
{
    auto client = makeSignInHostClient(m_baseUrl, requestHeaders(token), m_timeouts, m_clock);
    HttpRequestOptions options;
    // Statuses from 1 to 499 come back as replies, so a 404 gets the text with its number below
    // instead of the network error text.
    options.validateStatus = [](int status) { return status > 0 && status < 500; };
    std::optional<QString> failure;
    try {
        const HttpResponse response
            = co_await client->post(QStringLiteral("/account/delete"), std::nullopt, {}, options);
        qCInfo(lcAuthRemote).noquote() << QStringLiteral("Delete account API response code: ")
                + QString::number(response.statusCode);
        if (response.statusCode >= 200 && response.statusCode <= 299)
            co_return true;
        failure = QStringLiteral("Failed to start delete account request (") + QString::number(response.statusCode)
            + QStringLiteral(")");
    } catch (const HttpClientError &error) {
        logFailure(error);
        failure = QStringLiteral("Delete account network error: ") + error.message();
    }
    // Drops the client before throwing rather than when the coroutine frame goes. A failure text
    // is set on both ways to this point.
    client.reset();
    throw AppException(*failure);
}

} // namespace quorvalis
