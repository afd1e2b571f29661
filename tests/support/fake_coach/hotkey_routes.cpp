/*
 * Adds three routes to the control API and records what the application sends, so a test can read
 * it from the report folder. Both POST handlers check the raw body size first, then the content,
 * and write their file before they reply. They differ in what they record: a hotkey push that
 * fails a check leaves no trace, while a role override within the size limit is logged even when
 * its role is unknown.
 */
#include "hotkey_routes.h"

#include "coach_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace fakecoach {

namespace {

// Compared exactly, case and spaces included: "mid" is not a known role.
const QStringList &roleNames()
{
    static const QStringList names { QStringLiteral("Carry"), QStringLiteral("Mid"), QStringLiteral("Offlane"),
        QStringLiteral("Soft Support"), QStringLiteral("Hard Support") };
    return names;
}

HttpReply reply(int status, const QJsonObject &body)
{
    return HttpReply::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Empty when the bindings have the application's shape: roles "1" to "5",
// each {"modifiers": [text...], "key": text}.
QString bindingsProblem(const QJsonValue &bindings)
{
    // A missing hotkey_bindings key ends here too, as an undefined value is not an object.
    if (!bindings.isObject())
        return QStringLiteral("hotkey_bindings is not an object");
    // Not all five roles need to be present; an empty object passes.
    const QJsonObject roles = bindings.toObject();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        const int position = it.key().toInt();
        // toInt() gives 0 for text, which the range rejects. Comparing with the number written
        // back rejects other spellings: "01" parses to 1 but is not "1".
        if (position < 1 || position > 5 || it.key() != QString::number(position))
            return QStringLiteral("unknown role ") + it.key().left(16);
        // A value that is not an object turns into an empty one and so fails the next check.
        const QJsonObject combo = it.value().toObject();
        if (!combo.value(QLatin1String("key")).isString() || !combo.value(QLatin1String("modifiers")).isArray())
            return QStringLiteral("role ") + it.key() + QStringLiteral(" is not a combination");
        for (const QJsonValue &modifier : combo.value(QLatin1String("modifiers")).toArray()) {
            if (!modifier.isString())
                return QStringLiteral("role ") + it.key() + QStringLiteral(" has a modifier that is not text");
        }
    }
    return {};
}

} // namespace

void registerHotkeyRoutes(ControlApi &api, const Scenario &scenario, const QString &reportDir)
{
    const QDir dir(reportDir);
    // The scenario is held by reference and read at each request, so it must outlive the API's use
    // of this route.
    api.addRoute("/dota_keybinds", "GET", [&scenario](const HttpRequest &, const QJsonObject &) {
        return scenario.has("dota_keybinds") ? reply(200, scenario.object("dota_keybinds"))
                                             : reply(200, { { "source", "not_found" } });
    });
    const QString configPath = dir.filePath(QStringLiteral("fake_hotkey_config.json"));
    // The counter is shared because the handler outlives this function and could not change a
    // plain captured copy.
    auto configs = std::make_shared<int>(0);
    api.addRoute("/hotkey_config", "POST", [configPath, configs](const HttpRequest &request, const QJsonObject &body) {
        // A body of exactly 16384 bytes still passes; 16385 gets the 413.
        if (request.body.size() > kMaxHotkeyConfigBody)
            return reply(413, { { "detail", "body too large" } });
        const QString problem = bindingsProblem(body.value(QLatin1String("hotkey_bindings")));
        if (!problem.isEmpty())
            return reply(422, { { "status", "error" }, { "detail", problem } });
        // Each accepted push replaces the file, so `count` is the only sign of how many came
        // before.
        writeJsonAtomically(configPath,
            { { "t", nowSeconds() }, { "count", ++*configs },
                { "hotkey_bindings", body.value(QLatin1String("hotkey_bindings")) } });
        return reply(200, { { "status", "ok" } });
    });
    const QString rolesPath = dir.filePath(QStringLiteral("fake_role_overrides.jsonl"));
    auto sequence = std::make_shared<int>(0);
    api.addRoute("/role_override", "POST", [rolesPath, sequence](const HttpRequest &request, const QJsonObject &body) {
        if (request.body.size() > kMaxRoleOverrideBody)
            return reply(413, { { "detail", "body too large" } });
        const QJsonValue role = body.value(QLatin1String("role"));
        const bool known = role.isString() && roleNames().contains(role.toString());
        // Unknown roles are logged with a null role and accepted false, and they use up a sequence
        // number as well.
        appendJsonLine(rolesPath,
            { { "t", nowSeconds() }, { "seq", ++*sequence }, { "role", known ? role : QJsonValue(QJsonValue::Null) },
                { "accepted", known } });
        // The refusal is carried by "status" in the body; the HTTP code stays 200.
        if (!known)
            return reply(200, { { "status", "error" }, { "message", "unknown role" } });
        return reply(200, { { "status", "success" }, { "role", role } });
    });
}

} // namespace fakecoach
