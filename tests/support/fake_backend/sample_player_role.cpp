/*
 * Serves one player's statistics from fixtures read at install time, or whatever a test has
 * scripted in their place. A request goes through serve, which records it, checks its key against
 * the tokens in the shared sign-in state, takes the route's next scripted answer and turns it into
 * a status and a body. The control routes fill those scripts and read the record back. Fixture
 * data is copied before it is changed, so one answer leaves no trace in the next.
 */
#include "support/fake_backend/sample_player_role.h"

#include "support/fake_backend/route_helpers.h"

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <initializer_list>

namespace quorvalis::test {

// Off unless enabled (the fake backend program enables it for its log).
Q_LOGGING_CATEGORY(lcSamplePlayer, "quorvalis.fake.player", QtWarningMsg)

namespace {

using Status = QHttpServerResponse::StatusCode;

// Opening and closing brackets together come to about 1.2 kB, so the body tests a reader's depth
// and not its size limit.
constexpr int kDeepLevels = 600;

// Missing, non-numeric, negative and overflowing values give `fallback`; larger ones are cut to
// `most`. With 20 and 100, "500" gives 100, "-3" gives 20 and "0" stays 0.
int queryInt(const QHttpServerRequest &request, const char *key, int fallback, int most)
{
    bool ok = false;
    const int value = QUrlQuery(request.url()).queryItemValue(QString::fromLatin1(key)).toInt(&ok);
    return ok && value >= 0 ? qMin(value, most) : fallback;
}

QByteArray errorBody(const char *detail)
{
    return QJsonDocument(QJsonObject { { "detail", QString::fromLatin1(detail) } }).toJson(QJsonDocument::Compact);
}

// Nested under the route's main list, where a reader without a depth cap
// would follow it all the way down.
QByteArray deepBody(SamplePlayerRole::Route route)
{
    const QByteArray key = route == SamplePlayerRole::Route::profile ? "match_trends"
        : route == SamplePlayerRole::Route::history                  ? "matches"
                                                                     : "roles";
    // Written by hand as text: the brackets balance, so the result is valid JSON and only its
    // nesting is unusual.
    return "{\"" + key + "\":" + QByteArray(kDeepLevels, '[') + QByteArray(kDeepLevels, ']') + '}';
}

// The photo lives on this host, wherever it listens.
void putPhotoOnThisHost(QJsonObject &profile, const QHttpServerRequest &request)
{
    // An absent photo reads as an empty string and so is left alone, as is one that is already a
    // full URL; only a path from the root is rewritten.
    const QString photo = profile.value(QStringLiteral("player_photo")).toString();
    if (!photo.startsWith(u'/'))
        return;
    QUrl base = request.url();
    base.setPath(QString());
    base.setQuery(QString());
    profile.insert(QStringLiteral("player_photo"), base.resolved(QUrl(photo)).toString(QUrl::FullyEncoded));
}

// Qt's JSON writer drops the sign of a zero: this text stands for it until
// the bytes are written.
constexpr QLatin1String kNegativeZero("hostile:-0");

// The extremes a number of the profile takes in turn.
QJsonValue extreme(qsizetype turn)
{
    // Callers pass a running count, so neighbouring fields get different extremes and the cycle
    // restarts after three.
    switch (turn % 3) {
    case 0:
        return 1e300;
    case 1:
        return -1e300;
    default:
        return kNegativeZero;
    }
}

QString longText(QChar first)
{
    // The leading character counts towards the length: one letter and 99999 nines make 100000.
    return first + QString(SamplePlayerRole::kHostileTextLength - 1, u'9');
}

// `turn` sets where the cycle starts. From 1, three keys get -1e300, negative zero and 1e300, so
// callers shift it to let the same key meet each extreme in different objects.
void putExtremes(QJsonObject &object, std::initializer_list<const char *> keys, qsizetype turn)
{
    for (const char *key : keys)
        object.insert(QLatin1String(key), extreme(turn++));
}

} // namespace

std::optional<SamplePlayerRole::Answer> SamplePlayerRole::Answer::named(const QString &name)
{
    if (name == u"200" || name == u"normal")
        return Answer {};
    if (name == u"null")
        return Answer { Kind::null };
    if (name == u"malformed")
        return Answer { Kind::malformed };
    if (name == u"deep")
        return Answer { Kind::deep };
    if (name == u"hostile")
        return Answer { Kind::hostile };
    if (name == u"hang")
        return Answer { Kind::hang };
    // Only error statuses can be scripted by number. "503" is taken, while "302", "600" and
    // unknown words fall through to no answer, which the control route reports as a bad request.
    bool ok = false;
    const int status = name.toInt(&ok);
    if (ok && status >= 400 && status <= 599)
        return Answer { Kind::status, status };
    return std::nullopt;
}

SamplePlayerRole::SamplePlayerRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state))
{ }

