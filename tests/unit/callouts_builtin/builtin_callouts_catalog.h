/*
 * Builds a fixed set of callout rules as plain values, with no backend or clock involved. A small
 * helper fills in what the rules have in common, and the catalog builder adjusts two of them
 * before placing them in the list. Each call returns a fresh state, so a test can change its copy
 * without touching another's.
 */
#pragma once

// The built-in callouts the tab's suites run over: timed, countdown, smart
// and event rules over Carry, Mid and every role, two hidden events, both
// capabilities and one carry prompt at 20:05.

#include "data/models/callout_rules_state.h"

namespace quorvalis::test {

// Leaving out the time keeps atTimeSeconds empty, as the condition and event rules need. All five
// editable flags are on, so a test that wants a locked control must clear its flag.
inline CatalogRule rule(const QString &id, const QString &role, const QString &type, std::optional<qint64> at = {})
{
    CatalogRule r;
    r.id = id;
    r.role = role;
    r.text = QStringLiteral("Default words");
    r.trigger.type = type;
    r.trigger.atTimeSeconds = at;
    r.timeEditable = r.enabledEditable = r.textEditable = r.thresholdEditable = r.durationEditable = true;
    return r;
}

inline CalloutRulesState catalog()
{
    CalloutRulesState s;
    CatalogRule horn = rule(QStringLiteral("horn_countdown"), QStringLiteral("All Roles"), QStringLiteral("time"), 60);
    horn.trigger.countdown = true;
    CatalogRule gold = rule(QStringLiteral("gold_unspent"), QStringLiteral("Carry"), QStringLiteral("condition"));
    // Together these four describe gold of at least 1500 held for 20 seconds.
    gold.trigger.fact = QStringLiteral("player.gold");
    gold.trigger.op = QStringLiteral("gte");
    gold.trigger.value = 1500;
    gold.trigger.durationSeconds = 20;
    s.rules = {
        rule(QStringLiteral("stack_camp"), QStringLiteral("Carry"), QStringLiteral("time"), 600),
        rule(QStringLiteral("pull_camp"), QStringLiteral("Carry"), QStringLiteral("time"), 900),
        rule(QStringLiteral("mid_rune"), QStringLiteral("Mid"), QStringLiteral("time"), 360),
        horn,
        gold,
        rule(QStringLiteral("roshan_spawn_imminent"), QStringLiteral("All Roles"), QStringLiteral("event")),
        rule(QStringLiteral("lasthit_good"), QStringLiteral("Carry"), QStringLiteral("event")),
        rule(QStringLiteral("welcome"), QStringLiteral("All Roles"), QStringLiteral("event")),
        rule(QStringLiteral("detected_role"), QStringLiteral("Carry"), QStringLiteral("event")),
    };
    s.capabilities = { QStringLiteral("builtin_text"), QStringLiteral("role_scoped") };
    CustomPrompt p;
    p.id = QStringLiteral("p1");
    p.text = QStringLiteral("Buy wards");
    // 20 * 60 + 5 = 1205 seconds.
    p.trigger.atTimeSeconds = 1205;
    p.roles = { QStringLiteral("carry") };
    s.customPrompts = { p };
    return s;
}

} // namespace quorvalis::test
