/*
 * Imitates a backend that keeps callout rules in memory, one set for each API token. A single
 * handler serves every route: it logs the request, takes the next scripted answer if there is one,
 * checks the token against the shared sign-in state, applies the change to a copy of the token's
 * rules and stores that copy only on status 200. A scripted status ends the request before the
 * token check and leaves the rules alone, while a scripted entry with status 0 adds just its delay
 * to the normal handling.
 */
#include "support/fake_backend/callouts_role.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <utility>

namespace quorvalis::test {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A delayed answer holds only its own connection; the timer goes with the
// role, so no answer is written after the fake is gone.
void answer(QObject *context, std::shared_ptr<QHttpServerResponder> responder, int delayMs, QByteArray body, int status)
{
    // Owns the body and shares the responder, as it may run long after the request handler has
    // returned.
    const auto write = [responder, body, status] {
        responder->write(body, "application/json", static_cast<QHttpServerResponder::StatusCode>(status));
    };
    if (delayMs <= 0)
        write();
    else
        QTimer::singleShot(delayMs, context, write);
}

// Sets found to true but never to false, so the caller has to start it at false. The order of the
// remaining entries is kept.
QJsonArray withoutId(const QJsonArray &list, const QString &id, bool *found)
{
    QJsonArray kept;
    for (const QJsonValue &entry : list) {
        if (entry.toObject().value(QLatin1String("id")).toString() == id)
            *found = true;
        else
            kept.append(entry);
    }
    return kept;
}

// Maps any index to the same parameter type, so that a pack of N indices expands to N string
// parameters.
template<std::size_t>
using ArgText = const QString &;

// The router needs a handler with as many parameters as the rule has placeholders. Two indices
// give "/callouts/rules/<arg>/<arg>" and a lambda with two strings, left unnamed because the
// handler reads the raw path.
template<typename Handler, std::size_t... I>
void routeWithArgs(QHttpServer &server, const Handler &handle, std::index_sequence<I...>)
{
    QString rule = QStringLiteral("/callouts/rules");
    for (std::size_t i = 0; i < sizeof...(I); ++i)
        rule += QStringLiteral("/<arg>");
    server.route(rule, [handle](ArgText<I>..., const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::make_shared<QHttpServerResponder>(std::move(responder)));
    });
}

} // namespace

// The token state is shared and not copied, so a token issued after construction is accepted too.
// It must not be null, since the handler dereferences it.
CalloutsRole::CalloutsRole(std::shared_ptr<SignInHostState> tokens)
    : m_tokens(std::move(tokens)), m_catalog(defaultCatalog()), m_factCatalog(defaultFactCatalog())
{ }

QJsonObject CalloutsRole::defaultCatalog()
{
    const auto rule = [](const char *id, const char *role, const char *text, int at) {
        return QJsonObject { { "id", id }, { "role", role }, { "text", text },
            { "trigger", QJsonObject { { "type", "time" }, { "at_time_seconds", at } } }, { "time_editable", true },
            { "enabled_editable", true }, { "text_editable", true } };
    };
    return { { "version", "backend-1" },
        { "rules",
            QJsonArray { rule("stack_camps", "all", "Stack the camps", 53),
                rule("rune_bounty", "all", "Bounty runes", 0),
                rule("ward_refresh", "support", "Refresh your wards", 360) } } };
}

QJsonObject CalloutsRole::defaultFactCatalog()
{
    return { { "version", "backend-1" },
        { "facts", QJsonArray { QJsonObject { { "key", "hero.health_pct" }, { "label", "Health %" } } } } };
}

void CalloutsRole::setCatalog(QJsonObject catalog, QJsonObject factCatalog)
{
    m_catalog = std::move(catalog);
    m_factCatalog = std::move(factCatalog);
}