SamplePlayerRole::~SamplePlayerRole() = default;

QString SamplePlayerRole::routeName(Route route)
{
    switch (route) {
    case Route::profile:
        return QStringLiteral("profile");
    case Route::history:
        return QStringLiteral("history");
    case Route::miniGoals:
        return QStringLiteral("minigoals");
    }
    return {};
}

// Works on a copy of `sample`. Nested objects come out of QJsonObject by value, so each is changed
// on its own and must be inserted again, or its extremes would be lost.
QByteArray SamplePlayerRole::hostileProfile(const QJsonObject &sample)
{
    QJsonObject profile = sample;
    profile.insert(QStringLiteral("player_name"), longText(u'S'));

    QJsonObject metrics = profile.value(QStringLiteral("quorvalis_metrics")).toObject();
    putExtremes(metrics, { "avg_quorvalis_score", "last_quorvalis_score", "quorvalis_improvement_percentage" }, 0);
    profile.insert(QStringLiteral("quorvalis_metrics"), metrics);

    QJsonObject overview = profile.value(QStringLiteral("overview_summary")).toObject();
    // A winning streak, so that its colour rule is met too.
    overview.insert(QStringLiteral("current_streak"), longText(u'W'));
    putExtremes(overview, { "win_rate_percentage", "total_wins", "total_losses", "total_matches_analyzed" }, 0);
    profile.insert(QStringLiteral("overview_summary"), overview);

    QJsonObject factions = profile.value(QStringLiteral("faction_winrates")).toObject();
    qsizetype turn = 0;
    for (const char *side : { "radiant", "dire" }) {
        QJsonObject stats = factions.value(QLatin1String(side)).toObject();
        // The second side starts one step further on: "win_rate_percentage" is 1e300 for radiant
        // and -1e300 for dire.
        putExtremes(stats, { "win_rate_percentage", "games", "wins" }, turn++);
        factions.insert(QLatin1String(side), stats);
    }
    profile.insert(QStringLiteral("faction_winrates"), factions);

    QJsonArray heroes;
    for (const QJsonValue &value : profile.value(QStringLiteral("most_played_heroes")).toArray()) {
        QJsonObject hero = value.toObject();
        hero.insert(QStringLiteral("hero"), longText(u'H'));
        hero.insert(QStringLiteral("kda"), longText(u'9'));
        // The array's size before the append is this hero's index, so the first hero's "win_rate"
        // is 1e300, the second's -1e300 and the third's negative zero.
        putExtremes(hero,
            { "win_rate", "avg_net_worth", "avg_gpm", "avg_xpm", "avg_quorvalis_score", "games_played", "avg_k" },
            heroes.size());
        heroes.append(hero);
    }
    profile.insert(QStringLiteral("most_played_heroes"), heroes);

    // The sample's trend over and over, newest first as ever.
    const QJsonArray sampleTrends = profile.value(QStringLiteral("match_trends")).toArray();
    QJsonArray trends;
    // The emptiness test also guards the remainder below against division by zero; a sample
    // without trends gives an empty list.
    for (qsizetype i = 0; i < kHostileTrends && !sampleTrends.isEmpty(); ++i) {
        QJsonObject trend = sampleTrends.at(i % sampleTrends.size()).toObject();
        // Ids count down from 9000000000, which keeps repeated sample entries distinct and in
        // newest-first order.
        trend.insert(QStringLiteral("match_id"), QString::number(9000000000 - i));
        // Indexes 3, 7, 11 and so on, a quarter of the list, lose the id just set along with their
        // other listed values. The keys stay present with null, which a reader may treat
        // differently from absent ones.
        if (i % 4 == 3) {
            for (const char *key :
                { "match_id", "quorvalis_score", "gpm", "xpm", "start_time", "hero_id", "result", "coached" })
                trend.insert(QLatin1String(key), QJsonValue::Null);
        } else {
            putExtremes(trend, { "quorvalis_score", "gpm", "xpm" }, i);
        }
        trends.append(trend);
    }
    profile.insert(QStringLiteral("match_trends"), trends);
    // The marker can only be swapped once the document is bytes. Its quotes are replaced with it,
    // so the reader finds the number -0.0 and not a string.
    return QJsonDocument(profile)
        .toJson(QJsonDocument::Compact)
        .replace("\"" + QByteArray(kNegativeZero.data(), kNegativeZero.size()) + '"', "-0.0");
}

