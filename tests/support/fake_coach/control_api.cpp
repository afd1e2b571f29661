/*
 * Turns a control request into a reply. A request passes the token, path, method and body checks
 * in that order; the reply then comes from the scenario's script, else from an added route, else
 * from the built-in defaults, where patch replies go first. The defaults keep player, voice,
 * volume and speech switch in members, so a set shows in the next get. Whatever the outcome,
 * handle logs the request once before it returns.
 */
#include "control_api.h"

#include "callout_catalog.h"
#include "coach_files.h"
#include "coach_patches.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace fakecoach {

namespace {

// Caps only bodies that are not JSON objects; an object is logged whole, after masking.
constexpr qsizetype kMaxLoggedBody = 4096;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HttpReply ok(const QJsonObject &object)
{
    return HttpReply::json(200, compact(object));
}

HttpReply detail(int status, const char *text)
{
    return HttpReply::json(status, compact({ { "detail", QLatin1String(text) } }));
}

// Secrets in a logged body (the player's API key, tokens) are kept as hashes.
QJsonValue maskedBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QString::fromUtf8(body.left(kMaxLoggedBody));
    QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Matched as part of the lowercased name, so "apiKey" and "hotkey" both count. Equal
        // values give equal hashes, which lets a test compare a logged secret with the one it
        // sent.
        const QString key = it.key().toLower();
        if ((key.contains(u"key") || key.contains(u"token")) && it.value().isString())
            it.value() = QJsonObject { { "sha256", sha256Hex(it.value().toString().toUtf8()) } };
    }
    return object;
}

// Gates the built-in paths, with one allowed method for each. A new default needs an entry here as
// well as a branch in route(): without the entry handle answers 404 before it looks at the
// scenario's "routes", and without the branch the path gets the plain "ok" reply.
const QHash<QByteArray, QByteArray> &knownPaths()
{
    static const QHash<QByteArray, QByteArray> paths {
        { "/ready", "GET" },
        { "/watcher_status", "GET" },
        { "/dota_keybinds", "GET" },
        { "/voice_get", "GET" },
        { "/voice_list", "GET" },
        { "/tts_status", "GET" },
        { "/volume_get", "GET" },
        { "/player_info", "GET" },
        { "/callout_catalog", "GET" },
        { "/patch_status", "GET" },
        { "/stop", "POST" },
        { "/set_player", "POST" },
        { "/clear_player", "POST" },
        { "/role_override", "POST" },
        { "/hotkey_config", "POST" },
        { "/volume_set", "POST" },
        { "/voice_set", "POST" },
        { "/voice_sample", "POST" },
        { "/tts_toggle", "POST" },
        { "/callout_preview", "POST" },
        { "/patch_reset", "POST" },
        { "/patch_env", "POST" },
        { "/update_and_restart", "POST" },
    };
    return paths;
}

// Whether a process runs whose executable has this file name (the game's
// stand-in is a copy named like the game).
bool processWithImageRuns(const QString &image)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // Process directories are the numeric names in /proc; the rest is skipped.
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        // The link reads as empty when the process has ended since the listing or its link may not
        // be read, and such a process counts as no match.
        const QString target = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        if (!target.isEmpty() && QFileInfo(target).fileName() == image)
            return true;
    }
    return false;
}

} // namespace

// Runs over the longer input without stopping at the first difference, so the time taken does not
// tell where the two differ. The shorter one is padded with zero bytes, which is why the sizes go
// in as well: "a" and "a" plus a zero byte have equal padded bytes, but 1 ^ 2 = 3 keeps the result
// unequal. Two empty inputs also compare as unequal.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    unsigned difference = unsigned(a.size() ^ b.size());
    const qsizetype longest = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < longest; ++i) {
        const auto x = i < a.size() ? uchar(a[i]) : uchar(0);
        const auto y = i < b.size() ? uchar(b[i]) : uchar(0);
        difference |= unsigned(x ^ y);
    }
    return difference == 0 && !a.isEmpty();
}

ControlApi::ControlApi(const Scenario &scenario, const CoachEnvironment &env, QString requestLogPath, QString version)
    : m_scenario(scenario), m_env(env), m_requestLogPath(std::move(requestLogPath)), m_version(std::move(version))
{ }

// A second call for the same path replaces the first. An added path also takes over from a
// built-in one, for the method check and for the reply.
void ControlApi::addRoute(const QByteArray &path, const QByteArray &method, Route route)
{
    m_added.insert(path, { method, std::move(route) });
}

