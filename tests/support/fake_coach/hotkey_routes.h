#pragma once

// The coach's key-binding routes: GET "/dota_keybinds" (the game's own
// bindings, from the scenario's "dota_keybinds" object, else
// {"source": "not_found"}), POST "/hotkey_config" (the role hotkeys the app
// pushes, kept whole in "fake_hotkey_config.json") and POST "/role_override"
// (one line per role in "fake_role_overrides.jsonl"). Bodies are checked for
// the shape the application sends and capped well below the server's limit.

#include "control_api.h"
#include "scenario.h"

namespace fakecoach {

inline constexpr qsizetype kMaxHotkeyConfigBody = 16 * 1024;
inline constexpr qsizetype kMaxRoleOverrideBody = 1024;

void registerHotkeyRoutes(ControlApi &api, const Scenario &scenario, const QString &reportDir);

} // namespace fakecoach
