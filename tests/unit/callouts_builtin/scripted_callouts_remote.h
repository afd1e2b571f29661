/*
 * Keeps callout rules in memory and answers the datasource calls from them, so a test can drive
 * saves and reloads without a network. A test fills the stored state, sets the failure or delay
 * switches, runs the code that uses the datasource, then reads back the state and the recorded
 * calls. Override writes change the same state that the next load copies out, while the prompt
 * methods finish without effect.
 */
#pragma once

// A stand-in for the callouts backend: its stored rules, each override
// write applied to them and recorded as "PUT <key> <json>" or
// "DELETE <key>"; loads and writes can be made to fail or to wait on a
// manual clock.

#include "core/errors/app_exception.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "support/manual_clock.h"

#include <QStringList>

#include <chrono>
#include <optional>

namespace quorvalis::test {

class ScriptedRemote final : public CoachCalloutsRemoteDatasource
{
public:
    CalloutRulesState stored;
    // Lists only the override writes that got past the wait and the failure check.
    QStringList calls;
    // While this holds a message, override writes throw it; it stays in force until the test
    // resets it. Loads have their own switch, failLoad.
    std::optional<QString> failWith;
    bool failLoad = false;
    // Each write waits this long on the clock when set.
    ManualClock *slowOn = nullptr;

    // Does not look at slowOn. The body is a coroutine, so the exception is kept in the returned
    // task and reaches whoever awaits it.
    QCoro::Task<CalloutRulesState> getRules(QString) override
    {
        if (failLoad)
            throw ServerException(QStringLiteral("The callouts service is down."));
        // A copy: GCC 12 moves from a member named in co_return.
        CalloutRulesState copy = stored;
        co_return copy;
    }
    // The wait comes first, so a test can set failWith while the write is pending and still make
    // it fail. A failed write leaves neither a line in calls nor a change in stored.
    QCoro::Task<> putBuiltinOverride(QString, QString ruleId, BuiltinOverride fields) override
    {
        if (slowOn)
            co_await slowOn->sleep(std::chrono::milliseconds(100));
        if (failWith)
            throw UnauthorizedException(*failWith);
        calls << QStringLiteral("PUT ") + ruleId + QLatin1Char(' ') + QString::fromStdString(fields.toJson().dump());
        // Takes the place of an earlier override for the same rule; the fields are not merged.
        stored.builtinOverrides.insert(ruleId, fields);
        co_return;
    }
    QCoro::Task<> deleteBuiltinOverride(QString, QString ruleId) override
    {
        if (slowOn)
            co_await slowOn->sleep(std::chrono::milliseconds(100));
        if (failWith)
            throw UnauthorizedException(*failWith);
        // Recorded even when the rule has no override, in which case the removal below changes
        // nothing.
        calls << QStringLiteral("DELETE ") + ruleId;
        stored.builtinOverrides.remove(ruleId);
        co_return;
    }
    // This and the other prompt methods record nothing and ignore failWith and slowOn.
    QCoro::Task<QString> createConditionalPrompt(
        QString, QString, ConditionalTrigger, QStringList, std::optional<bool>, std::optional<bool>) override
    {
        co_return QString();
    }
    QCoro::Task<> updateConditionalPrompt(QString, QString, PromptChanges<ConditionalTrigger>) override { co_return; }
    QCoro::Task<> deleteConditionalPrompt(QString, QString) override { co_return; }
    QCoro::Task<QString> createCustomPrompt(QString, QString, CalloutTrigger, QStringList, bool, bool) override
    {
        co_return QString();
    }
    QCoro::Task<> updateCustomPrompt(QString, QString, PromptChanges<CalloutTrigger>) override { co_return; }
    QCoro::Task<> deleteCustomPrompt(QString, QString) override { co_return; }
};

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

// Timed, countdown, smart and event rules over Carry, Mid and every role,
// two hidden events, both capabilities and one carry prompt at 20:05.
inline CalloutRulesState catalog()
{
    CalloutRulesState s;
    // 60 puts the horn at 1:00; the countdown flag is set afterwards because the helper does not
    // take it.
    CatalogRule horn = rule(QStringLiteral("horn_countdown"), QStringLiteral("All Roles"), QStringLiteral("time"), 60);
    horn.trigger.countdown = true;
    CatalogRule gold = rule(QStringLiteral("gold_unspent"), QStringLiteral("Carry"), QStringLiteral("condition"));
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
    p.trigger.atTimeSeconds = 1205;
    // Lower case here, while the rules above use "Carry", so a plain string comparison between the
    // two would not match.
    p.roles = { QStringLiteral("carry") };
    s.customPrompts = { p };
    return s;
}

} // namespace quorvalis::test