HttpReply ControlApi::handle(const HttpRequest &request)
{
    // A coach started without a control token (the hardware-check probe)
    // takes requests without one.
    QString tokenState = QStringLiteral("not_required");
    if (!m_env.controlToken.isEmpty()) {
        const QByteArray sent = request.header("X-Quorvalis-Coach-Token");
        // The log tells a missing header from a wrong one, and an empty header counts as wrong.
        // The client gets the same 401 for both, and gets it before the path is looked up, so an
        // unknown path without a token is not a 404.
        tokenState = !request.hasHeader("X-Quorvalis-Coach-Token") ? QStringLiteral("missing")
            : constantTimeEquals(sent, m_env.controlToken)         ? QStringLiteral("ok")
                                                                   : QStringLiteral("wrong");
        if (tokenState != u"ok") {
            record(request, tokenState, 401);
            return detail(401, "invalid or missing control token");
        }
    }
    const auto added = m_added.constFind(request.path);
    const auto known = knownPaths().constFind(request.path);
    if (added == m_added.constEnd() && known == knownPaths().constEnd()) {
        record(request, tokenState, 404);
        return detail(404, "Not Found");
    }
    // When no route was added, known is a valid entry, because the check above has returned if
    // both lookups failed.
    if (request.method != (added != m_added.constEnd() ? added->first : known.value())) {
        record(request, tokenState, 405);
        return detail(405, "Method Not Allowed");
    }
    // An empty body is accepted and reaches the routes as an empty object, so their fallbacks
    // apply. Any other body has to parse to an object, whatever the method; an array gets the 422.
    QJsonObject body;
    if (!request.body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            record(request, tokenState, 422);
            return detail(422, "body is not a JSON object");
        }
        body = document.object();
    }
    // Counted after the checks, so a rejected request does not use up a step of a scripted
    // sequence, and before scripted(), which takes the count as starting from 1.
    ++m_calls[request.path];
    // A scripted path bypasses the added route and the defaults, so a scripted "/volume_set"
    // leaves the stored volume alone.
    HttpReply reply = m_scenario.object("routes").contains(QLatin1String(request.path)) ? scripted(request.path)
        : added != m_added.constEnd()                                                   ? added->second(request, body)
                                                                                        : route(request, body);
    if (request.path == "/stop") {
        // Applies to a scripted "/stop" reply too. A mode other than "hang" and "exit" answers
        // normally and lets the coach run on.
        const QString mode = m_scenario.text("stop", QStringLiteral("exit"));
        if (mode == u"hang")
            reply.hang = true;
        else if (mode == u"exit")
            reply.afterSent = onStop;
    }
    // A reply that hangs is logged with status 0, since its status does not reach the client.
    record(request, tokenState, reply.hang ? 0 : reply.status);
    return reply;
}

