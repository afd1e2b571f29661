/*
 * Plays the lessons backend: says whether a match has a lesson, takes requests for one and serves
 * the signed pages. The availability route starts from the match's entry in `m_answers`, but an
 * entry in `m_generatingFetches` takes precedence and counts the match from generating to ready.
 * The request route moves a match between these states, through a 202 or through
 * `m_readyOnRequest`. A ready answer carries a freshly signed URL that leads to the page routes on
 * the same host. The handlers also log what they were asked, and the two hanging answers are kept
 * open in `m_held`.
 */
#include "support/fake_backend/lessons_role.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

// "<signed>" stays in the stored text and is filled in at each availability fetch, so every ready
// answer gets a link dated at that moment.
const QByteArray kReadyBody = R"({"status":"complete","hero_id":8,
"modules":{"lane_lessons":{"status":"complete","signed_urls":{"visual_html":"<signed>"}}},
"card":{"lesson_count":3,"danger_zones":1,"view_window":[90,540],
"moments":[{"time":"2:10","label":"Tower dive","danger":true},{"time":"4:45","label":"Good trade"}]}})";

// The lesson page; "<other>" becomes the same page on another loopback host.
const QByteArray kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Lane lesson</title>
<style>html,body{margin:0;background:#0b1018;color:#e6edf7;font:16px sans-serif}
a{display:block;padding:8px 16px;color:#6cf}</style></head>
<body><h1 id="title">Lane lesson</h1>
<a id="replay" href="REPLAY.HTML">Watch the full match</a>
<a id="highlights" href="highlights.html">Highlights</a>
<a id="other" href="<other>">Read more</a>
<a id="mail" href="mailto:coach@example.org">Mail the coach</a>
<a id="newWindow" href="REPLAY.HTML" target="_blank">Replay in a new window</a>
<img src="pixel.png" width="1" height="1" alt="">
<hang>
<script>
function report() { fetch("metrics.png?w=" + window.innerWidth + "&h=" + window.innerHeight, { cache: "no-store" }); }
console.warn("lesson page at " + location.href);
window.addEventListener("load", report);
window.addEventListener("resize", report);
</script></body></html>)";

// A 1 x 1 transparent PNG.
const QByteArray kPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

// The page as served for `matchId`, its "other" link on another loopback
// host than the one `request` came to.
QByteArray lessonPage(const QHttpServerRequest &request, bool hanging)
{
    // Built from the request's own URL, so the port and path stay the same and only the host
    // differs. The query is dropped, so the link carries no signature.
    QUrl other = request.url();
    other.setHost(QStringLiteral("localhost"));
    other.setQuery(QString());
    QByteArray page = kPage;
    page.replace("<other>", other.toString(QUrl::FullyEncoded).toUtf8());
    // The marker stands before the page's script, so the image survives when the hanging route
    // cuts the page at "<script>".
    page.replace("<hang>", hanging ? "<img src=\"never.png\" alt=\"\">" : "");
    return page;
}

} // namespace

// `tokens` must not be null: both lesson routes read it without a check.
LessonsRole::LessonsRole(std::shared_ptr<SignInHostState> tokens) : m_tokens(std::move(tokens))
{
    // The two forbidden matches and the hanging one are plain ready answers here; what sets them
    // apart happens in the page routes. The sample matches answer 404 until `addSampleLessons` is
    // called.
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
        { kHangingMatch, { 200, kReadyBody } },
        { kForbiddenMatch, { 200, kReadyBody } },
        { kForbiddenOnceMatch, { 200, kReadyBody } },
    };
}

