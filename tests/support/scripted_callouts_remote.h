#pragma once

// A callouts backend in memory for CoachCalloutsProvider: the rules it hands
// out, every change applied to them the way the real backend stores it and
// recorded, loads and changes refused on request, and changes held at a gate
// (to see the editor while a change is on its way).
//
// `calls` holds the changes only, in order: "PUT <key> <fields json>",
// "DELETE <key>", "create rule", "update rule <id>", "delete rule <id>",
// "create prompt", "update prompt <id>", "delete prompt <id>". A refused
// change is recorded too: it reached the backend. Loads are counted in
// `loads`.

#include "core/errors/app_exception.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "support/test_gate.h"

#include <QStringList>
#include <qcorosignal.h>

#include <optional>

namespace quorvalis::test {

class ScriptedCalloutsRemote final : public CoachCalloutsRemoteDatasource
{
public:
    CalloutRulesState state;
    QStringList calls;
    int loads = 0;
    // Every load throws this message while set.
    std::optional<QString> loadFailure;
    // Every change throws this message while set.
    std::optional<QString> refuseWith;
    // While set, every change waits until the gate opens.
    TestGate *hold = nullptr;
    // The last create or update of each kind, as sent.
    std::optional<ConditionalTrigger> lastRuleTrigger;
    std::optional<PromptChanges<ConditionalTrigger>> lastRuleChanges;
    std::optional<PromptChanges<CalloutTrigger>> lastPromptChanges;
    QStringList lastRoles;
    std::optional<bool> lastChime;
    std::optional<bool> lastQuietGate;
    int nextId = 1;

    QCoro::Task<CalloutRulesState> getRules(QString) override
    {
        ++loads;
        if (loadFailure)
            throw ServerException(*loadFailure);
        // A copy: the task's result is moved from what co_return names.
        CalloutRulesState copy = state;
        co_return copy;
    }
    QCoro::Task<> putBuiltinOverride(QString, QString key, BuiltinOverride fields) override
    {
        co_await change(QStringLiteral("PUT ") + key + u' ' + QString::fromStdString(fields.toJson().dump()));
        state.builtinOverrides.insert(key, fields);
    }
    QCoro::Task<> deleteBuiltinOverride(QString, QString key) override
    {
        co_await change(QStringLiteral("DELETE ") + key);
        state.builtinOverrides.remove(key);
    }
    QCoro::Task<QString> createConditionalPrompt(QString, QString text, ConditionalTrigger trigger, QStringList roles,
        std::optional<bool> chime, std::optional<bool> quietGate) override
    {
        co_await change(QStringLiteral("create rule"));
        ConditionalPrompt p;
        p.id = QStringLiteral("r") + QString::number(nextId++);
        p.text = text;
        p.trigger = trigger;
        p.roles = roles;
        p.chime = chime.value_or(false);
        p.quietGate = quietGate.value_or(false);
        lastRuleTrigger = trigger;
        lastRoles = roles;
        lastChime = chime;
        lastQuietGate = quietGate;
        state.conditionalPrompts.append(p);
        co_return p.id;
    }
    QCoro::Task<> updateConditionalPrompt(QString, QString id, PromptChanges<ConditionalTrigger> changes) override
    {
        co_await change(QStringLiteral("update rule ") + id);
        lastRuleChanges = changes;
        for (ConditionalPrompt &p : state.conditionalPrompts)
            if (p.id == id)
                apply(p, changes);
    }
    QCoro::Task<> deleteConditionalPrompt(QString, QString id) override
    {
        co_await change(QStringLiteral("delete rule ") + id);
        state.conditionalPrompts.removeIf([&](const ConditionalPrompt &p) { return p.id == id; });
    }
    QCoro::Task<QString> createCustomPrompt(
        QString, QString text, CalloutTrigger trigger, QStringList roles, bool chime, bool quietGate) override
    {
        co_await change(QStringLiteral("create prompt"));
        CustomPrompt p;
        p.id = QStringLiteral("p") + QString::number(nextId++);
        p.text = text;
        p.trigger = trigger;
        p.roles = roles;
        p.chime = chime;
        p.quietGate = quietGate;
        state.customPrompts.append(p);
        co_return p.id;
    }
    QCoro::Task<> updateCustomPrompt(QString, QString id, PromptChanges<CalloutTrigger> changes) override
    {
        co_await change(QStringLiteral("update prompt ") + id);
        lastPromptChanges = changes;
        for (CustomPrompt &p : state.customPrompts)
            if (p.id == id)
                apply(p, changes);
    }
    QCoro::Task<> deleteCustomPrompt(QString, QString id) override
    {
        co_await change(QStringLiteral("delete prompt ") + id);
        state.customPrompts.removeIf([&](const CustomPrompt &p) { return p.id == id; });
    }

private:
    // Waits at the gate, records the call, then refuses it when told to.
    QCoro::Task<> change(QString call)
    {
        if (hold)
            co_await qCoro(hold, &TestGate::opened);
        calls << call;
        if (refuseWith)
            throw ServerException(*refuseWith);
    }
    template<typename Prompt, typename Trigger>
    static void apply(Prompt &p, const PromptChanges<Trigger> &c)
    {
        if (c.text)
            p.text = *c.text;
        if (c.trigger)
            p.trigger = *c.trigger;
        if (c.roles)
            p.roles = *c.roles;
        if (c.enabled)
            p.enabled = *c.enabled;
        if (c.chime)
            p.chime = *c.chime;
        if (c.quietGate)
            p.quietGate = *c.quietGate;
    }
};

} // namespace quorvalis::test
