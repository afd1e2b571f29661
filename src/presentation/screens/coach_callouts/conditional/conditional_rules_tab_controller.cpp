/*
 * Turns the loaded conditional rules into display rows and passes creates, updates, switches and
 * deletes to the provider through runChange. The loaded state comes from rules(), which may be
 * null, so the code tests it before reading. An edit starts in openBuilder, which hands out a
 * draft parented to this controller, and ends in closeBuilder, which schedules the draft's
 * deletion and sends its result if it was saved. The static text functions work from their
 * arguments alone.
 */
#include "presentation/screens/coach_callouts/conditional/conditional_rules_tab_controller.h"

#include "presentation/screens/coach_callouts/conditional/conditional_rule_draft.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"
#include "presentation/screens/coach_callouts/logic/callout_vocabulary.h"

#include <QVariantMap>

namespace quorvalis {

ConditionalRulesTabController::ConditionalRulesTabController(QObject *parent)
    : ConditionalRulesTabController(installedCollaborators(), parent)
{
}

ConditionalRulesTabController::ConditionalRulesTabController(Collaborators collaborators, QObject *parent)
    : CalloutsTabController(std::move(collaborators), parent)
{
}

ConditionalRulesTabController::~ConditionalRulesTabController() = default;

QString ConditionalRulesTabController::addRuleBlockedReason(
    bool saving, const FactCatalog &catalog, qsizetype ruleCount)
{
    // The first matching reason wins: a save in progress hides the limit, and the limit hides an
    // empty catalog. With kMaxRules at 10, nine rules still allow one more and ten do not.
    if (saving)
        return kSavingReason;
    if (ruleCount >= kMaxRules)
        return kLimitReason;
    // Either list alone is enough to let a rule be added, so both must be empty to block.
    if (catalog.facts.isEmpty() && catalog.items.isEmpty())
        return kNoCatalogReason;
    return QString();
}

QString ConditionalRulesTabController::conditionLine(const FactCatalog &catalog, const ConditionalPrompt &rule)
{
    QStringList sentences;
    for (const RuleCondition &condition : rule.trigger.all)
        sentences << describeCondition(catalog, condition);
    return QStringLiteral("If ") + sentences.join(QStringLiteral(" and ")) + QStringLiteral(" \u00b7 ")
        + rolesSummary(rule.roles);
}

QString ConditionalRulesTabController::timingLine(const ConditionalTrigger &trigger)
{
    QString line;
    // A duration of 0 drops the "holds" part, so the line then begins with "rearm".
    if (trigger.durationSeconds >= 1)
        line = QStringLiteral("holds ") + formatMmss(trigger.durationSeconds) + QStringLiteral(" \u00b7 ");
    return line + QStringLiteral("rearm ") + formatMmss(trigger.rearmSeconds) + QStringLiteral(" \u00b7 not before ")
        + formatMmss(trigger.fromSeconds) + QStringLiteral(" \u00b7 max ") + QString::number(trigger.maxFiresPerMatch)
        + QStringLiteral("\u00d7 a match");
}

QVariantList ConditionalRulesTabController::rows() const
{
    QVariantList out;
    const CalloutRulesState *state = rules();
    if (!state)
        return out;
    for (const ConditionalPrompt &rule : state->conditionalPrompts)
        out.append(QVariantMap { { QStringLiteral("id"), rule.id }, { QStringLiteral("quoted"), quoted(rule.text) },
            { QStringLiteral("text"), rule.text },
            { QStringLiteral("conditions"), conditionLine(state->factCatalog, rule) },
            { QStringLiteral("timing"), timingLine(rule.trigger) }, { QStringLiteral("enabled"), rule.enabled } });
    return out;
}

QString ConditionalRulesTabController::addBlockedReason() const
{
    const CalloutRulesState *state = rules();
    // Without loaded rules there is no catalog or count to test, so only the saving and catalog
    // reasons can apply.
    if (!state)
        return saving() ? kSavingReason : kNoCatalogReason;
    return addRuleBlockedReason(saving(), state->factCatalog, state->conditionalPrompts.size());
}

const ConditionalPrompt *ConditionalRulesTabController::rule(const QString &id) const
{
    const CalloutRulesState *state = rules();
    if (!state)
        return nullptr;
    // The pointer leads into the loaded state, so it is for immediate use; openBuilder copies the
    // rule before handing it to a draft.
    for (const ConditionalPrompt &p : state->conditionalPrompts)
        if (p.id == id)
            return &p;
    return nullptr;
}

QString ConditionalRulesTabController::quotedText(const QString &id) const
{
    const ConditionalPrompt *found = rule(id);
    return found ? quoted(found->text) : QString();
}

ConditionalRuleDraft *ConditionalRulesTabController::openBuilder(const QString &id)
{
    const CalloutRulesState *state = rules();
    if (!state || isClosed())
        return nullptr;
    std::optional<ConditionalPrompt> existing;
    if (!id.isEmpty()) {
        const ConditionalPrompt *found = rule(id);
        // An edit adds no rule, so it skips the limit and catalog checks and tests saving()
        // itself; a new rule gets that test through addBlockedReason.
        if (!found || saving())
            return nullptr;
        existing = *found;
    } else if (!addBlockedReason().isEmpty()) {
        return nullptr;
    }
    return new ConditionalRuleDraft(state->factCatalog, std::move(existing), state->capabilities, this);
}

void ConditionalRulesTabController::closeBuilder(ConditionalRuleDraft *draft)
{
    if (!draft || draft->parent() != this)
        return;
    // Deletion waits for the event loop, so the result and existing() stay readable below. It is
    // scheduled before the early returns so that a cancelled draft is freed too.
    draft->deleteLater();
    const std::optional<ConditionalRuleDraft::Result> &result = draft->result();
    if (!result || isClosed() || !provider())
        return;
    if (draft->isNew()) {
        runChange(provider()->createConditionalPrompt(
                      result->roles, result->text, result->trigger, result->chime, result->quietGate),
            QStringLiteral("conditional rule create"));
        return;
    }
    // These changes carry the edited fields but not the enabled flag, which is sent by setEnabled
    // alone.
    PromptChanges<ConditionalTrigger> changes;
    changes.text = result->text;
    changes.trigger = result->trigger;
    changes.roles = result->roles;
    changes.chime = result->chime;
    changes.quietGate = result->quietGate;
    runChange(provider()->updateConditionalPrompt(draft->existing()->id, std::move(changes)),
        QStringLiteral("conditional rule update"));
}

void ConditionalRulesTabController::setEnabled(const QString &id, bool enabled)
{
    if (isClosed() || saving() || !rule(id))
        return;
    PromptChanges<ConditionalTrigger> changes;
    changes.enabled = enabled;
    runChange(provider()->updateConditionalPrompt(id, std::move(changes)), QStringLiteral("conditional rule switch"));
}

void ConditionalRulesTabController::deleteRule(const QString &id)
{
    if (isClosed() || saving() || !rule(id))
        return;
    runChange(provider()->deleteConditionalPrompt(id), QStringLiteral("conditional rule delete"));
}

} // namespace quorvalis