// Replaces the route's whole script, including answers not yet used; an empty list therefore
// restores the normal answer. The enum value is the array index, so a new Route needs a larger
// `m_scripts`.
void SamplePlayerRole::setAnswers(Route route, QList<Answer> answers, bool repeatLast)
{
    m_scripts[size_t(route)] = Script { std::move(answers), repeatLast };
}

SamplePlayerRole::Answer SamplePlayerRole::nextAnswer(Route route)
{
    Script &script = m_scripts[size_t(route)];
    if (script.answers.isEmpty())
        return {};
    // The final answer is read without being taken, so the list never runs empty. A script of 500
    // then null gives 500, null, null and so on; without `repeatLast` the third request would get
    // the normal answer.
    if (script.repeatLast && script.answers.size() == 1)
        return script.answers.constFirst();
    return script.answers.takeFirst();
}

// Builds the unscripted answer and reports its status through `status`. The malformed and hostile
// answers start from it too, so another player's id still gives 404 there.
QByteArray SamplePlayerRole::normalBody(
    Route route, const QString &steamId, const QHttpServerRequest &request, int &status) const
{
    if (steamId != m_state->steamId) {
        status = 404;
        return errorBody("PLAYER_NOT_FOUND");
    }
    status = 200;
    QJsonObject answer;
    switch (route) {
    case Route::profile: {
        answer = m_profile;
        const int limit = queryInt(request, "match_limit", 20, 100);
        QJsonArray trends = m_profile.value(QStringLiteral("match_trends")).toArray();
        // Cut from the end, which keeps the newest matches, as the fixture lists them newest
        // first. A limit of 0 leaves an empty list.
        while (trends.size() > limit)
            trends.removeLast();
        answer.insert(QStringLiteral("match_trends"), trends);
        putPhotoOnThisHost(answer, request);
        break;
    }
    case Route::history: {
        const QJsonArray all = m_history.value(QStringLiteral("matches")).toArray();
        const int limit = queryInt(request, "limit", 20, 100);
        // Capped at the number of matches, so an offset past the end gives an empty page and not
        // an error.
        const int offset = queryInt(request, "offset", 0, int(all.size()));
        QJsonArray page;
        for (int i = offset; i < all.size() && page.size() < limit; ++i)
            page.append(all.at(i));
        answer = m_history;
        answer.insert(QStringLiteral("matches"), page);
        // Overwrites any pagination in the fixture with the values really used, after capping. For
        // 45 matches and a limit of 20, offset 20 ends at 40 and has more; offset 40 holds 5, ends
        // at 45 and has none.
        answer.insert(QStringLiteral("pagination"),
            QJsonObject { { "has_more", offset + page.size() < all.size() }, { "limit", limit }, { "offset", offset },
                { "total", all.size() } });
        break;
    }
    case Route::miniGoals:
        answer = m_miniGoals;
        break;
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void SamplePlayerRole::serve(
    Route route, const QString &steamId, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const Request seen { route, requestPathWithQuery(request), request.value("X-API-Key") };
    // Recorded before the key is checked, so a test can also see requests that were refused.
    m_requests << seen;
    qCInfo(lcSamplePlayer).noquote() << "GET" << QString::fromLatin1(seen.pathWithQuery);
    if (!m_state->issuedTokens.contains(QString::fromUtf8(seen.apiKey))) {
        responder.write(errorBody("invalid api key"), "application/json", Status::Unauthorized);
        return;
    }
    // Taken only after the key check: a request refused with 401 does not use up a scripted
    // answer. One for another player's id does.
    const Answer answer = nextAnswer(route);
    int status = 200;
    QByteArray body;
    switch (answer.kind) {
    case Answer::Kind::normal:
        body = normalBody(route, steamId, request, status);
        break;
    case Answer::Kind::status:
        status = answer.status;
        body = errorBody("scripted failure");
        break;
    case Answer::Kind::null:
        body = "null";
        break;
    case Answer::Kind::malformed:
        body = normalBody(route, steamId, request, status);
        // Half of a JSON object lacks its closing brace, so parsing must fail while the status and
        // content type still look normal.
        body.truncate(body.size() / 2);
        break;
    case Answer::Kind::deep:
        body = deepBody(route);
        break;
    case Answer::Kind::hostile:
        body = normalBody(route, steamId, request, status);
        // The normal body is built here just for its status: a 404 keeps its error text, and a 200
        // is replaced by extremes made from the full profile, not the one cut to the limit.
        if (status == 200) {
            QJsonObject sample = m_profile;
            putPhotoOnThisHost(sample, request);
            body = hostileProfile(sample);
        }
        break;
    // Moving the responder into `m_held` keeps it alive after this call. The return matters, since
    // the write below would use a responder that has been moved away.
    case Answer::Kind::hang:
        // Never written: the client's own time limit ends the exchange.
        m_held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
        return;
    }
    responder.write(body, "application/json", Status(status));
}

// Fixtures are read once, here; a missing or unreadable one becomes an empty object and the routes
// still answer. The handlers capture `this`, so the role must live as long as the server can call
// them.
void SamplePlayerRole::install(QHttpServer &server, const QDir &fixtures)
{
    const QDir folder(fixtures.filePath(QStringLiteral("sample_backend")));
    m_profile = readFixtureObject(folder, QStringLiteral("profile.json"));
    m_history = readFixtureObject(folder, QStringLiteral("history.json"));
    m_miniGoals = readFixtureObject(folder, QStringLiteral("minigoals.json"));

    // Binds a route to the shared handler, so the three paths differ only in the Route passed to
    // serve.
    const auto routeFor = [this](Route route) {
        return [this, route](const QString &steamId, const QHttpServerRequest &request,
                   QHttpServerResponder &&responder) { serve(route, steamId, request, std::move(responder)); };
    };
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/history"), QHttpServerRequest::Method::Get,
        routeFor(Route::history));
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/minigoals"), QHttpServerRequest::Method::Get,
        routeFor(Route::miniGoals));
    server.route(
        QStringLiteral("/stats-api-dev/player/<arg>"), QHttpServerRequest::Method::Get, routeFor(Route::profile));

    server.route(
        QStringLiteral("/control/player"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
            const QJsonObject control = QJsonDocument::fromJson(request.body()).object();
            const QString routeText = control.value(QStringLiteral("route")).toString();
            std::optional<Route> route;
            // Matches against routeName, so the control route and the request list use the same
            // spelling.
            for (Route known : { Route::profile, Route::history, Route::miniGoals }) {
                if (routeName(known) == routeText)
                    route = known;
            }
            if (!route)
                return QHttpServerResponse(
                    QJsonObject { { "error", "unknown route " + routeText } }, Status::BadRequest);
            QList<Answer> answers;
            // The whole list is checked before setAnswers is called, so one bad entry gives 400
            // and leaves the old script in place. Entries that are neither text nor number read as
            // an empty string, which is refused.
            for (const QJsonValue &value : control.value(QStringLiteral("answers")).toArray()) {
                // A number is a status too.
                const QString text = value.isDouble() ? QString::number(value.toInt()) : value.toString();
                const std::optional<Answer> answer = Answer::named(text);
                if (!answer || (answer->kind == Answer::Kind::hostile && *route != Route::profile))
                    return QHttpServerResponse(
                        QJsonObject { { "error", "unknown answer " + text } }, Status::BadRequest);
                answers << *answer;
            }
            // Leaving out "answers" gives an empty list and so clears the script; leaving out
            // "repeat_last" means false.
            setAnswers(*route, std::move(answers), control.value(QStringLiteral("repeat_last")).toBool());
            return QHttpServerResponse(QJsonObject {});
        });
    server.route(QStringLiteral("/control/player/requests"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray list;
        for (const Request &request : m_requests)
            list.append(QJsonObject { { "route", routeName(request.route) },
                { "path", QString::fromLatin1(request.pathWithQuery) },
                { "api_key", QString::fromUtf8(request.apiKey) } });
        return QHttpServerResponse(QJsonObject { { "requests", list } });
    });

    // Ingest stubs: analytics capture and error-report envelopes.
    server.route(QStringLiteral("/capture/"), QHttpServerRequest::Method::Post, [] {
        return QHttpServerResponse(QJsonObject { { "status", 1 } });
    });
    server.route(QStringLiteral("/api/<arg>/envelope/"), QHttpServerRequest::Method::Post,
        [](const QString &) { return QHttpServerResponse(QJsonObject {}); });
}

} // namespace quorvalis::test