bool CalloutsRole::useSample(const QDir &fixtures)
{
    constexpr qint64 kMaxSampleBytes = 1024 * 1024;
    QFile file(fixtures.filePath(QStringLiteral("sample_backend/callouts.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSampleBytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxSampleBytes));
    const QJsonObject sample = document.object();
    // Nothing is changed until both objects are known to be there, and a file that does not parse
    // fails here as well. A missing "fact_catalog" is not checked and replaces the current one
    // with an empty object.
    if (!sample.value(QLatin1String("catalog")).isObject() || !sample.value(QLatin1String("user_rules")).isObject())
        return false;
    setCatalog(sample.value(QLatin1String("catalog")).toObject(), sample.value(QLatin1String("fact_catalog")).toObject());
    m_startingRules = sample.value(QLatin1String("user_rules")).toObject();
    return true;
}

void CalloutsRole::script(std::initializer_list<Answer> answers)
{
    // Appended, so several calls queue up; each request takes one entry from the front, whatever
    // its path.
    for (const Answer &answer : answers)
        m_script.push_back(answer);
}

QJsonObject CalloutsRole::userRules(const QString &token) const
{
    // A token with nothing stored gets the starting rules. Missing sections are filled with empty
    // containers, so the handler and the client find all three; this works on a copy and stores
    // nothing.
    QJsonObject rules = m_rules.value(token, m_startingRules);
    for (const char *key : { "builtin_overrides" })
        if (!rules.contains(QLatin1String(key)))
            rules.insert(QLatin1String(key), QJsonObject());
    for (const char *key : { "conditional_prompts", "custom_prompts" })
        if (!rules.contains(QLatin1String(key)))
            rules.insert(QLatin1String(key), QJsonArray());
    return rules;
}

void CalloutsRole::install(QHttpServer &server, const QDir &)
{
    const auto handle = [this](const QHttpServerRequest &request, std::shared_ptr<QHttpServerResponder> responder) {
        const auto later = [this, responder](int delayMs, QByteArray body, int status) {
            answer(&m_context, responder, delayMs, std::move(body), status);
        };
        Request seen;
        // The routes are registered without a method, so other methods arrive too and, unless
        // scripted, end in 401 or 404.
        seen.method = request.method() == QHttpServerRequest::Method::Get ? "GET"
            : request.method() == QHttpServerRequest::Method::Put         ? "PUT"
            : request.method() == QHttpServerRequest::Method::Post        ? "POST"
            : request.method() == QHttpServerRequest::Method::Delete      ? "DELETE"
                                                                          : "OTHER";
        seen.rawPath = request.url().path(QUrl::FullyEncoded).toLatin1();
        for (const auto &header : request.headers()) {
            // Lower-cased for lookup, where a repeated name keeps its last value; headerOrder
            // keeps each name as it was sent.
            seen.headers.insert(header.first.toLower(), header.second);
            seen.headerOrder << header.first;
        }
        seen.body = request.body();
        m_requests << seen;

        Answer scripted;
        if (!m_script.empty()) {
            scripted = m_script.front();
            m_script.pop_front();
        }
        if (scripted.status != 0) {
            // An explicit body wins, then a message, then the fixed text: the message "busy" gives
            // {"message":"busy"}.
            const QByteArray body = !scripted.body.isEmpty() ? scripted.body
                : scripted.message.isEmpty()                 ? QByteArray(R"({"detail":"scripted"})")
                                                             : compact({ { "message", scripted.message } });
            later(scripted.delayMs, body, scripted.status);
            return;
        }
        const QString token = QString::fromUtf8(seen.headers.value("x-api-key"));
        if (!m_tokens->issuedTokens.contains(token)) {
            later(scripted.delayMs, R"({"detail":"invalid api key"})", 401);
            return;
        }

        // The segments after "/callouts/rules", each decoded once.
        QStringList segments = QString::fromLatin1(seen.rawPath).split(u'/', Qt::SkipEmptyParts);
        // Drops "callouts" and "rules". Splitting came before decoding, so
        // "/callouts/rules/custom/a%2Fb" leaves "custom" and "a/b", two segments and not three.
        segments = segments.mid(2);
        for (QString &segment : segments)
            segment = QUrl::fromPercentEncoding(segment.toLatin1());
        // A body that is not a JSON object counts as empty, so a PUT of it on a builtin rule
        // stores an empty override.
        const QJsonObject body = QJsonDocument::fromJson(seen.body).object();
        QJsonObject rules = userRules(token);
        QByteArray reply = "{}";
        int status = 200;

        if (segments.isEmpty() && seen.method == "GET") {
            reply = compact({ { "user_rules", rules }, { "catalog", m_catalog }, { "fact_catalog", m_factCatalog },
                { "capabilities", QJsonArray { "backend_capability_never_used" } } });
        } else if (segments.size() == 2 && segments[0] == u"builtin" && seen.method == "PUT") {
            // Qt's JSON values are copies, so the changed object has to be inserted back into the
            // rules. The PUT replaces the whole override and does not check the id against the
            // catalog.
            QJsonObject overrides = rules.value(QLatin1String("builtin_overrides")).toObject();
            overrides.insert(segments[1], body);
            rules.insert(QStringLiteral("builtin_overrides"), overrides);
        } else if (segments.size() == 2 && segments[0] == u"builtin" && seen.method == "DELETE") {
            QJsonObject overrides = rules.value(QLatin1String("builtin_overrides")).toObject();
            // Removing an id that has no override changes nothing and still answers 200.
            overrides.remove(segments[1]);
            rules.insert(QStringLiteral("builtin_overrides"), overrides);
        } else if (!segments.isEmpty() && (segments[0] == u"conditional" || segments[0] == u"custom")) {
            const QString key = segments[0] == u"conditional" ? QStringLiteral("conditional_prompts")
                                                              : QStringLiteral("custom_prompts");
            QJsonArray list = rules.value(key).toArray();
            if (segments.size() == 1 && seen.method == "POST") {
                QJsonObject prompt = body;
                // The counter is shared by all tokens and both kinds of prompt, so an id such as
                // "custom-4" is handed out once. It is inserted after the body was copied,
                // overwriting an "id" the client sent.
                const QString id = segments[0] + u'-' + QString::number(m_nextId++);
                prompt.insert(QStringLiteral("id"), id);
                prompt.insert(QStringLiteral("enabled"), true);
                list.append(prompt);
                reply = compact({ { "id", id } });
            } else if (segments.size() == 2 && (seen.method == "PUT" || seen.method == "DELETE")) {
                bool found = false;
                // Serves both methods: a DELETE uses the shortened list, a PUT only learns whether
                // the id exists.
                QJsonArray kept = withoutId(list, segments[1], &found);
                if (!found) {
                    status = 404;
                    reply = R"({"detail":"no such prompt"})";
                } else if (seen.method == "PUT") {
                    for (QJsonValueRef entry : list) {
                        QJsonObject prompt = entry.toObject();
                        if (prompt.value(QLatin1String("id")).toString() != segments[1])
                            continue;
                        // Merges and does not replace: {"enabled":false} on a prompt with a text
                        // keeps the text.
                        for (auto it = body.begin(); it != body.end(); ++it)
                            prompt.insert(it.key(), it.value());
                        entry = prompt;
                    }
                    // The entry was edited in place, so the full list is the result and the prompt
                    // keeps its position.
                    kept = list;
                }
                list = kept;
            } else {
                status = 404;
                reply = R"({"detail":"Not Found"})";
            }
            rules.insert(key, list);
        } else {
            status = 404;
            reply = R"({"detail":"Not Found"})";
        }
        // A refused change is dropped with the copy. A plain GET stores too, so starting rules
        // loaded afterwards no longer reach that token.
        if (status == 200)
            m_rules.insert(token, rules);
        // The rules are already changed when the delay begins, so another request in the meantime
        // sees the new state.
        later(scripted.delayMs, reply, status);
    };
    // Every path below "/callouts/rules" reaches the one handler, which
    // reads the raw path itself: the router matches the decoded path, where
    // an id's encoded "/" splits it into more segments.
    routeWithArgs(server, handle, std::make_index_sequence<0> {});
    // The higher counts are for ids with encoded slashes: "custom/a%2Fb" decodes to three segments
    // and needs the route with three arguments.
    routeWithArgs(server, handle, std::make_index_sequence<1> {});
    routeWithArgs(server, handle, std::make_index_sequence<2> {});
    routeWithArgs(server, handle, std::make_index_sequence<3> {});
    routeWithArgs(server, handle, std::make_index_sequence<4> {});
    routeWithArgs(server, handle, std::make_index_sequence<5> {});
    routeWithArgs(server, handle, std::make_index_sequence<6> {});
}

} // namespace quorvalis::test
