#include "support/fake_backend/lessons_role.h"

#include <QDateTime>
#include <QHttpServer>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

const QByteArray kReadyBody = R"({"status":"complete","hero_id":8,
"modules":{"lane_lessons":{"status":"complete","signed_urls":{"visual_html":"<signed>"}}},
"card":{"lesson_count":3,"danger_zones":1,"view_window":[90,540],
"moments":[{"time":"2:10","label":"Tower dive","danger":true},{"time":"4:45","label":"Good trade"}]}})";

} // namespace

LessonsRole::LessonsRole(std::shared_ptr<SignInHostState> tokens) : m_tokens(std::move(tokens))
{
    m_answers = {
        { kReadyMatch, { 200, kReadyBody } },
        { kGeneratingMatch,
            { 200, R"({"status":"generating","stage_label":"Reading the lane","stage_index":2,"stage_total":4})" } },
        { kGoneRequestableMatch, { 410, R"({"status":"requestable","message":"Ask for a new lesson.",
"requests":{"used":1,"limit":3,"period":"month"}})" } },
        { kGoneMatch, { 410, {} } },
        { kMissingMatch, { 404, R"({"detail":"no lesson"})" } },
        { kServerErrorMatch, { 500, R"({"detail":"lessons worker down"})" } },
        { kTextUsedMatch, { 410, R"({"status":"requestable","requests":{"used":"1","limit":3}})" } },
    };
}

QUrl LessonsRole::signedPageUrl(const QUrl &base, const QString &matchId, int expiresSeconds)
{
    QUrl url = base;
    url.setPath(QStringLiteral("/lessons/pages/") + matchId + QStringLiteral("/visual.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("X-Goog-Algorithm"), QStringLiteral("GOOG4-RSA-SHA256"));
    query.addQueryItem(QStringLiteral("X-Goog-Date"),
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    query.addQueryItem(QStringLiteral("X-Goog-Expires"), QString::number(expiresSeconds));
    query.addQueryItem(QStringLiteral("X-Goog-Signature"), QStringLiteral("5e1f0a9c") + matchId);
    url.setQuery(query);
    return url;
}

void LessonsRole::install(QHttpServer &server, const QDir &)
{
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/pga/<arg>/visualizations/lane_lessons"),
        QHttpServerRequest::Method::Get,
        [this](const QString &, const QString &matchId, const QHttpServerRequest &request) {
            m_requests << Request { request.url().path(QUrl::FullyEncoded).toLatin1(), request.value("X-API-Key") };
            if (!m_tokens->issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key"))))
                return QHttpServerResponse("application/json", R"({"detail":"invalid api key"})",
                    QHttpServerResponse::StatusCode::Unauthorized);
            const Answer answer = m_answers.value(matchId, Answer { 404, R"({"detail":"no lesson"})" });
            const auto status = QHttpServerResponse::StatusCode(answer.status);
            if (answer.body.isEmpty())
                return QHttpServerResponse(status);
            QUrl base = request.url();
            base.setPath(QString());
            base.setQuery(QString());
            QByteArray body = answer.body;
            body.replace("<signed>", signedPageUrl(base, matchId).toString(QUrl::FullyEncoded).toUtf8());
            return QHttpServerResponse("application/json", body, status);
        });
}

} // namespace quorvalis::test
