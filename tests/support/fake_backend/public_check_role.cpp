/*
 * Turns a mode name into the reply to a profile check. install first loads the sample's standing
 * modes, then adds a check route, a control route that changes modes while the server runs, and a
 * route that lists the checks seen. A check is logged, its token looked up in the shared sign-in
 * state, and the account's own mode sought; failing that, standingMode supplies one and answerFor
 * builds the reply. The control route refuses unknown names before it stores anything.
 */
#include "support/fake_backend/public_check_role.h"

#include "support/fake_backend/route_helpers.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

// The verdict of a plain mode; none for "error".
std::optional<QJsonObject> verdictFor(const QString &mode)
{
    if (mode == u"error")
        return std::nullopt;
    if (mode == u"private")
        return QJsonObject { { "status", 15 }, { "result_type", "match_data_private" } };
    if (mode == u"no_match")
        return QJsonObject { { "status", 16 }, { "result_type", "no_eligible_match" } };
    if (mode == u"no_data")
        return QJsonObject { { "status", 0 }, { "result_type", "no_match_data" } };
    if (mode == u"unlocked")
        return QJsonObject { { "status", 14 }, { "result_type", "unlocked" } };
    // Also reached by names not matched above, "rechecking" among them, so callers have to sort
    // that one out first.
    return QJsonObject { { "status", 1 }, { "result_type", "public" } };
}

// The status numbers in a verdict are body fields: "private" goes out as HTTP 200 with status 15,
// and only "error" changes the HTTP status.
QHttpServerResponse answerFor(const QString &mode)
{
    if (const std::optional<QJsonObject> verdict = verdictFor(mode))
        return QHttpServerResponse(*verdict);
    return QHttpServerResponse(QJsonObject { { "error", "check unavailable" } }, Status::InternalServerError);
}

QHttpServerResponse refused(const QString &why)
{
    return QHttpServerResponse(QJsonObject { { "error", why } }, Status::BadRequest);
}

} // namespace

// "default" is not in the list: it is a control word that clears an account's mode, so the control
// route tests for it before it asks here about an account.
bool PublicCheckRole::knownMode(const QString &name)
{
    static const QStringList modes { QStringLiteral("public"), QStringLiteral("unlocked"), QStringLiteral("private"),
        QStringLiteral("no_match"), QStringLiteral("no_data"), QStringLiteral("error"), QStringLiteral("rechecking") };
    return modes.contains(name);
}

// Once set, the mode for everybody hides the sample's standing modes, but not an account's own,
// which the check route looks up first.
QString PublicCheckRole::standingMode(const QString &steamId) const
{
    if (m_everybody)
        return *m_everybody;
    return m_standing.value(steamId, QStringLiteral("public"));
}

void PublicCheckRole::install(QHttpServer &server, const QDir &fixtures)
{
    const QJsonObject accounts
        = readFixtureObject(QDir(fixtures.filePath(QStringLiteral("sample_backend"))), QStringLiteral("accounts.json"));
    for (const QJsonValue &entry : accounts.value(QStringLiteral("accounts")).toArray()) {
        const QString steamId = entry[QStringLiteral("steam_id")].toString();
        const QString mode = entry[QStringLiteral("public_check")].toString();
        // A standing answer is a verdict, never a scripted re-check.
        if (!steamId.isEmpty() && knownMode(mode) && mode != u"rechecking")
            m_standing.insert(steamId, mode);
    }

    server.route(QStringLiteral("/public-check-dev"), QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &request) {
            const QUrlQuery query(request.url());
            const QString steamId = query.queryItemValue(QStringLiteral("steam_id"));
            Request seen { steamId, std::nullopt, requestPathWithQuery(request), request.value("X-API-Key") };
            // Keeps an absent refresh apart from an empty one: the request list shows null for the
            // first and an empty text for the second.
            if (query.hasQueryItem(QStringLiteral("refresh")))
                seen.refresh = query.queryItemValue(QStringLiteral("refresh"));
            m_requests << seen;
            if (!m_state->issuedTokens.contains(QString::fromUtf8(seen.apiKey)))
                return QHttpServerResponse(QJsonObject { { "error", "unknown token" } }, Status::Unauthorized);
            if (steamId.isEmpty())
                return refused(QStringLiteral("steam_id required"));
            const auto own = m_accounts.constFind(steamId);
            if (own == m_accounts.constEnd())
                return answerFor(standingMode(steamId));
            if (own->name != u"rechecking")
                return answerFor(own->name);
            // Only the exact text "1" asks for the re-check; an absent refresh differs from it as
            // well. With then set to "private", a plain request gets status 15 and one with
            // refresh=1 gets refresh_in_progress.
            if (seen.refresh != u"1")
                return answerFor(own->then.isEmpty() ? standingMode(steamId) : own->then);
            QJsonObject running { { "status", 0 }, { "result_type", "refresh_in_progress" },
                { "refresh_in_progress", true }, { "retryable", true } };
            if (own->refreshAfterSeconds)
                running.insert(QStringLiteral("refresh_after_seconds"), *own->refreshAfterSeconds);
            return QHttpServerResponse(running);
        });

    server.route(QStringLiteral("/control/public-check"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            const QJsonObject control = QJsonDocument::fromJson(request.body()).object();
            // A missing mode counts as "public", so a body that is empty or not a JSON object sets
            // everybody to "public".
            const QString mode = control.value(QStringLiteral("mode")).toString(QStringLiteral("public"));
            const QString steamId = control.value(QStringLiteral("steam_id")).toString();
            if (steamId.isEmpty()) {
                if (!knownMode(mode) || mode == u"rechecking")
                    return refused(QStringLiteral("unknown mode for everybody: ") + mode);
                setModeForEverybody(mode);
                return QHttpServerResponse(QJsonObject {});
            }
            if (mode == u"default") {
                clearAccountMode(steamId);
                return QHttpServerResponse(QJsonObject {});
            }
            Mode own { mode, control.value(QStringLiteral("then")).toString(), std::nullopt };
            // then may be empty, but not "rechecking": it goes straight to answerFor, which would
            // send status 1 for it.
            if (!knownMode(mode) || own.then == u"rechecking" || !(own.then.isEmpty() || knownMode(own.then)))
                return refused(QStringLiteral("unknown mode ") + mode + u' ' + own.then);
            // A number sent as text is ignored, and the reply then leaves refresh_after_seconds
            // out.
            if (control.value(QStringLiteral("refresh_after_seconds")).isDouble())
                own.refreshAfterSeconds = control.value(QStringLiteral("refresh_after_seconds")).toInt();
            // Replaces the whole Mode, so a then or a delay from an earlier control request does
            // not carry over.
            setAccountMode(steamId, std::move(own));
            return QHttpServerResponse(QJsonObject {});
        });

    server.route(QStringLiteral("/control/public-check/requests"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray list;
        for (const Request &request : m_requests)
            list.append(QJsonObject { { "steam_id", request.steamId },
                { "refresh", request.refresh ? QJsonValue(*request.refresh) : QJsonValue(QJsonValue::Null) },
                { "path", QString::fromLatin1(request.pathWithQuery) },
                { "api_key", QString::fromUtf8(request.apiKey) } });
        return QHttpServerResponse(QJsonObject { { "requests", list } });
    });
}

} // namespace quorvalis::test
