#pragma once

// The coach's own code patches as the fake plays them, driven by the
// scenario's "patches" object (without it the control API keeps its plain
// defaults). The state lives where the real coach keeps it:
// "<$XDG_CACHE_HOME or ~/.cache>/Quorvalis/cache/plugins/plugin_state.json"
// with "patch.zip" beside it, and the channel override
// "_internal/plugin_env.json" beside the executable, read at start.
//
// Keys of "patches":
// - "state": plugin_state.json as written at the first launch (a
//   "patch.zip" is written with it); later launches that find no state
//   write the bundled one (no patch, the binary's version, the channel).
// - "patch_marker", "kill_switch_active": the live status's own members.
// - "update_reply": the class "/update_and_restart" answers with: "current"
//   (default), "updated" (current with a non-empty "updated" list),
//   "restarting" (then exits 42, after writing "next_patch_version" into the
//   state), "unauthorized" (403), "busy" (429), "busy_status", "unavailable",
//   "kill_switch", "skipped", "fault" (200 with that status), "error" (500),
//   "not_json" (200 with a text body); "reason", "fault" and "detail" are
//   copied into the reply.
// - "endpoints" (true): false makes "/patch_reset" and "/patch_env" 404, as
//   an older coach answers; the app then edits the files itself.

#include "scenario.h"
#include "strict_http_server.h"

#include <QJsonObject>

#include <functional>
#include <optional>

namespace fakecoach {

QString pluginsFolder();

// At start: the launch's plugin state and the channel override.
void preparePatchState(const Scenario &scenario, int launch, const QString &version);

// The reply to a patch endpoint, or none for every other path (and for all
// paths when the scenario has no "patches"). `restart` ends the coach with
// the update exit after the reply went out.
std::optional<HttpReply> patchReply(
    const Scenario &scenario, const QByteArray &path, const QJsonObject &body, const std::function<void()> &restart);

} // namespace fakecoach