// An entry is a single reply or a list used up one call at a time, with the last item repeating.
// With three items, calls 1, 2, 3 and 4 take indexes 0, 1, 2 and 2. An empty list gives index -1
// and so an empty spec, which is a 200 without a body.
HttpReply ControlApi::scripted(const QByteArray &path)
{
    const QJsonValue entry = m_scenario.object("routes").value(QLatin1String(path));
    QJsonObject spec = entry.toObject();
    if (entry.isArray()) {
        const QJsonArray sequence = entry.toArray();
        const int index = std::min(int(sequence.size()) - 1, m_calls.value(path) - 1);
        spec = index >= 0 ? sequence.at(index).toObject() : QJsonObject();
    }
    HttpReply reply;
    reply.status = spec.value(QLatin1String("status")).toInt(200);
    // The JSON type picks the form: a string goes out as raw text, which allows malformed replies,
    // and objects and arrays go out as compact JSON. Null, numbers and booleans leave the body
    // empty.
    const QJsonValue body = spec.value(QLatin1String("body"));
    if (body.isString()) {
        reply.body = body.toString().toUtf8();
        reply.contentType = "text/plain";
    } else if (body.isObject()) {
        reply.body = compact(body.toObject());
    } else if (body.isArray()) {
        reply.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    // Comes after the body so that it can replace the "text/plain" set for a string.
    if (spec.contains(QLatin1String("content_type")))
        reply.contentType = spec.value(QLatin1String("content_type")).toString().toUtf8();
    const QJsonObject headers = spec.value(QLatin1String("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        reply.headers.append({ it.key().toUtf8(), it.value().toString().toUtf8() });
    reply.delayMs = spec.value(QLatin1String("delay_ms")).toInt(0);
    reply.hang = spec.value(QLatin1String("hang")).toBool(false);
    reply.drop = spec.value(QLatin1String("drop")).toBool(false);
    return reply;
}

HttpReply ControlApi::route(const HttpRequest &request, const QJsonObject &body)
{
    const QByteArray &path = request.path;
    // The scenario's list replaces the default instead of adding to it, so an empty list announces
    // no capabilities.
    const QJsonArray capabilities = m_scenario.has("capabilities") ? m_scenario.array("capabilities")
                                                                   : QJsonArray { QStringLiteral("webhook_token") };
    // Asked first, so with "patches" in the scenario the patch defaults further down are not
    // reached.
    if (auto patch = patchReply(m_scenario, path, body, onRestart))
        return *patch;
    // Answers 200 while still starting as well; a client has to read "ready" from the body.
    if (path == "/ready")
        return ok({ { "ready", m_ready }, { "state", m_ready ? "ready" : "starting" }, { "capabilities", capabilities },
            { "version", m_version } });
    // With "watch_game" the process list is scanned at each request, so the answer follows the
    // game as it starts and ends. Without it the scenario's flag is a fixed answer.
    if (path == "/watcher_status")
        return ok({ { "dota_detected",
                        m_scenario.has("watch_game") ? processWithImageRuns(m_scenario.text("watch_game"))
                                                     : m_scenario.flag("dota_detected") },
            { "voice_warmup", QJsonObject { { "state", "done" }, { "done", 3 }, { "total", 3 } } },
            { "capabilities", capabilities } });
    if (path == "/voice_get")
        return ok({ { "voice", m_voice } });
    if (path == "/voice_list")
        return ok({ { "voices",
            QJsonArray {
                QJsonObject { { "id", "af_heart" }, { "name", "Heart" }, { "description", "Warm and clear" } },
                QJsonObject { { "id", "am_adam" }, { "name", "Adam" }, { "description", "Calm and low" } },
                QJsonObject { { "id", "bf_emma" }, { "name", "Emma" }, { "description", "Bright and quick" } } } } });
    if (path == "/tts_status")
        return ok({ { "enabled", m_tts } });
    if (path == "/volume_get")
        return ok({ { "volume", m_volume } });
    if (path == "/player_info")
        return ok(m_player.isEmpty()
                ? QJsonObject { { "registered", false } }
                : QJsonObject { { "registered", true }, { "steam_id", m_player.value("steam_id") } });
    if (path == "/callout_catalog")
        return calloutCatalogReply(m_scenario);
    if (path == "/patch_status")
        return ok(
            { { "patch_marker", QJsonValue::Null }, { "kill_switch_active", false }, { "binary_version", m_version },
                { "patch_version", QJsonValue::Null }, { "env", "production" }, { "last_check", QJsonValue::Null },
                { "patch_sha256", QJsonValue::Null }, { "installed_at", QJsonValue::Null } });
    if (path == "/stop")
        return ok({ { "status", "stopping" } });
    if (path == "/set_player") {
        // Compared before m_player is overwritten below. The same "steam_id" sent twice gives
        // "success" and then "already_set"; with "force" true the second is "success" too. The new
        // body is stored in either case.
        const bool same = !m_player.isEmpty() && m_player.value("steam_id") == body.value("steam_id")
            && !body.value("force").toBool();
        m_player = body;
        return ok({ { "status", same ? "already_set" : "success" }, { "message", "player registered" } });
    }
    if (path == "/clear_player") {
        m_player = {};
        return ok({ { "status", "success" } });
    }
    if (path == "/volume_set") {
        // The current value is the fallback when "volume" is missing or not a whole number: at 80,
        // a body with "50" as text leaves 80. The reply reports the value now stored, and the
        // voice and speech settings below work the same way.
        m_volume = body.value("volume").toInt(m_volume);
        return ok({ { "status", "ok" }, { "volume", m_volume } });
    }
    if (path == "/voice_set") {
        m_voice = body.value("voice").toString(m_voice);
        return ok({ { "status", "ok" }, { "voice", m_voice } });
    }
    if (path == "/tts_toggle") {
        m_tts = body.value("enabled").toBool(m_tts);
        return ok({ { "message", m_tts ? "TTS enabled" : "TTS disabled" }, { "enabled", m_tts } });
    }
    if (path == "/patch_reset" || path == "/patch_env") {
        HttpReply reply = ok({ { "status", "restarting" } });
        // Runs after the reply is sent, so the client sees "restarting" before the coach ends.
        reply.afterSent = onRestart;
        return reply;
    }
    if (path == "/update_and_restart")
        return ok({ { "status", "current" }, { "updated", QJsonArray() }, { "detail", QJsonValue::Null },
            { "reason", QJsonValue::Null }, { "fault", QJsonValue::Null } });
    return ok({ { "status", "ok" } }); // "/voice_sample", "/callout_preview"
}

void ControlApi::record(const HttpRequest &request, const QString &tokenState, int status) const
{
    // One JSON object per line. The "body" member is left out when the request had none, so its
    // absence differs from an empty object.
    QJsonObject entry { { "t", nowSeconds() }, { "method", QString::fromLatin1(request.method) },
        { "path", QString::fromUtf8(request.path) }, { "token", tokenState }, { "status", status } };
    if (!request.body.isEmpty())
        entry.insert("body", maskedBody(request.body));
    appendJsonLine(m_requestLogPath, entry);
}

} // namespace fakecoach
