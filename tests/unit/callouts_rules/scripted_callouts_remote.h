/*
 * Serves loads from `state` and writes accepted creates, updates and deletes back to it, so a test
 * seeds that member and later reads the outcome there. These changes share one order: wait at the
 * gate, log the call, refuse if told to, then record and store. A refused change therefore appears
 * in `calls` but leaves `state` and the last... members as they were. Built-in overrides stay
 * outside this path.
 */
#pragma once

// A backend for CoachCalloutsProvider that keeps the rules in memory and
// applies every change the way the real one stores it, records the calls,
// and can hold its answers (to see the tabs while a change is on its way)
// or refuse them.

#include "core/errors/app_exception.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include <QObject>
#include <QStringList>
#include <qcorosignal.h>

#include <optional>

namespace quorvalis::test {

// Holds no open or closed state: open() releases the calls waiting at that moment, and a call that
// arrives later waits for the next one.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class ScriptedCalloutsRemote final : public CoachCalloutsRemoteDatasource
{
public:
    CalloutRulesState state;
    QStringList calls;
    // The last create or update of each kind, as sent.
    std::optional<ConditionalTrigger> lastRuleTrigger;
    // Filled by updates only; a create leaves its trigger in lastRuleTrigger instead.
    std::optional<PromptChanges<ConditionalTrigger>> lastRuleChanges;
    std::optional<PromptChanges<CalloutTrigger>> lastPromptChanges;
    // This and the two flags below are written when a rule is created, not by updates or custom
    // prompts. The flags stay optional so a test can tell "not sent" from "sent as false".
    QStringList lastRoles;
    std::optional<bool> lastChime;
    std::optional<bool> lastQuietGate;
    // A change (not a load) throws this message when set.
    std::optional<QString> refuseWith;
    bool failLoad = false;
    // While set, every change waits until the gate opens.
    Gate *hold = nullptr;
    // Rules and prompts draw from the same counter, so a rule r1 may be followed by a prompt p2.
    int nextId = 1;

    QCoro::Task<CalloutRulesState> getRules(QString) override
    {
        // Loads don't pass the gate, so they are answered even while changes are held. The
        // exception travels in the task and reaches whoever awaits it.
        if (failLoad)
            throw AppException(QStringLiteral("backend down"));
        // A copy: the task's result is moved from what co_return names.
        CalloutRulesState copy = state;
        co_return copy;
    }
    // Both override calls finish at once: they aren't logged, held or refused, and `state` doesn't
    // change.
    QCoro::Task<> putBuiltinOverride(QString, QString, BuiltinOverride) override { co_return; }
    QCoro::Task<> deleteBuiltinOverride(QString, QString) override { co_return; }

    // The arguments are taken by value because the coroutine may suspend at the gate; references
    // could outlive what the caller passed.
    QCoro::Task<QString> createConditionalPrompt(QString, QString text, ConditionalTrigger trigger, QStringList roles,
        std::optional<bool> chime, std::optional<bool> quietGate) override
    {
        co_await gate();
        calls << QStringLiteral("create rule");
        refuse();
        ConditionalPrompt p;
        p.id = QStringLiteral("r") + QString::number(nextId++);
        p.text = text;
        p.trigger = trigger;
        p.roles = roles;
        // The stored rule needs a definite flag, so an omitted one is stored as false, while
        // lastChime below keeps the omission.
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
        co_await gate();
        calls << QStringLiteral("update rule ") + id;
        refuse();
        lastRuleChanges = changes;
        // An unknown id matches nothing: the call is still logged and recorded, and no error is
        // raised.
        for (ConditionalPrompt &p : state.conditionalPrompts)
            if (p.id == id)
                apply(p, changes);
    }
    QCoro::Task<> deleteConditionalPrompt(QString, QString id) override
    {
        co_await gate();
        calls << QStringLiteral("delete rule ") + id;
        refuse();
        state.conditionalPrompts.removeIf([&](const ConditionalPrompt &p) { return p.id == id; });
    }
    QCoro::Task<QString> createCustomPrompt(
        QString, QString text, CalloutTrigger trigger, QStringList roles, bool chime, bool quietGate) override
    {
        co_await gate();
        calls << QStringLiteral("create prompt");
        refuse();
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
        co_await gate();
        calls << QStringLiteral("update prompt ") + id;
        refuse();
        lastPromptChanges = changes;
        for (CustomPrompt &p : state.customPrompts)
            if (p.id == id)
                apply(p, changes);
    }
    QCoro::Task<> deleteCustomPrompt(QString, QString id) override
    {
        co_await gate();
        calls << QStringLiteral("delete prompt ") + id;
        refuse();
        state.customPrompts.removeIf([&](const CustomPrompt &p) { return p.id == id; });
    }

private:
    // `hold` is read once, on entry, so clearing it later doesn't release a call already waiting.
    // Without a gate the call goes straight on.
    QCoro::Task<> gate()
    {
        if (hold)
            co_await qCoro(hold, &Gate::opened);
    }
    // The message stays set after a throw, so further changes are refused until the test resets
    // it.
    void refuse() const
    {
        if (refuseWith)
            throw AppException(*refuseWith);
    }
    // Each `if` asks whether the field was sent, not what it holds: `enabled` sent as false is
    // applied, and an unset field keeps its stored value.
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
