#include "support/fake_backend/public_check_role.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

QJsonObject verdictFor(const QString &mode)
{
    if (mode == u"private")
        return { { "status", 15 }, { "result_type", "match_data_private" } };
    if (mode == u"no_match")
        return { { "status", 16 }, { "result_type", "no_eligible_match" } };
    return { { "status", 1 }, { "result_type", "public" } };
}

} // namespace

void PublicCheckRole::install(QHttpServer &server, const QDir &)
{
    auto state = m_state;
    auto mode = m_mode;
    server.route(QStringLiteral("/public-check-dev"), QHttpServerRequest::Method::Get,
        [state, mode](const QHttpServerRequest &request) {
            if (!state->issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key"))))
                return QHttpServerResponse(QJsonObject { { "error", "unknown token" } }, Status::Unauthorized);
            const QString steamId = QUrlQuery(request.url()).queryItemValue(QStringLiteral("steam_id"));
            if (steamId.isEmpty())
                return QHttpServerResponse(QJsonObject { { "error", "steam_id required" } }, Status::BadRequest);
            if (*mode == u"error")
                return QHttpServerResponse(
                    QJsonObject { { "error", "check unavailable" } }, Status::InternalServerError);
            return QHttpServerResponse(verdictFor(*mode));
        });
    server.route(QStringLiteral("/control/public-check"), QHttpServerRequest::Method::Post,
        [mode](const QHttpServerRequest &request) {
            *mode = QJsonDocument::fromJson(request.body())
                        .object()
                        .value(QStringLiteral("mode"))
                        .toString(QStringLiteral("public"));
            return QHttpServerResponse(QJsonObject {});
        });
}

} // namespace quorvalis::test
