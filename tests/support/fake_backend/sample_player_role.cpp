#include "support/fake_backend/sample_player_role.h"

#include "support/fake_backend/route_helpers.h"

#include <QFile>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

bool issued(const SignInHostState &state, const QHttpServerRequest &request)
{
    return state.issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key")));
}

int queryInt(const QHttpServerRequest &request, const char *key, int fallback, int most)
{
    bool ok = false;
    const int value = QUrlQuery(request.url()).queryItemValue(QString::fromLatin1(key)).toInt(&ok);
    return ok && value >= 0 ? qMin(value, most) : fallback;
}

} // namespace

void SamplePlayerRole::install(QHttpServer &server, const QDir &fixtures)
{
    auto state = m_state;
    const QDir folder(fixtures.filePath(QStringLiteral("sample_backend")));
    const QJsonObject profile = readFixtureObject(folder, QStringLiteral("profile.json"));
    const QJsonObject history = readFixtureObject(folder, QStringLiteral("history.json"));

    server.route(QStringLiteral("/stats-api-dev/player/<arg>/history"), QHttpServerRequest::Method::Get,
        [state, history](const QString &steamId, const QHttpServerRequest &request) {
            if (!issued(*state, request))
                return QHttpServerResponse(QJsonObject { { "error", "unknown token" } }, Status::Unauthorized);
            if (steamId != state->steamId)
                return QHttpServerResponse(QJsonObject { { "error", "PLAYER_NOT_FOUND" } }, Status::NotFound);
            const QJsonArray all = history.value(QStringLiteral("matches")).toArray();
            const int limit = queryInt(request, "limit", 20, 100);
            const int offset = queryInt(request, "offset", 0, int(all.size()));
            QJsonArray page;
            for (int i = offset; i < all.size() && page.size() < limit; ++i)
                page.append(all.at(i));
            QJsonObject answer = history;
            answer.insert(QStringLiteral("matches"), page);
            answer.insert(QStringLiteral("pagination"),
                QJsonObject { { "has_more", offset + page.size() < all.size() }, { "limit", limit },
                    { "offset", offset }, { "total", all.size() } });
            return QHttpServerResponse(answer);
        });
    server.route(QStringLiteral("/stats-api-dev/player/<arg>"), QHttpServerRequest::Method::Get,
        [state, profile](const QString &steamId, const QHttpServerRequest &request) {
            if (!issued(*state, request))
                return QHttpServerResponse(QJsonObject { { "error", "unknown token" } }, Status::Unauthorized);
            if (steamId != state->steamId)
                return QHttpServerResponse(QJsonObject { { "error", "PLAYER_NOT_FOUND" } }, Status::NotFound);
            QJsonObject answer = profile;
            const int limit = queryInt(request, "match_limit", 20, 100);
            QJsonArray trends = profile.value(QStringLiteral("match_trends")).toArray();
            while (trends.size() > limit)
                trends.removeLast();
            answer.insert(QStringLiteral("match_trends"), trends);
            return QHttpServerResponse(answer);
        });

    // Ingest stubs: analytics capture and error-report envelopes.
    server.route(QStringLiteral("/capture/"), QHttpServerRequest::Method::Post, [] {
        return QHttpServerResponse(QJsonObject { { "status", 1 } });
    });
    server.route(QStringLiteral("/api/<arg>/envelope/"), QHttpServerRequest::Method::Post,
        [](const QString &) { return QHttpServerResponse(QJsonObject {}); });
}

} // namespace quorvalis::test
