/*
 * Turns a client error into the matching exception, looking at the kind of failure first and at
 * the HTTP status only when the kind does not settle it.
 */
#include "data/datasources/remote/player_request_errors.h"

#include "core/errors/app_exception.h"
#include "core/network/http_types.h"

namespace quorvalis {

void throwPlayerRequestError(
    const HttpClientError &error, const QString &timeoutMessage, const QString &fallbackMessage)
{
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        throw TimeoutException(timeoutMessage);
    case HttpErrorKind::connectionError:
        throw NetworkException(QStringLiteral("No internet connection"), QStringLiteral("NO_CONNECTION"));
    default:
        break;
    }
    // May be empty; it then equals none of the numbers below and ends as a ServerException without
    // a code.
    const std::optional<int> status = error.statusCode();
    if (status == 400)
        throw ValidationException(QStringLiteral("Invalid Steam ID format"), QStringLiteral("INVALID_STEAM_ID"));
    if (status == 404)
        throw NotFoundException(QStringLiteral("Player profile not found"), QStringLiteral("PLAYER_NOT_FOUND"));
    if (status == 401)
        throw UnauthorizedException(QStringLiteral("Invalid authorization token"), QStringLiteral("UNAUTHORIZED"));
    // The error's own message wins over the fallback. A 500 without one gives fallbackMessage with
    // the code "500".
    const QString message = error.message().isEmpty() ? fallbackMessage : error.message();
    throw ServerException(message, status ? std::optional(QString::number(*status)) : std::nullopt);
}

} // namespace quorvalis