QUrl LessonsRole::signedPageUrl(const QUrl &base, const QString &matchId, int expiresSeconds)
{
    QUrl url = base;
    // Replaces any path `base` had, and `setQuery` below does the same with its query.
    url.setPath(QStringLiteral("/lessons/pages/") + matchId + QStringLiteral("/visual.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("X-Goog-Algorithm"), QStringLiteral("GOOG4-RSA-SHA256"));
    query.addQueryItem(QStringLiteral("X-Goog-Date"),
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    query.addQueryItem(QStringLiteral("X-Goog-Expires"), QString::number(expiresSeconds));
    // Fixed text followed by the match id, not computed from the URL. The page route looks only
    // for the presence of this item.
    query.addQueryItem(QStringLiteral("X-Goog-Signature"), QStringLiteral("5e1f0a9c") + matchId);
    url.setQuery(query);
    return url;
}

// Matches left without a request answer fall back to the route's 202, which starts a generation
// even for a match that was ready.
void LessonsRole::addSampleLessons()
{
    setAvailability(kSampleReadyMatch, { 200, kReadyBody });
    // The 200 keeps a ready match ready: the default 202 would send it back to generating.
    setRequestAnswer(kSampleReadyMatch, { 200, R"({"status":"ready"})" });
    setAvailability(kSampleRequestableMatch,
        { 200, R"({"status":"requestable","requests":{"used":1,"limit":3,"period":"month"}})" });
    setRequestAnswer(kSampleRequestableMatch,
        { 202, R"({"status":"generating","requests":{"used":2,"limit":3,"period":"month"}})" });
    // Zero fetches is the state a 202 leaves behind, so the match generates without having been
    // requested. It has no count of its own, so it follows the general `m_readyAfter`.
    m_generatingFetches.insert(kSampleGeneratingMatch, 0);
    setRequestAnswer(kSampleGeneratingMatch, { 202, R"({"status":"generating"})" });
    setAvailability(
        kSampleExpiredMatch, { 410, R"({"status":"expired","message":"This match is too old for a lesson."})" });
    setRequestAnswer(kSampleExpiredMatch, { 410, {} });

    // `replace` changes the array it is called on, so each use below fills in "%1" on its own
    // copy.
    const QByteArray requestable = R"({"status":"requestable","requests":{"used":%1,"limit":3}})";
    for (const QString &match : { kSampleCarryRequestableMatch, kSampleSessionCarryMatch }) {
        setAvailability(match, { 200, QByteArray(requestable).replace("%1", "0") });
        setRequestAnswer(match, { 202, R"({"status":"generating","requests":{"used":1,"limit":3}})" });
        setReadyAfterPolls(match, kSampleStages);
    }
    // No request answer is set, so requesting this match gets the default 202 and starts its
    // stages again from 1.
    m_generatingFetches.insert(kSampleCarryGeneratingMatch, 0);
    setReadyAfterPolls(kSampleCarryGeneratingMatch, kSampleStages);
    setAvailability(kSampleCarryExpiredMatch,
        { 410, R"({"status":"expired","message":"This match's replay is older than 90 days."})" });
    setAvailability(kSampleCarryLimitMatch, { 200, QByteArray(requestable).replace("%1", "3") });
    setRequestAnswer(kSampleCarryLimitMatch, { 429, R"({"requests":{"used":3,"limit":3}})" });
    setAvailability(kSampleCarryReadyMatch, { 200, kReadyBody });
    setAvailability(kSampleCarryReadyAtOnceMatch, { 200, QByteArray(requestable).replace("%1", "1") });
    setRequestAnswer(kSampleCarryReadyAtOnceMatch, { 200, R"({"status":"ready"})" });
    // The request answer has to be something other than 202 for this to show, since a generating
    // entry would hide the ready answer stored in `m_answers`.
    m_readyOnRequest.insert(kSampleCarryReadyAtOnceMatch);
    const QList<std::pair<QString, int>> refusals = { { kSampleCarryForbiddenMatch, 403 },
        { kSampleCarryNotCarryMatch, 409 }, { kSampleCarryGoneMatch, 410 }, { kSampleCarryServerErrorMatch, 500 } };
    // A refusal changes no state, so these matches still answer requestable, 1 of 3 used, after
    // the refused request.
    for (const auto &[match, status] : refusals) {
        setAvailability(match, { 200, QByteArray(requestable).replace("%1", "1") });
        setRequestAnswer(match, { status, {} });
    }
}

// `stage` counts from 1. A match with its own count also gets its own labels: stage 2 of 5 reads
// "Tracing routes". Other matches show one fixed label and the general count as their total.
QByteArray LessonsRole::generatingBody(const QString &matchId, int stage) const
{
    static const QStringList kStages = { QStringLiteral("Reading your replay"), QStringLiteral("Tracing routes"),
        QStringLiteral("Marking danger zones"), QStringLiteral("Writing lessons"), QStringLiteral("Drawing the map") };
    const int total = m_readyAfterFor.value(matchId, m_readyAfter);
    // A count above the five labels repeats the last one, so stage 6 of 7 still reads "Drawing the
    // map".
    const QString label = m_readyAfterFor.contains(matchId) ? kStages.value(stage - 1, kStages.last())
                                                            : QStringLiteral("Reviewing the lane");
    // The label goes in first, and the later `arg` calls would also fill a "%2" inside it, so the
    // labels must contain no such markers.
    return QStringLiteral(R"({"status":"generating","stage_label":"%1","stage_index":%2,"stage_total":%3})")
        .arg(label)
        .arg(stage)
        .arg(total)
        .toUtf8();
}

// Both lesson routes write to `m_requests`; the method tells them apart. Requests refused with 401
// are included.
QList<LessonsRole::Request> LessonsRole::lessonRequests() const
{
    QList<Request> posts;
    for (const Request &request : m_requests) {
        if (request.method == "POST")
            posts << request;
    }
    return posts;
}

void LessonsRole::install(QHttpServer &server, const QDir &)
{
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/pga/<arg>/visualizations/lane_lessons"),
        QHttpServerRequest::Method::Get,
        [this](const QString &, const QString &matchId, const QHttpServerRequest &request) {
            // Gives only the path and key; the method stays at its default "GET", which
            // `lessonRequests` relies on.
            m_requests << Request { request.url().path(QUrl::FullyEncoded).toLatin1(), request.value("X-API-Key") };
            m_order << QStringLiteral("availability ") + matchId;
            if (!m_tokens->issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key"))))
                return QHttpServerResponse("application/json", R"({"detail":"invalid api key"})",
                    QHttpServerResponse::StatusCode::Unauthorized);
            Answer answer = m_answers.value(matchId, Answer { 404, R"({"detail":"no lesson"})" });
            // Overrides whatever `m_answers` holds for the match, so a requestable match need not
            // be rewritten once its request is accepted.
            if (const auto requested = m_generatingFetches.find(matchId); requested != m_generatingFetches.end()) {
                // With the default of 2, the first fetch raises 0 to 1 and answers stage 1 of 2,
                // the second answers stage 2 of 2, and the third finds 2 < 2 false and is ready.
                // The count then stands still, so the match stays ready until another 202 resets
                // it. The limit is read at each fetch, so changing it affects a generation already
                // running.
                if (*requested < m_readyAfterFor.value(matchId, m_readyAfter)) {
                    *requested += 1;
                    answer = { 200, generatingBody(matchId, *requested) };
                } else {
                    answer = { 200, kReadyBody };
                }
            }
            const auto status = QHttpServerResponse::StatusCode(answer.status);
            if (answer.body.isEmpty())
                return QHttpServerResponse(status);
            // Keeps the scheme, host and port the client used, so the signed link comes back to
            // this server.
            QUrl base = request.url();
            base.setPath(QString());
            base.setQuery(QString());
            // A copy, so the stored answer keeps its "<signed>" for the next fetch.
            QByteArray body = answer.body;
            body.replace("<signed>", signedPageUrl(base, matchId).toString(QUrl::FullyEncoded).toUtf8());
            return QHttpServerResponse("application/json", body, status);
        });
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/pga/<arg>/lessons/request"),
        QHttpServerRequest::Method::Post,
        [this](const QString &, const QString &matchId, const QHttpServerRequest &request) {
            m_requests << Request { request.url().path(QUrl::FullyEncoded).toLatin1(), request.value("X-API-Key"),
                "POST", request.body() };
            m_order << QStringLiteral("request ") + matchId;
            if (!m_tokens->issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key"))))
                return QHttpServerResponse("application/json", R"({"detail":"invalid api key"})",
                    QHttpServerResponse::StatusCode::Unauthorized);
            const Answer answer = m_requestAnswers.value(matchId, Answer { 202, {} });
            // Inserting replaces an earlier count, so a second accepted request starts the
            // generation over.
            if (answer.status == 202)
                m_generatingFetches.insert(matchId, 0);
            // The answer sent now still comes from `m_requestAnswers`; the availability route
            // shows the change from its next fetch.
            if (m_readyOnRequest.contains(matchId))
                m_answers.insert(matchId, { 200, kReadyBody });
            const auto status = QHttpServerResponse::StatusCode(answer.status);
            if (answer.body.isEmpty())
                return QHttpServerResponse(status);
            return QHttpServerResponse("application/json", answer.body, status);
        });

    // Registered first, so it wins over the page route below.
    server.route(QStringLiteral("/lessons/pages/<arg>/never.png"), QHttpServerRequest::Method::Get,
        [this](const QString &matchId, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            m_pageRequests[matchId] << QStringLiteral("never.png?")
                    + QUrlQuery(request.url()).toString(QUrl::FullyEncoded);
            // Nothing is written to the responder, and keeping it here holds the request open. It
            // can only be moved, hence the shared pointer made around it.
            m_held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
        });
    // The hanging page: its document stops short of the length it announced
    // (and of its closing tags), and its image never comes.
    server.route(QStringLiteral("/lessons/pages/") + kHangingMatch + QStringLiteral("/visual.html"),
        QHttpServerRequest::Method::Get, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            m_pageRequests[kHangingMatch]
                << QStringLiteral("visual.html?") + QUrlQuery(request.url()).toString(QUrl::FullyEncoded);
            QByteArray page = lessonPage(request, true);
            // Cutting before the script also means this page never asks for "metrics.png".
            page.truncate(page.indexOf("<script>"));
            auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
            held->writeStatusLine();
            held->writeHeader("Content-Type", "text/html");
            // Announces 4096 bytes more than are sent: a cut page of 1000 bytes claims 5096, so
            // the client goes on waiting for the rest.
            held->writeHeader("Content-Length", QByteArray::number(page.size() + 4096));
            held->writeBody(page);
            m_held.push_back(std::move(held));
        });
    server.route(QStringLiteral("/lessons/pages/<arg>/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &matchId, const QString &file, const QHttpServerRequest &request) {
            const QUrlQuery query(request.url());
            QStringList &log = m_pageRequests[matchId];
            // Logged before any answer is chosen, because the `pageLoads` count below has to
            // include the current request.
            log << file + u'?' + query.toString(QUrl::FullyEncoded);
            m_order << QStringLiteral("page ") + matchId + u'/' + file;
            // Comes before the signature check: the page names its images by relative links, which
            // do not carry over the signed query. They load for the forbidden matches as well.
            if (file == u"pixel.png" || file == u"metrics.png")
                return QHttpServerResponse("image/png", kPixel);
            // Counts this match's requests for "visual.html" only, by the start of each log entry.
            // The current one is included, so the first load counts 1: `kForbiddenOnceMatch` is
            // refused then and served when the count reaches 2.
            const qsizetype pageLoads = log.filter(QRegularExpression(QStringLiteral("^visual\\.html\\?"))).size();
            const bool refused = !query.hasQueryItem(QStringLiteral("X-Goog-Signature")) || matchId == kForbiddenMatch
                || (matchId == kForbiddenOnceMatch && pageLoads == 1);
            if (refused)
                return QHttpServerResponse("text/html",
                    QByteArray("<!doctype html><html><body><h1>Access denied</h1>"
                               "<p>The signed link was refused.</p></body></html>"),
                    QHttpServerResponse::StatusCode::Forbidden);
            // Only signed requests get this far, so following the page's unsigned "REPLAY.HTML"
            // link ends in 403 above, while a signed request for that file gets 404. The name is
            // compared with case.
            if (file != u"visual.html")
                return QHttpServerResponse("text/html", QByteArray("<!doctype html><p>not here</p>"),
                    QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse("text/html", lessonPage(request, false));
        });
}

} // namespace quorvalis::test
