/*
 * Answers the patch endpoints from the scenario's "patches" object and keeps their state on disk,
 * with no copy in memory. preparePatchState settles the state file at start, and patchReply then
 * reads or rewrites it as requests come in, so a change made by one request shows in the next and
 * in later launches. Replies that say "restarting" carry the restart callback in afterSent, so
 * files are changed before the reply is handed back.
 */
#include "coach_patches.h"

#include "coach_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace fakecoach {

namespace {

QString stateFile()
{
    return QDir(pluginsFolder()).filePath(QStringLiteral("plugin_state.json"));
}

QString overrideFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("_internal/plugin_env.json"));
}

// A missing file, one over 64 KiB and one that does not parse to a JSON object all give an empty
// object, so callers insert into the result without checking first.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeState(const QJsonObject &state)
{
    QDir().mkpath(pluginsFolder());
    return writeJsonAtomically(stateFile(), state);
}

HttpReply json(int status, const QJsonObject &object)
{
    return HttpReply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpReply restarting(const std::function<void()> &restart)
{
    HttpReply reply = json(200, { { "status", "restarting" } });
    reply.afterSent = restart;
    return reply;
}

HttpReply updateReply(const QJsonObject &patches, const std::function<void()> &restart)
{
    const QString kind = patches.value("update_reply").toString(QStringLiteral("current"));
    // A member that "patches" lacks has an undefined value, and QJsonObject leaves such a member
    // out instead of writing null.
    QJsonObject body { { "reason", patches.value("reason") }, { "fault", patches.value("fault") },
        { "detail", patches.value("detail") }, { "updated", QJsonArray() } };
    if (kind == u"unauthorized")
        return json(403, { { "detail", "update token rejected" } });
    if (kind == u"busy")
        return json(429, { { "detail", "an update is under way" } });
    if (kind == u"error")
        return json(500, { { "detail", "internal error" } });
    if (kind == u"not_json") {
        HttpReply reply;
        reply.contentType = "text/plain";
        reply.body = "updated";
        return reply;
    }
    if (kind == u"updated") {
        body.insert("status", "current");
        body.insert("updated", QJsonArray { "core.py" });
        return json(200, body);
    }
    if (kind == u"restarting") {
        QJsonObject state = readObject(stateFile());
        // The state goes first because writeState also creates the folder that patch.zip is opened
        // in.
        if (patches.contains("next_patch_version")) {
            state.insert("patch_version", patches.value("next_patch_version"));
            writeState(state);
            QFile patch(QDir(pluginsFolder()).filePath(QStringLiteral("patch.zip")));
            if (patch.open(QIODevice::WriteOnly))
                patch.write("PK\x05\x06", 4);
        }
        return restarting(restart);
    }
    // "busy" already selects the 429 above, so "busy_status" is the way to get a 200 whose status
    // is "busy". Any other text becomes the status as it stands.
    body.insert("status", kind == u"busy_status" ? QStringLiteral("busy") : kind);
    return json(200, body);
}

} // namespace

QString pluginsFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return QDir(base).filePath(QStringLiteral("Quorvalis/cache/plugins"));
}

void preparePatchState(const Scenario &scenario, int launch, const QString &version)
{
    if (!scenario.has("patches"))
        return;
    const QJsonObject patches = scenario.object("patches");
    QJsonObject state = readObject(stateFile());
    // A scripted state replaces whatever an earlier run left, but at launch 1 alone. At launch 2
    // the file on disk is kept, changes by requests included, and the bundled state is written
    // when there is no file.
    if (launch == 1 && patches.contains("state")) {
        state = patches.value("state").toObject();
        QDir().mkpath(pluginsFolder());
        QFile patch(QDir(pluginsFolder()).filePath(QStringLiteral("patch.zip")));
        if (patch.open(QIODevice::WriteOnly))
            patch.write("PK\x05\x06", 4);
    } else if (!QFile::exists(stateFile())) {
        state = { { "binary_version", version }, { "patch_version", QJsonValue::Null }, { "env", "production" },
            { "last_check", QJsonValue::Null }, { "patch_sha256", QJsonValue::Null } };
    }
    // Applied last, so a channel in the override file wins over the scripted, kept or bundled one.
    // An "env" that is not a string is ignored.
    const QJsonObject override = readObject(overrideFile());
    if (override.value("env").isString())
        state.insert("env", override.value("env"));
    writeState(state);
}

std::optional<HttpReply> patchReply(
    const Scenario &scenario, const QByteArray &path, const QJsonObject &body, const std::function<void()> &restart)
{
    if (!scenario.has("patches"))
        return std::nullopt;
    const QJsonObject patches = scenario.object("patches");
    const bool endpoints = patches.value("endpoints").toBool(true);
    if (path == "/patch_status") {
        // The state file supplies the base and the scenario's two members go on top. Without
        // "kill_switch_active" the reply says false, while an explicit null is passed on as null.
        QJsonObject live = readObject(stateFile());
        live.insert("patch_marker", patches.value("patch_marker"));
        live.insert("kill_switch_active",
            patches.value("kill_switch_active").isUndefined() ? QJsonValue(false)
                                                              : patches.value("kill_switch_active"));
        return json(200, live);
    }
    if (path == "/patch_reset") {
        if (!endpoints)
            return json(404, { { "detail", "Not Found" } });
        // The folder holds both the state and patch.zip, so a later launch finds no state and
        // writes the bundled one. The override goes too, or its channel would come back at that
        // start.
        QDir(pluginsFolder()).removeRecursively();
        QFile::remove(overrideFile());
        return restarting(restart);
    }
    if (path == "/patch_env") {
        if (!endpoints)
            return json(404, { { "detail", "Not Found" } });
        QJsonObject state = readObject(stateFile());
        state.insert("env", body.value("env"));
        writeState(state);
        return restarting(restart);
    }
    if (path == "/update_and_restart")
        return updateReply(patches, restart);
    // Hands the path back to ControlApi::route, which goes on to its own defaults.
    return std::nullopt;
}

} // namespace fakecoach
